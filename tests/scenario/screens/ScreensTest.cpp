// The interface on screens of every shape: the real level scene at 540x960 (the reference),
// 1080x2400 (a tall phone), 1536x2048 (a tablet) and 960x540 (a landscape window), with the
// ad banner up. On the menu, the settings panel, the duel, the end screen after a win and a
// loss, and the skin offer: every text and button lies wholly inside the window and its safe
// area, none overlaps another or the banner, and the button under each button's centre is that
// button. One run resizes the game while it plays. Frames are saved as PNG for a look (in
// $DUEL_SCREENSHOT_DIR, or duel-screenshots under the temporary folder); the checks read the
// rectangles. Needs a display (./test gives it a virtual one); skips without one.
#include <gtest/gtest.h>

#include "support/LevelDriver.h"
#include "support/Windowed.h"

#include "scenario/screens/SizedLevelTest.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "content/ContentFixture.h"
#include "content/GameView.h"
#include "content/Interface.h"
#include "content/Layout.h"
#include "duel/Crosshair.h"
#include "duel/GameState.h"
#include "fighters/AvatarUI.h"
#include "fighters/Player.h"
#include "fighters/PlayerController.h"
#include "fighters/Target.h"
#include "platform/camera/Camera.h"
#include "platform/engine/Engine.h"
#include "platform/input/Input.h"
#include "platform/object/GameObject.h"
#include "platform/scene/SceneManager.h"
#include "platform/screen/Screen.h"
#include "platform/sdk/Ads.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIDrawList.h"
#include "platform/window/Window.h"
#include "progression/BonusLevelMgr.h"
#include "rewards/EndView.h"
#include "rewards/RewardMgr.h"
#include "ui/SettingsUI.h"
#include "ui/TutorialMgr.h"
#include "ui/UIMgr.h"
#include "world/GameMgr.h"

using namespace game;
using eng::Engine;
using eng::Rect;
using eng::Vec2;

namespace {

using namespace level_test;
using screens_test::Name;

std::string Describe(const eng::GameObject& go, const Rect& r) {
    char buf[128];
    std::snprintf(buf, sizeof buf, " (%.0f, %.0f, %.0f x %.0f)", r.x, r.y, r.width, r.height);
    std::string path = go.name();
    for (const eng::Transform* t = go.transform().parent(); t != nullptr; t = t->parent())
        path = t->gameObject().name() + "/" + path;
    return path + buf;
}

bool IsAncestor(const eng::GameObject& a, const eng::GameObject& b) {
    for (const eng::Transform* t = b.transform().parent(); t != nullptr; t = t->parent()) {
        if (&t->gameObject() == &a) return true;
    }
    return false;
}

// What a player reads or presses on screen now: visible texts with something to say, and the
// buttons that stand above every full-screen cover (the ones a tap can reach).
struct Piece {
    eng::GameObject* go;
    Rect rect;
    bool button;
    bool front;  // above the top-most cover (a piece behind one shows dimmed, on its own layer)
};

std::vector<Piece> VisiblePieces() {
    std::vector<eng::UIDrawItem> items;
    eng::UI::CollectDrawList(items);
    const auto W = static_cast<float>(eng::Screen::width), H = static_cast<float>(eng::Screen::height);
    std::size_t firstReachable = 0;  // after the top-most cover that takes taps
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Rect& r = items[i].rect;
        if (items[i].graphic->raycastTarget && r.x <= 0.5f && r.y <= 0.5f && r.xMax() >= W - 0.5f && r.yMax() >= H - 0.5f) {
            firstReachable = i + 1;
        }
    }
    // Hidden: wholly under an opaque picture drawn later that is not part of it.
    auto hidden = [&](std::size_t i) {
        const eng::UIDrawItem& it = items[i];
        for (std::size_t k = i + 1; k < items.size(); ++k) {
            const eng::UIDrawItem& over = items[k];
            if (over.graphic->kind() != eng::GraphicKind::Image || over.color.a < 0.99f) continue;
            if (IsAncestor(it.graphic->gameObject(), over.graphic->gameObject())) continue;
            if (it.rect.Inside(over.rect)) return true;
        }
        return false;
    };
    std::vector<Piece> out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const eng::UIDrawItem& it = items[i];
        eng::GameObject& go = it.graphic->gameObject();
        if (it.color.a < 0.02f || it.rect.width <= 0.f || it.rect.height <= 0.f || hidden(i)) continue;
        if (auto* text = dynamic_cast<eng::Text*>(it.graphic)) {
            if (text->PlainText().find_first_not_of(' ') == std::string::npos) continue;
            out.push_back({&go, it.rect, false, i >= firstReachable});
        } else if (auto* b = go.GetComponent<eng::Button>(); b != nullptr && b->isActiveAndEnabled() && i >= firstReachable) {
            out.push_back({&go, it.rect, true, true});
        }
    }
    return out;
}

