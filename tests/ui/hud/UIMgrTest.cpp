// The HUD: coin counter, duel number, the floating pop-ups and the pointer-over-interface test.
#include <gtest/gtest.h>

#include <vector>

#include "account/AccountMgr.h"
#include "platform/engine/Engine.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/object/GameObject.h"
#include "platform/scene/SceneManager.h"
#include "platform/time/Time.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "pool/ObjectPooler.h"
#include "progression/Coins.h"
#include "ui/UIMgr.h"
#include "world/GameMgr.h"

namespace {

using eng::Vec3;
using game::AccountMgr;
using game::UIMgr;

// Resets the engine, the two managers and the account, but loads no scene. Each test calls `Load`
// itself, so it can first set the account values or choose the number of pooled copies.
struct UIMgrTest : ::testing::Test {
    void SetUp() override {
        eng::Engine::Reset();
        UIMgr::ResetForTests();
        game::ObjectPooler::ResetForTests();
        AccountMgr::AccountData = {};
    }
    void TearDown() override { eng::Engine::Reset(); }

    // The HUD canvas with the two labels, a parent for the pop-up copies (moved off the
    // origin, so that local and world placement differ) and `copies` pooled texts.
    void Load(int copies = 2) {
        // Kept in a member because the builder captures only `this` and reads the count when the
        // scene is built.
        copyCount = copies;
        eng::SceneManager::RegisterScene("HUD", [this](eng::Scene& s) {
            auto& canvas = s.CreateGameObject("GameCanvas");
            canvas.AddComponent<eng::Canvas>();
            canvas.AddComponent<eng::CanvasGroup>();
            auto& coins = s.CreateGameObject("Coins", &canvas.transform());
            coins.AddComponent<eng::Text>();
            auto& level = s.CreateGameObject("Level", &canvas.transform());
            level.AddComponent<eng::Text>();
            auto& popUps = s.CreateGameObject("PopUps", &canvas.transform());
            popUps.transform().SetPosition(Vec3(270, 480, 0));
            auto& pooler = s.CreateGameObject("Pool").AddComponent<game::ObjectPooler>();
            // The headshot and the disarmed pop-up both draw from this one pool, so its tag has to
            // stay the one `UIMgr` asks for. The copies are parented to `PopUps`, which is where
            // `Copy` looks them up.
            pooler.pools.push_back({"HeadshotText",
                                    eng::Prefab{"HeadshotText",
                                                [](eng::GameObject& go) {
                                                    go.AddComponent<eng::RectTransform>(eng::Vec2(200, 50));
                                                    go.AddComponent<eng::Text>();
                                                }},
                                    copyCount, popUps.transform()});
            s.CreateGameObject("EventSystem").AddComponent<eng::EventSystem>();
            auto& mgr = s.CreateGameObject("UI").AddComponent<UIMgr>();
            mgr.GameCanvas = canvas.GetComponent<eng::Canvas>();
            // One canvas serves as both the game's and the menu's, as these tests do not tell the
            // two apart.
            mgr.MenuCanvas = canvas.GetComponent<eng::Canvas>();
            mgr.CurrencyAmount = coins.GetComponent<eng::Text>();
            mgr.LevelText = level.GetComponent<eng::Text>();
        });
        eng::SceneManager::LoadScene("HUD");
    }
    // The pool's copies in the order they were made.
    static eng::GameObject& Copy(std::size_t i) {
        // Works because the pooled texts are the only children of `PopUps`, so child index and
        // order of creation agree. The index must be below the number of copies passed to `Load`.
        eng::Transform* parent = eng::SceneManager::ActiveScene()->Find("PopUps")->transform().GetChild(static_cast<int>(i));
        return parent->gameObject();
    }
    static eng::Text& Label(std::size_t i) { return *Copy(i).GetComponent<eng::Text>(); }
    int copyCount = 2;
};

TEST_F(UIMgrTest, ShowsCoinsAndTheDuelNumberBeforeTheFirstFrame) {
    struct Case {
        int level;
        int coins;
        const char* duel;
        const char* coinText;
    };
    const Case cases[] = {{0, 0, "DUEL 1", "0"}, {9, 1234567, "DUEL 10", "1234567"}, {41, 50, "DUEL 42", "50"}};
    // The duel number is written when the scene starts and not refreshed later, so each case needs
    // a new scene with the account filled in before `Load`. The label shows the level plus one:
    // level 9 reads "DUEL 10".
    for (const auto& c : cases) {
        eng::Engine::Reset();
        UIMgr::ResetForTests();
        AccountMgr::AccountData.Level = c.level;
        AccountMgr::AccountData.Currency = c.coins;
        Load();
        eng::Engine::Step();
        UIMgr* ui = UIMgr::Instance();
        EXPECT_EQ(ui->LevelText->text, c.duel);
        EXPECT_EQ(ui->CurrencyAmount->text, c.coinText);
    }
}

TEST_F(UIMgrTest, CoinChangesRefreshTheCounterButNotTheDuelNumber) {
    Load();
    eng::Engine::Step();
    AccountMgr::AccountData.Currency = 300;
    AccountMgr::AccountData.Level = 5;
    // The game manager tells the HUD through the event the HUD listens to.
    ASSERT_EQ(game::Coins::Changed.subscriberCount(), 1u);
    // Setting the fields above tells nobody; the counter is refreshed by this event. The check for
    // exactly one subscriber also shows that no listener from an earlier scene is left on it.
    game::Coins::Changed.Raise();
    EXPECT_EQ(UIMgr::Instance()->CurrencyAmount->text, "300");
    // Gives the label a chance to be refreshed by a frame update. If it were, level 5 would show
    // as "DUEL 6".
    eng::Engine::RunFrames(5);
    EXPECT_EQ(UIMgr::Instance()->LevelText->text, "DUEL 1");
}

// Shown at once, each rises from its own place and fades and hides on its own; the older one
// keeps a step above the newer, so that they never print over each other near the top.
TEST_F(UIMgrTest, PopUpsRiseFadeAndHideEachOnItsOwnTheOlderAStepAbove) {
    Load();
    eng::Engine::Step();
    UIMgr* ui = UIMgr::Instance();
    ui->ShowHeadshot();
    ui->ShowDisarmed();

    EXPECT_EQ(Label(0).text, "HEADSHOT!");
    EXPECT_EQ(Label(1).text, "DISARMED!");
    EXPECT_EQ(Copy(0).transform().localPosition(), Vec3(60, 68, 0));
    EXPECT_EQ(Copy(1).transform().localPosition(), Vec3(30, 3, 0));
    EXPECT_TRUE(Copy(0).activeSelf());

    const float top[] = {150.f + 66.f, 150.f};
    eng::Engine::RunSeconds(0.45f);
    for (std::size_t i = 0; i < 2; ++i) {
        const float y = Copy(i).transform().localPosition().y;
        EXPECT_GT(y, 68.f * (1 - static_cast<float>(i)));
        EXPECT_LT(y, top[i]);
        EXPECT_FLOAT_EQ(Label(i).color.a, 1.f) << "the fade waits half a second";
    }
    EXPECT_GE(Copy(0).transform().localPosition().y - Copy(1).transform().localPosition().y, 66.f);
    eng::Engine::RunSeconds(0.6f);  // 1.05 s: up, and half-way faded
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(Copy(i).transform().localPosition().y, top[i]);
        EXPECT_GT(Label(i).color.a, 0.f);
        EXPECT_LT(Label(i).color.a, 1.f);
        EXPECT_TRUE(Copy(i).activeSelf());
    }
    EXPECT_EQ(Copy(0).transform().localPosition().x, 60.f);
    EXPECT_EQ(Copy(1).transform().localPosition().x, 30.f);

