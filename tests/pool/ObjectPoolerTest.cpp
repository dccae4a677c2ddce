/*
 * Exercises the object pool inside a small real scene and checks which copies it hands out, where
 * they sit and what state they are in. A test gives its pool definitions to Build, which registers
 * and loads the scene, then inspects poolDictionary or calls SpawnFromPool on the returned pooler.
 * The copies of a tag form a queue of fixed length that is walked in rotation, whether or not a
 * copy is still in use. Engine, pooler and wake counter are shared across the process, so the
 * fixture resets them before each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
#include "platform/physics/Physics.h"
#include "platform/scene/SceneManager.h"
#include "platform/ui/Text.h"
#include "pool/ObjectPooler.h"

using namespace eng;
using game::ObjectPooler;
using game::Pool;

namespace {

// Counts wakes of text copies only, since the bullet prefab carries no Counted; that is why 3
// texts and 2 bullets give 3.
int g_awakes = 0;
class Counted : public Component {
public:
    void Awake() override { ++g_awakes; }
};

Prefab TextPrefab() {
    return Prefab{"HeadshotText", [](GameObject& go) {
                      // Three different coordinates, so that a lost or swapped component of the
                      // local placement shows up in the comparisons.
                      go.transform().SetLocalPosition({1, 2, 3});
                      go.transform().SetLocalScale(Vec3(2.f));
                      go.AddComponent<Text>("HEADSHOT!");
                      go.AddComponent<Counted>();
                  }};
}

Prefab BulletPrefab() {
    return Prefab{"Bullet", [](GameObject& go) {
                      go.AddComponent<SphereCollider>(0.05f);
                      go.AddComponent<Rigidbody>().SetUseGravity(false);
                  }};
}

struct PoolTest : ::testing::Test {
    void SetUp() override {
        Engine::Reset();
        ObjectPooler::ResetForTests();
        g_awakes = 0;
    }
    void TearDown() override { Engine::Reset(); }

    // The pool object sits at (100, 0, 0) so that local and world placements differ.
    ObjectPooler& Build(std::vector<Pool> pools, Transform** holder = nullptr) {
        // The lambda owns its copy of the pools and is mutable because it fills in the parent
        // below. The holder pointer is written during the load, so it must still be valid then.
        SceneManager::RegisterScene("Pool", [this, pools, holder](Scene& s) mutable {
            GameObject& parent = s.CreateGameObject("Texts Parent");
            parent.transform().SetPosition({0, 50, 0});
            if (holder != nullptr) *holder = &parent.transform();
            for (Pool& p : pools) {
                // A Transform exists only once the scene is being built, so a test cannot put the
                // parent in its Pool; this tag asks for it instead.
                if (p.tag == "WithParent") p.parent = &parent.transform();
            }
            GameObject& go = s.CreateGameObject("ObjectPooler");
            go.transform().SetPosition({100, 0, 0});
            pooler = &go.AddComponent<ObjectPooler>();
            // The definitions arrive after AddComponent has returned, so the pooler can only build
            // its copies from them later in the load.
            pooler->pools = pools;
        });
        // Loading runs the lambda above, which sets the pooler member; before this line it is
        // still null.
        SceneManager::LoadScene("Pool");
        return *pooler;
    }
    ObjectPooler* pooler = nullptr;
};

TEST_F(PoolTest, CopiesAreMadeHiddenAtCreationUnderThePoolWhenNoParentIsGiven) {
    ObjectPooler& p = Build({Pool{"HeadshotText", TextPrefab(), 3, nullptr}, Pool{"Bullet", BulletPrefab(), 2, nullptr}});
    EXPECT_EQ(ObjectPooler::Instance(), &p);
    ASSERT_EQ(p.poolDictionary.size(), 2u);
    ASSERT_EQ(p.poolDictionary["HeadshotText"].size(), 3u);
    EXPECT_EQ(g_awakes, 3);  // each copy woke as it was made, then was hidden
    for (const auto& copy : p.poolDictionary["HeadshotText"]) {
        EXPECT_FALSE(copy->activeSelf());
        EXPECT_EQ(copy->transform().parent(), &p.transform());
        EXPECT_EQ(copy->transform().localPosition(), Vec3(1, 2, 3));  // the template's, not its world placement
        EXPECT_EQ(copy->transform().localScale(), Vec3(2.f));
    }
    // The empty field now names the pool's own transform.
    EXPECT_TRUE(p.pools[0].parent == &p.transform());
    EXPECT_TRUE(p.pools[1].parent == &p.transform());
}

TEST_F(PoolTest, AGivenParentHoldsTheCopies) {
    Transform* holder = nullptr;
    ObjectPooler& p = Build({Pool{"WithParent", TextPrefab(), 2, nullptr}}, &holder);
    for (const auto& copy : p.poolDictionary["WithParent"]) {
        EXPECT_EQ(copy->transform().parent(), holder);
        // The parent at (0, 50, 0) plus the template's local (1, 2, 3); under the pool object it
        // would have been (101, 2, 3).
        EXPECT_EQ(copy->transform().position(), Vec3(1, 52, 3));
    }
}

TEST_F(PoolTest, CopiesComeOutInStrictRotationEvenWhileStillShowing) {
    ObjectPooler& p = Build({Pool{"HeadshotText", TextPrefab(), 3, nullptr}});
    std::vector<GameObject*> got;
    // Four requests against three copies: the fourth has to wrap round to the first.
    for (int i = 0; i < 4; ++i) {
        got.push_back(p.SpawnFromPool("HeadshotText", Vec3(static_cast<float>(i), 0, 0), EulerDegrees(0, 180, 0)));
        ASSERT_NE(got.back(), nullptr);
        EXPECT_TRUE(got.back()->activeSelf());
    }
    EXPECT_NE(got[0], got[1]);
    EXPECT_NE(got[1], got[2]);
    EXPECT_NE(got[0], got[2]);
    EXPECT_EQ(got[3], got[0]);
    EXPECT_EQ(got[0]->transform().position(), Vec3(3, 0, 0));  // moved to the fourth place
    const Quat q = got[0]->transform().rotation();
    const Quat want = EulerDegrees(0, 180, 0);
    // A quaternion and its negative describe the same rotation, so the dot product may be 1 or -1
    // and only its size is compared.
    EXPECT_NEAR(std::abs(glm::dot(q, want)), 1.f, 1e-5f);
    EXPECT_EQ(p.poolDictionary["HeadshotText"].size(), 3u);  // never grows
}

TEST_F(PoolTest, ACopyComesBackAsItsLastUserLeftIt) {
    ObjectPooler& p = Build({Pool{"HeadshotText", TextPrefab(), 1, nullptr}, Pool{"Bullet", BulletPrefab(), 1, nullptr}});
    GameObject* text = p.SpawnFromPool("HeadshotText", Vec3(0.f), Quat(1, 0, 0, 0));
    text->GetComponent<Text>()->color.a = 0.f;  // faded out
    text->GetComponent<Text>()->text = "RELOAD";
    text->SetActive(false);
    GameObject* again = p.SpawnFromPool("HeadshotText", Vec3(0.f), Quat(1, 0, 0, 0));
    // With a single copy in the pool, the second request can only return the same object, so the
    // checks below read what the first user left.
    ASSERT_EQ(again, text);
    EXPECT_EQ(again->GetComponent<Text>()->color.a, 0.f);
    EXPECT_EQ(again->GetComponent<Text>()->text, "RELOAD");

    GameObject* bullet = p.SpawnFromPool("Bullet", Vec3(0.f), Quat(1, 0, 0, 0));
    bullet->GetComponent<Rigidbody>()->SetVelocity({0, 0, 7});
    bullet->GetComponent<Collider>()->SetEnabled(false);
    bullet->SetActive(false);
    // Frames pass while the bullet is hidden, giving the engine a chance to alter its velocity or
    // collider before it is requested again.
    Engine::RunFrames(3);
    bullet = p.SpawnFromPool("Bullet", Vec3(0, 1, 0), Quat(1, 0, 0, 0));
    EXPECT_FALSE(bullet->GetComponent<Collider>()->enabled());
    EXPECT_EQ(bullet->GetComponent<Rigidbody>()->velocity(), Vec3(0, 0, 7));
}

TEST_F(PoolTest, AnUnknownTagYieldsNothingAndChangesNothing) {
    LogCapture log;
    ObjectPooler& p = Build({Pool{"HeadshotText", TextPrefab(), 2, nullptr}});
    const GameObject* front = p.poolDictionary["HeadshotText"].front().get();
    EXPECT_EQ(p.SpawnFromPool("Nope", Vec3(1.f), Quat(1, 0, 0, 0)), nullptr);
    EXPECT_EQ(p.SpawnFromPool("headshottext", Vec3(1.f), Quat(1, 0, 0, 0)), nullptr);  // exact names
    // The same copy is still at the front, so a failed request does not advance the rotation.
    EXPECT_EQ(p.poolDictionary["HeadshotText"].front().get(), front);
    for (const auto& copy : p.poolDictionary["HeadshotText"]) EXPECT_FALSE(copy->activeSelf());
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(PoolTest, ASecondPoolWithTheSameTagIsRefusedAndStopsTheBuild) {
    // Capturing starts before Build because the error is logged while the scene loads.
    LogCapture log;
    ObjectPooler& p = Build({Pool{"Bullet", BulletPrefab(), 2, nullptr}, Pool{"Blood", TextPrefab(), 1, nullptr},
                             Pool{"Bullet", TextPrefab(), 5, nullptr}, Pool{"MetalHit", TextPrefab(), 1, nullptr}});
    EXPECT_TRUE(log.Contains(LogLevel::Error, "An item with the same key has already been added. Key: Bullet"));
    EXPECT_EQ(p.poolDictionary.size(), 2u);
    // The pool listed after the duplicate was not built, while Blood, listed before it, is there
    // and usable below.
    EXPECT_EQ(p.poolDictionary.count("MetalHit"), 0u);
    EXPECT_EQ(p.poolDictionary["Bullet"].size(), 2u);  // the first one stands
    EXPECT_NE(p.SpawnFromPool("Blood", Vec3(0.f), Quat(1, 0, 0, 0)), nullptr);
}

TEST_F(PoolTest, ADestroyedCopyIsNotHandedOut) {
    LogCapture log;
    ObjectPooler& p = Build({Pool{"HeadshotText", TextPrefab(), 2, nullptr}});
    GameObject* first = p.poolDictionary["HeadshotText"].front().get();
    Destroy(first);
    // One engine step lets the destruction take effect before the pool is asked for that copy.
    Engine::Step();
    EXPECT_EQ(p.SpawnFromPool("HeadshotText", Vec3(0.f), Quat(1, 0, 0, 0)), nullptr);
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    // The failed request still moved the rotation on, so the next one reaches the second, living
    // copy.
    EXPECT_NE(p.SpawnFromPool("HeadshotText", Vec3(0.f), Quat(1, 0, 0, 0)), nullptr);
}

}  // namespace
