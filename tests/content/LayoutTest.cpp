// The interface of the real level scene, read as the renderer draws it (the rectangles, texts
// and draw order of every shown graphic): on each screen the texts keep apart, nothing but a
// full-screen backdrop enters the ad banner's strip, each layer draws in its place (pop-ups over
// tips, the settings panel over both), damage numbers stand clear of the health bars, and the
// end screen shows nothing of the duel's layers through it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "content/ContentFixture.h"
#include "content/Layout.h"
#include "duel/GameState.h"
#include "fighters/AvatarUI.h"
#include "fighters/Player.h"
#include "fighters/PlayerController.h"
#include "flow/StateMachine.h"
#include "platform/object/GameObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIDrawList.h"
#include "progression/BonusLevelMgr.h"
#include "progression/UpgradeButton.h"
#include "rewards/EndView.h"
#include "support/LevelDriver.h"
#include "ui/SettingsUI.h"
#include "ui/TutorialMgr.h"
#include "ui/UIMgr.h"
#include "world/GameMgr.h"

using namespace game;
using namespace level_test;
using eng::Engine;
using eng::Rect;

namespace {

namespace lay = content::layout;

struct Shown {
    const eng::Graphic* graphic;
    Rect rect;
    int index;  // place in the drawing order
    std::string what;
};

bool Overlap(const Rect& a, const Rect& b) { return a.x < b.xMax() && b.x < a.xMax() && a.y < b.yMax() && b.y < a.yMax(); }

std::string Describe(const eng::Graphic& g) {
    std::string s = g.gameObject().name();
    if (g.kind() == eng::GraphicKind::Text) s += " \"" + static_cast<const eng::Text&>(g).text + "\"";
    return s;
}

// What a player sees: shown graphics with some opacity and some area.
std::vector<Shown> OnScreen() {
    std::vector<eng::UIDrawItem> items;
    eng::UI::CollectDrawList(items);
    std::vector<Shown> out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const eng::UIDrawItem& it = items[i];
        if (it.color.a <= 0.02f || it.rect.width <= 0.f || it.rect.height <= 0.f) continue;
        if (it.graphic->kind() == eng::GraphicKind::Text && static_cast<const eng::Text*>(it.graphic)->text.empty()) continue;
        out.push_back({it.graphic, it.rect, static_cast<int>(i), Describe(*it.graphic)});
    }
    return out;
}

bool FullScreen(const Rect& r) { return r.x <= 0.f && r.y <= 0.f && r.xMax() >= 540.f && r.yMax() >= 960.f; }

// No two shown texts share pixels; nothing but a full-screen backdrop lies in the banner's strip.
void ExpectReadable(const std::string& screen) {
    const std::vector<Shown> shown = OnScreen();
    ASSERT_FALSE(shown.empty()) << screen;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const Shown& a = shown[i];
        if (!FullScreen(a.rect)) {
            EXPECT_GE(a.rect.y, lay::kBannerStrip) << screen << ": " << a.what << " lies in the banner's strip";
        }
        if (a.graphic->kind() != eng::GraphicKind::Text) continue;
        for (std::size_t j = i + 1; j < shown.size(); ++j) {
            const Shown& b = shown[j];
            if (b.graphic->kind() == eng::GraphicKind::Text && Overlap(a.rect, b.rect))
                ADD_FAILURE() << screen << ": " << a.what << " and " << b.what << " overlap";
        }
    }
}

const Shown* Find(const std::vector<Shown>& shown, const eng::Graphic* g) {
    for (const Shown& s : shown)
        if (s.graphic == g) return &s;
    return nullptr;
}

// Shown graphics that belong to `canvas` (drawn as part of it).
int ShownUnder(const std::vector<Shown>& shown, const eng::Canvas* canvas) {
    int n = 0;
    for (const Shown& s : shown) n += s.graphic->canvas() == canvas ? 1 : 0;
    return n;
}

Rect CardRect(UpgradeType type) {
    for (UpgradeButton* b : eng::FindObjectsOfType<UpgradeButton>())
        if (b->Type == type) return RectOf(b->gameObject());
    return {};
}

Rect AvatarRect(const PlayerController& fighter) {
    // The bar's dark back is the avatar's first child, the widest of its pictures.
    return RectOf(fighter.AvatarUI->transform().GetChild(0)->gameObject());
}

struct LayoutTest : ContentTest {
    void SetUp() override {
        ContentTest::SetUp();
        GameState::Win = false;
        BonusLevelMgr::BonusLevel = false;
        TutorialMgr::TutorialActive = false;
    }
};