struct ScreensTest : screens_test::SizedLevelTest {
    // Draws the frame now and saves it.
    void Capture(const std::string& screen) {
        view.renderer().Render();
        const std::filesystem::path file =
            shots / ("screens_" + screen + "_" + Name({eng::Screen::width, eng::Screen::height}) + ".png");
        EXPECT_TRUE(eng::Window::SaveScreenshot(file.string()));
        std::printf("screenshot: %s\n", file.string().c_str());
    }

    // The rules of every screen, from the rectangles.
    void Check(const std::string& screen, int minButtons) {
        SCOPED_TRACE(screen + " at " + Name({eng::Screen::width, eng::Screen::height}));
        Capture(screen);
        const auto W = static_cast<float>(eng::Screen::width), H = static_cast<float>(eng::Screen::height);
        const Rect window{0.f, 0.f, W, H};
        Rect safe;
        {
            float x0, y0, x1, y1;
            eng::Screen::SafeArea(x0, y0, x1, y1);
            safe = {x0, y0, x1 - x0, y1 - y0};
        }
        ASSERT_GT(eng::Screen::reserved.bottom, 0.f) << "the banner is up";
        const Rect banner{0.f, 0.f, W, eng::Screen::reserved.bottom};
        const std::vector<Piece> pieces = VisiblePieces();
        int buttons = 0;
        eng::EventSystem* events = eng::EventSystem::current();
        ASSERT_NE(events, nullptr);
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            const Piece& p = pieces[i];
            const std::string what = Describe(*p.go, p.rect);
            EXPECT_TRUE(p.rect.Inside(window, 0.5f)) << what << " leaves the window";
            EXPECT_TRUE(p.rect.Inside(safe, 0.5f)) << what << " leaves the safe area";
            EXPECT_FALSE(p.rect.Overlaps(banner)) << what << " lies on the banner";
            for (std::size_t j = i + 1; j < pieces.size(); ++j) {
                const Piece& q = pieces[j];
                if (IsAncestor(*p.go, *q.go) || IsAncestor(*q.go, *p.go)) continue;  // a caption on its button
                if (p.front != q.front) continue;                                    // one behind a cover, the other over it
                EXPECT_FALSE(p.rect.Overlaps(q.rect)) << what << " overlaps " << Describe(*q.go, q.rect);
            }
            if (p.button) {
                ++buttons;
                EXPECT_EQ(events->ButtonAt(p.rect.center()), p.go->GetComponent<eng::Button>())
                    << "a press at the centre of " << what;
            }
        }
        EXPECT_GE(buttons, minButtons);
    }

    // The end screen and the skin offer read as on the phone they were laid out for: each of their texts shows at least
    // nearly as large in pixels as on 540 x 960 (a wide screen would give it only the column's
    // scale of its small height).
    static void ExpectTextsReadable(const eng::GameObject& screen) {
        std::vector<eng::Text*> texts;
        screen.GetComponentsInChildren<eng::Text>(texts);
        int shown = 0;
        for (const eng::Text* t : texts) {
            if (!t->IsShown() || t->PlainText().empty()) continue;
            ++shown;
            EXPECT_GE(std::abs(t->transform().lossyScale().y), 0.85f)
                << Describe(t->gameObject(), t->screenRect()) << " \"" << t->PlainText() << "\" stands small";
        }
        EXPECT_GE(shown, 3);
    }

    // A tap on the open street (where no element of the interface is), as a player starts.

    void WaitForNext() {
        ASSERT_TRUE(RunUntil([] { return In(Machine().EndState.get()); }, 600));
        EndView& end = *UIMgr::Instance()->EndCanvas;
        ASSERT_TRUE(RunUntil([&] { return end.NextButton->gameObject().activeSelf(); }, 900));
        Engine::RunFrames(90);  // the button's and the track's animations settle
    }
};