    eng::Engine::RunSeconds(0.5f);  // past 1.5 s
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_FLOAT_EQ(Label(i).color.a, 0.f);
        EXPECT_FALSE(Copy(i).activeSelf());
    }
}

// A repeat while the last one still reads counts up on it instead of printing a second one
// over it, and keeps it up for a full fade from then; once it fades, a repeat is new again.
TEST_F(UIMgrTest, ARepeatedPopUpCountsUpOnTheOneStillShowing) {
    Load();
    eng::Engine::Step();
    UIMgr* ui = UIMgr::Instance();
    ui->ShowHeadshot();
    eng::Engine::RunSeconds(0.3f);
    ui->ShowHeadshot();
    ui->ShowHeadshot();
    EXPECT_EQ(Label(0).text, "HEADSHOT! x3");
    EXPECT_FALSE(Copy(1).activeSelf()) << "no second copy";
    eng::Engine::RunSeconds(1.3f);  // 1.6 s after the first: the count keeps it up
    EXPECT_TRUE(Copy(0).activeSelf());
    eng::Engine::RunSeconds(0.3f);
    EXPECT_FALSE(Copy(0).activeSelf());
    ui->ShowHeadshot();
    EXPECT_EQ(Label(1).text, "HEADSHOT!");
}

TEST_F(UIMgrTest, PopUpsFollowScaledTime) {
    Load();
    eng::Engine::Step();
    eng::Time::timeScale = 0.25f;
    UIMgr::Instance()->ShowHeadshot();
    eng::Engine::RunSeconds(1.6f);  // 0.4 s of game time
    EXPECT_TRUE(Copy(0).activeSelf());
    EXPECT_LT(Copy(0).transform().localPosition().y, 150.f);
    // RunSeconds counts real time: 1.6 + 4.5 = 6.1 s at a quarter speed is 1.525 s of game time,
    // just past the 1.5 s a pop-up lasts.
    eng::Engine::RunSeconds(4.5f);
    EXPECT_FALSE(Copy(0).activeSelf());
}