// ---- Menus ----

struct MenuCase {
    const char* name;
    int level;
    bool tutorial;  // running: the menu shows its upgrade step
};

TEST_F(LayoutTest, MenusKeepTheirTextsApartClearOfTheBannerAndTheHealthBarOverTheCards) {
    const MenuCase cases[] = {{"menu", 2, false}, {"tutorial upgrade step", 1, true}, {"bonus level", 4, false}};
    for (const MenuCase& c : cases) {
        SCOPED_TRACE(c.name);
        TutorialMgr::TutorialActive = c.tutorial;
        SaveAccount(c.level, 150);
        LoadLevel();
        Engine::RunFrames(40);
        ExpectReadable(c.name);
        // The player's health bar is seen, not covered by a card: a health upgrade shows on it.
        GameMgr& gm = *GameMgr::Instance();
        const std::vector<Shown> shown = OnScreen();
        const Rect bar = AvatarRect(*gm.Player);
        ASSERT_NE(Find(shown, gm.Player->AvatarUI->HealthFill.get()), nullptr);
        for (UpgradeType t : {UpgradeType::Health, UpgradeType::Damage}) {
            EXPECT_FALSE(Overlap(bar, CardRect(t))) << "the player's bar lies under a card";
        }
        BonusLevelMgr& bonus = *BonusLevelMgr::Instance();
        EXPECT_EQ(bonus.BonusView->enabled(), c.level == 4);
        // The bonus level's reload icons stand clear of both cards.
        for (int i = 0; i < bonus.ReloadContainer->childCount(); ++i) {
            const Rect icon = RectOf(bonus.ReloadContainer->GetChild(i)->gameObject());
            for (UpgradeType t : {UpgradeType::Health, UpgradeType::Damage}) {
                EXPECT_FALSE(Overlap(icon, CardRect(t))) << "reload icon " << i;
            }
        }
    }
}

TEST_F(LayoutTest, TheSettingsPanelDrawsOverTheTutorialTip) {
    TutorialMgr::TutorialActive = true;
    SaveAccount(1, 0);
    LoadLevel();
    TutorialMgr& tutorial = *TutorialMgr::Instance();
    ASSERT_TRUE(tutorial.TipText->IsShown());
    SettingsUI& settings = *eng::FindObjectOfType<SettingsUI>();
    Press(*settings.SettingsButton);
    ASSERT_TRUE(settings.SettingsPanel->activeInHierarchy());
    const std::vector<Shown> shown = OnScreen();
    const Shown* tip = Find(shown, tutorial.TipText.get());
    const Shown* dim = Find(shown, settings.SettingsPanel->GetComponent<eng::Graphic>());
    ASSERT_NE(tip, nullptr);
    ASSERT_NE(dim, nullptr);
    EXPECT_GT(dim->index, tip->index) << "the panel's backdrop draws over the tip";
    EXPECT_TRUE(FullScreen(dim->rect));
    for (const Shown& s : shown) {
        if (s.graphic->canvas() == tutorial.TutorialView.get()) {
            EXPECT_LT(s.index, dim->index) << s.what;
        }
    }
}

// ---- The duel ----