TEST_P(ScreensTest, MenuSettingsPanelAndDuel) {
    SaveAccount(2, 500);
    Load();
    Check("menu", 3);  // the two upgrades and the settings button
    SettingsUI& settings = *eng::FindObjectOfType<SettingsUI>();
    Press(*settings.SettingsButton);
    ASSERT_TRUE(settings.SettingsPanel->activeSelf()) << "a press at the gear's centre opens the panel";
    Check("settings", 3);
    Press(*settings.CloseButton);
    ASSERT_FALSE(settings.SettingsPanel->activeSelf());
    ASSERT_TRUE(In(Machine().MenuState.get())) << "closing the panel does not start the duel";
    TapToStartOnOpenStreet();
    Engine::RunFrames(30);
    Check("duel", 0);
}

TEST_P(ScreensTest, EndScreenAfterAWinWithTheSkinOfferAndAfterALoss) {
    SaveAccount(3, 0, 4);  // the fourth win of a group offers a skin
    Load();
    TapToStartOnOpenStreet();
    WinWithAHeadshot();
    RewardMgr& rewards = *eng::FindObjectOfType<RewardMgr>();
    ASSERT_TRUE(RunUntil([&] { return rewards.RewardView->enabled(); }, 900)) << "the full track opens the skin offer";
    Engine::RunFrames(30);
    Check("skin_offer", 2);
    ExpectTextsReadable(rewards.RewardView->gameObject());
    Press(*rewards.CloseButton);
    ASSERT_FALSE(rewards.RewardView->enabled()) << "a press at its centre closes the offer";
    WaitForNext();
    Check("end_win", 1);
    ExpectTextsReadable(UIMgr::Instance()->EndCanvas->gameObject());

    // A loss, in a level of its own.
    SaveAccount(2);
    Load();
    TapToStartOnOpenStreet();
    PlayerController& player = *GameMgr::Instance()->Player;
    player.TakeDamage(player.Health + 100, Target::Body);
    WaitForNext();
    ASSERT_FALSE(GameState::Win);
    Check("end_loss", 1);
    ExpectTextsReadable(UIMgr::Instance()->EndCanvas->gameObject());
}