TEST_F(UIMgrTest, AReusedCopyKeepsTheOpacityItWasLeftWith) {
    // With a single copy in the pool the second pop-up has to take the one the first has just
    // finished with, faded to 0. Text and position are set anew, while the opacity stays as it
    // was.
    Load(1);
    eng::Engine::Step();
    UIMgr::Instance()->ShowHeadshot();
    eng::Engine::RunSeconds(1.6f);
    UIMgr::Instance()->ShowDisarmed();
    EXPECT_EQ(Label(0).text, "DISARMED!");
    EXPECT_EQ(Copy(0).transform().localPosition(), Vec3(30, 3, 0));
    EXPECT_FLOAT_EQ(Label(0).color.a, 0.f);  // the pop-up sets no opacity
    eng::Engine::RunSeconds(1.6f);
    EXPECT_FALSE(Copy(0).activeSelf());
}

TEST_F(UIMgrTest, PointerOverAnyElementVisibleOrNot) {
    Load();
    eng::Scene& s = *eng::SceneManager::ActiveScene();
    auto& canvas = *s.Find("GameCanvas");
    // Both elements are 50 wide and centred on their position, so this one covers 75 to 125 on
    // each axis: 124 is inside and 130 is outside. Its colour has zero alpha, yet it still counts,
    // while the fully visible `Decor` does not because its `raycastTarget` is off.
    auto& hidden = s.CreateGameObject("InvisibleButton", &canvas.transform());
    hidden.transform().SetPosition(Vec3(100, 100, 0));
    hidden.AddComponent<eng::RectTransform>(eng::Vec2(50, 50));
    hidden.AddComponent<eng::Image>().color = eng::Color(1, 1, 1, 0);
    auto& decor = s.CreateGameObject("Decor", &canvas.transform());
    decor.transform().SetPosition(Vec3(400, 400, 0));
    decor.AddComponent<eng::RectTransform>(eng::Vec2(50, 50));
    decor.AddComponent<eng::Image>().raycastTarget = false;
    eng::Engine::Step();

    struct Case {
        float x, y;
        bool over;
    };
    const Case cases[] = {{100, 100, true}, {124, 124, true}, {130, 100, false}, {400, 400, false}, {10, 900, false}};
    for (const auto& c : cases) {
        // Pushed input is taken up by the next frame, so a Step has to come between the push and
        // the question. The release afterwards starts the next case without a held pointer.
        eng::Input::PushPointerDown(c.x, c.y);
        eng::Engine::Step();
        EXPECT_EQ(UIMgr::IsPointerOverUIObject(), c.over) << c.x << "," << c.y;
        eng::Input::PushPointerUp(c.x, c.y);
        eng::Engine::Step();
    }

    // Under a canvas that is switched off nothing counts.
    canvas.GetComponent<eng::Canvas>()->SetEnabled(false);
    // This is the spot that counted in the first case, so the only difference now is the disabled
    // canvas.
    eng::Input::PushPointerMove(100, 100);
    eng::Engine::Step();
    EXPECT_FALSE(UIMgr::IsPointerOverUIObject());
}

TEST_F(UIMgrTest, NoEventSystemIsASceneError) {
    Load();
    eng::Scene& s = *eng::SceneManager::ActiveScene();
    s.Find("EventSystem")->SetActive(false);
    // Opened after the scene has loaded, so the one error counted comes from the query below. The
    // query still returns an answer, false, rather than failing.
    eng::LogCapture log;
    EXPECT_FALSE(UIMgr::IsPointerOverUIObject());
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 1);
}

}  // namespace