TEST_F(LayoutTest, DuelPopupsDrawOverTheTipAndDamageNumbersStandClearOfTheBars) {
    // The first duel, with the tutorial's tips.
    TutorialMgr::TutorialActive = true;
    SaveAccount(0, 0);
    LoadLevel();
    TapToStart();
    GameMgr& gm = *GameMgr::Instance();
    TutorialMgr& tutorial = *TutorialMgr::Instance();
    // The tips run on in slow motion; wait for the last one of the first step.
    ASSERT_TRUE(RunUntil([&] { return tutorial.TipText->text == "TAP TO SHOOT!" && tutorial.TipText->IsShown(); }, 900));
    ExpectReadable("duel, tip up");
    // The bullet counter's plate, in full, over the banner's strip.
    eng::Transform* plate = FindDeep(UIMgr::Instance()->GameCanvas->transform(), "Back");
    ASSERT_NE(plate, nullptr);
    ASSERT_NE(Find(OnScreen(), plate->gameObject().GetComponent<eng::Graphic>()), nullptr);
    EXPECT_GE(RectOf(plate->gameObject()).y, lay::kBannerStrip);

    // A headshot that leaves him standing: the pop-up, and a damage number over his bar.
    gm.Enemy->MaxHealth = gm.Enemy->Health = 1000;
    eng::Transform* head = FindDeep(gm.Enemy->transform(), "Head");
    ASSERT_NE(head, nullptr);
    PinOn(*head);
    Fire();
    ASSERT_FALSE(gm.Enemy->IsDead());
    const Rect enemyBar = AvatarRect(*gm.Enemy);
    bool sawPopup = false, sawNumber = false;
    for (int frame = 0; frame < 90; ++frame) {
        const std::vector<Shown> shown = OnScreen();
        const Shown* tip = Find(shown, tutorial.TipText.get());
        for (const Shown& s : shown) {
            if (s.graphic->kind() != eng::GraphicKind::Text) continue;
            const std::string& text = static_cast<const eng::Text*>(s.graphic)->text;
            if (text == "HEADSHOT!") {
                sawPopup = true;
                if (tip != nullptr) {
                    EXPECT_GT(s.index, tip->index) << "the pop-up draws over the tip";
                }
            }
            if (!text.empty() && text[0] == '-') {
                sawNumber = true;
                EXPECT_GE(s.rect.y, enemyBar.yMax()) << "the damage number stands above the bar, frame " << frame;
            }
        }
        if (frame % 10 == 0) ExpectReadable("duel, after a headshot, frame " + std::to_string(frame));
        Engine::Step();
    }
    EXPECT_TRUE(sawPopup);
    EXPECT_TRUE(sawNumber);

    // A hit on the player: his number rises above his own bar, clear of it.
    gm.Player->TakeDamage(7, Target::Body);
    Engine::RunFrames(2);
    const Rect playerBar = AvatarRect(*gm.Player);
    int numbers = 0;
    for (const Shown& s : OnScreen()) {
        if (s.graphic->kind() == eng::GraphicKind::Text && static_cast<const eng::Text*>(s.graphic)->text == "-7") {
            ++numbers;
            EXPECT_GE(s.rect.y, playerBar.yMax());
            EXPECT_FALSE(Overlap(s.rect, RectOf(gm.Player->AvatarUI->HealthText->gameObject())));
        }
    }
    EXPECT_EQ(numbers, 1);
    ExpectReadable("duel, player hit");
}

// ---- End screens ----

struct EndCase {
    const char* name;
    int level;
    bool tutorial;
    bool win;
};

TEST_F(LayoutTest, EndScreensShowNothingOfTheDuelsLayersAndTheHintGoesWithTheTrack) {
    const EndCase cases[] = {
        {"first win, tutorial", 0, true, true}, {"bonus level win", 4, false, true}, {"loss", 2, false, false}};
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        TutorialMgr::TutorialActive = c.tutorial;
        GameState::Win = false;
        SaveAccount(c.level, 0);
        LoadLevel();
        TapToStart();
        GameMgr& gm = *GameMgr::Instance();
        if (c.win) {
            Machine().GameState->EndGame(true);
        } else {
            gm.Player->TakeDamage(gm.Player->Health + 10, Target::Body);
        }
        EndView& end = *UIMgr::Instance()->EndCanvas;
        ASSERT_TRUE(RunUntil([&] { return In(Machine().EndState.get()); }, 300));
        ASSERT_TRUE(RunUntil([&] { return end.ScreenCanvas()->enabled() && end.NextButton->gameObject().activeSelf(); }, 900));
        Engine::RunFrames(30);
        ASSERT_EQ(GameState::Win, c.win);
        const std::vector<Shown> shown = OnScreen();
        EXPECT_EQ(ShownUnder(shown, eng::Canvas::Of(gm.Player->AvatarUI->gameObject())), 0) << "health bars show through";
        EXPECT_EQ(ShownUnder(shown, TutorialMgr::Instance()->TutorialView.get()), 0) << "the tip shows through";
        EXPECT_EQ(ShownUnder(shown, BonusLevelMgr::Instance()->BonusView.get()), 0) << "the bonus banner shows through";
        ExpectReadable(c.name);
        // The hint under the track belongs to it.
        eng::Transform* hint = FindDeep(end.transform(), "RewardHint");
        ASSERT_NE(hint, nullptr);
        const bool trackShown = end.ProgressBubbles.front()->transform().parent()->gameObject().activeInHierarchy();
        EXPECT_EQ(trackShown, c.win);
        EXPECT_EQ(hint->gameObject().GetComponent<eng::Graphic>()->IsShown(), trackShown);
    }
}

}  // namespace
