/*
 * Runs the lookup behind Singleton's Instance() against real scenes: finding a placed component,
 * remembering it, creating one when none exists, and answering null after a quit. Each test
 * registers a scene, loads it and only then asks for the manager. Log captures are opened after
 * the load or the quit, so the entries checked come from the lookup. The fixture resets the engine
 * and both manager types before each test, since a quit in one test would otherwise still count in
 * the next.
 */
#include <gtest/gtest.h>

#include "base/Singleton.h"
#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
#include "platform/object/Ref.h"
#include "platform/scene/SceneManager.h"

using namespace eng;

namespace game {
class TestMgr : public Singleton<TestMgr> {};
class OtherMgr : public Singleton<OtherMgr> {};
}  // namespace game

namespace {

using game::OtherMgr;
using game::TestMgr;

struct SingletonTest : ::testing::Test {
    void SetUp() override {
        Engine::Reset();
        TestMgr::ResetForTests();
        OtherMgr::ResetForTests();
    }
    void TearDown() override { Engine::Reset(); }
};

TEST_F(SingletonTest, ResolvesOnceAndFindsTheNewSceneComponentAfterAReload) {
    SceneManager::RegisterScene("Level", [](Scene& s) { s.CreateGameObject("Managers").AddComponent<TestMgr>(); });
    SceneManager::LoadScene("Level");
    LogCapture log;
    TestMgr* first = TestMgr::Instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(TestMgr::Instance(), first);
    // A Ref compares equal to null once its object is destroyed, which the raw pointer cannot
    // show.
    Ref<TestMgr> oldRef(first);
    SceneManager::LoadSceneAsync("Level");
    // The asynchronous load takes effect during this frame, so the old scene's manager is gone
    // only afterwards.
    Engine::Step();
    ASSERT_EQ(oldRef, nullptr);
    TestMgr* second = TestMgr::Instance();
    ASSERT_NE(second, nullptr);
    // Checked by scene, not by comparing with the first pointer, because a new object may be given
    // the old one's address.
    EXPECT_EQ(&second->gameObject().scene(), SceneManager::ActiveScene());
    EXPECT_TRUE(log.Entries().empty()) << "resolving a placed manager logs nothing";
}

TEST_F(SingletonTest, DuplicatesLogTheErrorOnceAndUseTheFirst) {
    TestMgr* a = nullptr;
    // Captures by reference because the pointer is filled in when the scene loads, not when it is
    // registered.
    SceneManager::RegisterScene("Level", [&](Scene& s) {
        a = &s.CreateGameObject("A").AddComponent<TestMgr>();
        s.CreateGameObject("B").AddComponent<TestMgr>();
    });
    SceneManager::LoadScene("Level");
    LogCapture log;
    EXPECT_EQ(TestMgr::Instance(), a);
    EXPECT_TRUE(log.Contains(LogLevel::Error,
                             "[Singleton] Something went really wrong  - there should never be more than 1 singleton! "
                             "Reopening the scene might fix it."));
    // Emptied so that the second call must show it reports nothing more.
    log.Clear();
    EXPECT_EQ(TestMgr::Instance(), a);
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(SingletonTest, MissingManagerIsCreatedNamedAndSurvivesTheNextLoad) {
    SceneManager::RegisterScene("Level", [](Scene&) {});
    SceneManager::LoadScene("Level");
    LogCapture log;
    TestMgr* made = TestMgr::Instance();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->gameObject().name(), "(singleton) TestMgr");
    // An assertion that ends the test, so entry 0 is never read from an empty list.
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].level, LogLevel::Info);
    EXPECT_EQ(log.Entries()[0].message,
              "[Singleton] An instance of TestMgr is needed in the scene, so '(singleton) TestMgr (GameObject)' was created "
              "with DontDestroyOnLoad.");
    Ref<TestMgr> ref(made);
    // The scene's builder adds nothing, so a manager present after the reload can only have been
    // carried over.
    SceneManager::LoadSceneAsync("Level");
    Engine::Step();
    EXPECT_NE(ref, nullptr);
    EXPECT_EQ(TestMgr::Instance(), made);
    EXPECT_EQ(FindObjectsOfType<TestMgr>().size(), 1u);
}

TEST_F(SingletonTest, AfterQuitTheTypeReturnsNullWithAWarning) {
    SceneManager::RegisterScene("Level", [](Scene& s) {
        s.CreateGameObject("M").AddComponent<TestMgr>();
        s.CreateGameObject("O").AddComponent<OtherMgr>();
    });
    SceneManager::LoadScene("Level");
    // Resolved before the quit, so the null below shows that quitting overrides an instance
    // already found.
    ASSERT_NE(TestMgr::Instance(), nullptr);
    Engine::Quit();
    LogCapture log;
    EXPECT_EQ(TestMgr::Instance(), nullptr) << "even though the component still exists";
    EXPECT_TRUE(log.Contains(LogLevel::Warning,
                             "[Singleton] Instance 'TestMgr' already destroyed on application quit. Won't create again - "
                             "returning null."));
}

TEST_F(SingletonTest, QuittingIsPerTypeOfTheNotifiedComponents) {
    SceneManager::RegisterScene("Level", [](Scene& s) {
        s.CreateGameObject("M").AddComponent<TestMgr>();
        auto& off = s.CreateGameObject("O");
        off.AddComponent<OtherMgr>();
        off.SetActive(false);  // inactive: never hears the quit
    });
    SceneManager::LoadScene("Level");
    Engine::Quit();
    EXPECT_EQ(TestMgr::Instance(), nullptr);
    LogCapture log;
    // Holds whether the inactive component is found or a new one is made; only null fails.
    EXPECT_NE(OtherMgr::Instance(), nullptr);
}

}  // namespace

namespace game {
// Asks for itself while it wakes, as managers that register themselves do.
class SelfAskingMgr : public Singleton<SelfAskingMgr> {
public:
    // When Instance() creates the manager, this nested call runs before the outer one has
    // returned, and must yield the same object, not create another.
    void Awake() override { seenInAwake = Instance(); }
    SelfAskingMgr* seenInAwake = nullptr;
};
}  // namespace game

namespace {

TEST_F(SingletonTest, ACreatedManagerMayAskForItselfInItsAwake) {
    // The fixture does not reset this type, so the test does it itself.
    game::SelfAskingMgr::ResetForTests();
    SceneManager::RegisterScene("Level", [](Scene&) {});
    SceneManager::LoadScene("Level");
    game::SelfAskingMgr* made = game::SelfAskingMgr::Instance();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->seenInAwake, made);
    EXPECT_EQ(FindObjectsOfType<game::SelfAskingMgr>().size(), 1u);
}

}  // namespace