// The menu's upgrade hint reads against the street: its letters stand well apart in brightness
// from what is round them (gold on the sand, they were about as bright as it), as they must to
// read under a pause's cover, which darkens both alike.
TEST_P(ScreensTest, TheUpgradeHintsLettersStandOutFromWhatIsBehindThem) {
    SaveAccount(1, 200);
    Load();
    Engine::RunFrames(10);
    TutorialMgr& tutorial = *TutorialMgr::Instance();
    ASSERT_TRUE(tutorial.UpgradeBlock->activeInHierarchy()) << "level 1 with nothing bought asks for an upgrade";
    eng::Transform* hintAt = tutorial.UpgradeBlock->transform().Find("Hint");
    ASSERT_NE(hintAt, nullptr);
    const eng::Text& hint = *hintAt->gameObject().GetComponent<eng::Text>();
    Capture("upgrade_hint");
    std::vector<uint8_t> px;
    int w = 0, h = 0;
    ASSERT_TRUE(eng::Window::ReadPixels(px, w, h));
    const Rect box = hint.screenRect();
    const float scale = std::abs(hint.transform().lossyScale().y);
    const float letterW = hint.PreferredWidth() * scale, letterH = static_cast<float>(hint.fontSize) * 0.8f * scale;
    const Rect letters{box.center().x - letterW * 0.5f, box.center().y - letterH * 0.5f, letterW, letterH};
    std::vector<float> light;
    for (int y = std::max(0, static_cast<int>(letters.y)); y < std::min(h, static_cast<int>(letters.yMax())); ++y)
        for (int x = std::max(0, static_cast<int>(letters.x)); x < std::min(w, static_cast<int>(letters.xMax())); ++x) {
            const uint8_t* p = &px[(static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4];
            light.push_back((0.2126f * p[0] + 0.7152f * p[1] + 0.0722f * p[2]) / 255.f);
        }
    ASSERT_GT(light.size(), 100u);
    std::sort(light.begin(), light.end());
    const float dark = light[light.size() / 20], bright = light[light.size() * 19 / 20];
    EXPECT_GE((bright + 0.05f) / (dark + 0.05f), 2.2f) << "the letters at " << bright << " against " << dark;
}

INSTANTIATE_TEST_SUITE_P(Sizes, ScreensTest, ::testing::ValuesIn(screens_test::kSizes), screens_test::SizeName);

// The window changes size in the middle of a duel and again at the end screen: the canvases,
// the camera's fit and the enemy's health display follow, and taps find their buttons.
struct ResizeTest : ScreensTest {};

TEST_P(ResizeTest, ARunningGameFollowsItsWindowsNewSize) {
    SaveAccount(2, 500);
    Load();
    TapToStartOnOpenStreet();
    GameMgr& gm = *GameMgr::Instance();
    eng::Camera& cam = *gm.MainCamera;
    const float fovBefore = cam.fieldOfView;
    eng::Transform& enemyBar = gm.Enemy->AvatarUI->transform();
    // Tall and narrow: the camera widens its view, the bar stays over the enemy's head.
    eng::Screen::SetSize(1080, 2400);
    Engine::RunFrames(3);
    EXPECT_GT(cam.fieldOfView, fovBefore + 5.f) << "the camera fits the taller screen";
    const eng::Vec3 overHead = cam.WorldToScreenPoint(gm.Enemy->transform().position() + eng::Vec3(0.f, 2.2f, 0.f));
    const float highest = 2400.f - (content::ui::kHeight - content::layout::kEnemyAvatarMaxY) * 2.f;
    EXPECT_NEAR(enemyBar.position().y, std::min(overHead.y, highest), 1.f) << "the enemy's bar follows his head";
    EXPECT_NEAR(eng::FindObjectOfType<eng::CanvasScaler>()->scaleFactor(), 2.f, 1e-4f);
    Check("duel_resized", 0);
    // Wide: the fit goes back to the design field of view.
    eng::Screen::SetSize(960, 540);
    Engine::RunFrames(3);
    EXPECT_NEAR(cam.fieldOfView, 30.f, 1e-3f);
    PlayerController& player = *gm.Player;
    player.TakeDamage(player.Health + 100, Target::Body);
    WaitForNext();
    Check("end_loss_resized", 1);
    // Back to the start size: the next button takes a tap at its new centre and reloads.
    eng::Screen::SetSize(GetParam().w, GetParam().h);
    Engine::RunFrames(2);
    Check("end_loss_back", 1);
    EndView& end = *UIMgr::Instance()->EndCanvas;
    Press(*end.NextButton);
    ASSERT_TRUE(RunUntil([] { return In(Machine().MenuState.get()); }, 600)) << "the retry loads the level again";
}

INSTANTIATE_TEST_SUITE_P(From, ResizeTest, ::testing::Values(screens_test::ScreenSize{540, 960}), screens_test::SizeName);

}  // namespace
