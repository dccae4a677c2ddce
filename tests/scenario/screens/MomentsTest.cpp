// The screens frame by frame, on screens of every shape, in a real window (the pictures are
// drawn only for the look; the checks read rectangles and opacities): the settings panel's
// buttons on its window, a tap on an upgrade card the player cannot pay for, the end screen of
// a fourth win from its first frame (the title's zoom, the pay's count, the reward track, the
// skin offer) and the loading cover to the next level. Needs a display; skips without one.
#include <gtest/gtest.h>

#include "support/LevelDriver.h"
#include "support/Windowed.h"

#include "scenario/screens/SizedLevelTest.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "account/AccountMgr.h"
#include "content/ContentFixture.h"
#include "content/GameView.h"
#include "content/SceneParts.h"
#include "duel/Crosshair.h"
#include "duel/GameState.h"
#include "fighters/PlayerController.h"
#include "platform/audio/AudioOutput.h"
#include "platform/engine/Engine.h"
#include "platform/input/Input.h"
#include "platform/object/GameObject.h"
#include "platform/scene/SceneManager.h"
#include "platform/screen/Screen.h"
#include "platform/sdk/Ads.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/window/Window.h"
#include "progression/UpgradeButton.h"
#include "rewards/EndState.h"
#include "rewards/EndView.h"
#include "rewards/RewardMgr.h"
#include "ui/LevelLoader.h"
#include "ui/SettingsUI.h"
#include "ui/UIMgr.h"
#include "world/GameMgr.h"

using namespace game;
using eng::Engine;
using eng::Rect;

namespace {

using namespace level_test;
using screens_test::Name;

std::string Show(const Rect& r) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "(%.1f, %.1f, %.1f x %.1f)", r.x, r.y, r.width, r.height);
    return buf;
}

std::string FileText(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

eng::Transform& Part(eng::Transform& root, const std::string& path) {
    eng::Transform* t = root.Find(path);
    EXPECT_NE(t, nullptr) << path;
    return t != nullptr ? *t : root;
}

struct MomentsTest : screens_test::SizedLevelTest {
    void Capture(const std::string& moment) {
        view.renderer().Render();
        EXPECT_TRUE(eng::Window::SaveScreenshot((shots / ("moments_" + moment + "_" + Name(GetParam()) + ".png")).string()));
    }
    static Rect SafeRect() {
        float x0, y0, x1, y1;
        eng::Screen::SafeArea(x0, y0, x1, y1);
        return {x0, y0, x1 - x0, y1 - y0};
    }
};

TEST_P(MomentsTest, SettingsButtonsStandOnTheirWindowAndACardThatCannotBePaidForShakesAndKnocks) {
    SaveAccount(3, 120, 0, 0, 1);  // health costs 100 (paid), damage 150 (not)
    Load();
    SettingsUI& settings = *eng::FindObjectOfType<SettingsUI>();
    Press(*settings.SettingsButton);
    Engine::RunFrames(2);
    Capture("settings");
    // The window's picture darkens its lowest twelfth of 128 rows: a button there reads as
    // hanging over the edge. Every control stands on the face above it.
    eng::Transform& panel = settings.SettingsPanel->transform();
    const Rect window = RectOf(Part(panel, "Window").gameObject());
    const float lip = window.height * 12.f / 128.f;
    const Rect face{window.x, window.y + lip, window.width, window.height - lip};
    for (eng::Button* b : {settings.CloseButton.get(), settings.VibrateButton.get(), settings.SoundButton.get()}) {
        const Rect r = RectOf(b->gameObject());
        EXPECT_TRUE(r.Inside(face)) << b->gameObject().name() << " " << Show(r) << " on the window's face " << Show(face);
    }
    EXPECT_GE(RectOf(settings.CloseButton->gameObject()).y - face.y, 8.f * window.height / 460.f) << "CLOSE keeps a margin";
    Press(*settings.CloseButton);

    // The cards: health is paid for, damage is not.
    UpgradeButton* health = nullptr;
    UpgradeButton* damage = nullptr;
    for (UpgradeButton* b : eng::FindObjectsOfType<UpgradeButton>()) (b->Type == UpgradeType::Health ? health : damage) = b;
    ASSERT_TRUE(health != nullptr && damage != nullptr);
    const std::filesystem::path save = dir / "SaveData.nak", events = dir / "events.jsonl";
    const std::string saveBefore = FileText(save), eventsBefore = FileText(events);
    const float home = damage->transform().position().x;
    const content::RefusedPress& refusal = *damage->gameObject().GetComponent<content::RefusedPress>();
    eng::Audio::Null().Clear();
    Press(*damage->Button);  // down in one frame, the press on the way up in the next
    float widest = 0.f;
    int frames = 1;
    for (; refusal.shaking() && frames < 60; ++frames) {
        widest = std::max(widest, std::abs(damage->transform().position().x - home));
        if (frames == 3) Capture("card_refused");
        Engine::Step();
    }
    const float unit = damage->transform().lossyScale().x;
    EXPECT_GT(widest, content::RefusedPress::kAmplitude * 0.5f * unit) << "the card shakes";
    EXPECT_NEAR(static_cast<float>(frames) / 60.f, content::RefusedPress::kSeconds, 1.5f / 60.f) << "for a moment";
    EXPECT_FLOAT_EQ(damage->transform().position().x, home) << "and comes back to its place";
    ASSERT_EQ(eng::Audio::Null().played().size(), 1u);
    EXPECT_EQ(eng::Audio::Null().played()[0].clipName, "Refused");
    EXPECT_EQ(FileText(save), saveBefore) << "a refused press changes nothing of the account";
    EXPECT_EQ(FileText(events), eventsBefore) << "and logs nothing";

    // The card it can pay for buys, without shaking or knocking.
    eng::Audio::Null().Clear();
    const float healthHome = health->transform().position().x;
    Press(*health->Button);
    Engine::RunFrames(3);
    EXPECT_EQ(AccountMgr::AccountData.Upgrades[UpgradeType::Health], 1);
    EXPECT_FLOAT_EQ(health->transform().position().x, healthHome);
    for (const auto& p : eng::Audio::Null().played()) EXPECT_NE(p.clipName, "Refused");
    // The health card now costs 150 of the 20 left: a tap on it is refused in turn.
    Press(*health->Button);
    ASSERT_FALSE(eng::Audio::Null().played().empty());
    EXPECT_EQ(eng::Audio::Null().played().back().clipName, "Refused");
}

TEST_P(MomentsTest, TheEndScreenOfAFourthWinFromItsFirstFrameToTheNextLevel) {
    SaveAccount(3, 0, 4);  // the fourth win of a group: the skin offer opens
    Load();
    TapToStartOnOpenStreet();
    WinWithAHeadshot();
    EndView& end = *UIMgr::Instance()->EndCanvas;
    RewardMgr& rewards = *eng::FindObjectOfType<RewardMgr>();
    eng::Canvas& screen = *end.ScreenCanvas();
    ASSERT_TRUE(RunUntil([&] { return screen.enabled(); }, 300));
    const Rect safe = SafeRect();

    // The reward track: the bar lies between the first bubble's middle and the last one's, so
    // no end of it shows past them.
    const Rect first = RectOf(end.ProgressBubbles.front()->gameObject());
    const Rect last = RectOf(end.ProgressBubbles.back()->gameObject());
    eng::Transform& track = *end.ProgressBubbles.front()->transform().parent();
    for (const char* bar : {"ProgressBack", "ProgressFill"}) {
        const Rect r = RectOf(Part(track, bar).gameObject());
        EXPECT_GE(r.x, first.center().x - 0.5f) << bar << " " << Show(r) << " starts left of the first bubble's middle";
        EXPECT_LE(r.xMax(), last.center().x + 0.5f) << bar << " " << Show(r) << " ends right of the last bubble's middle";
    }

    // Every frame until the offer opens: the title's letters stay on screen as it zooms in, the
    // pay counts up as soon as the body shows, and the count's pop never reaches the coin.
    eng::Text& title = *end.ResultsText;
    eng::Text& count = *end.CurrencyText;
    const Rect coin = RectOf(
        Part(count.transform().parent() != nullptr ? *count.transform().parent() : count.transform(), "CoinIcon").gameObject());
    int zeroShown = 0, frame = 0;
    for (; !rewards.RewardView->enabled() && frame < 400; ++frame) {
        if (frame == 1) Capture("title_zoom");
        const float half = title.PreferredWidth() * title.transform().lossyScale().x * 0.5f;
        const float middle = title.transform().position().x;
        ASSERT_GT(half, 0.f) << "a renderer measures the title";
        EXPECT_GE(middle - half, safe.x) << "frame " << frame << ": the title's left letters leave the screen";
        EXPECT_LE(middle + half, safe.xMax()) << "frame " << frame << ": the title's right letters leave the screen";
        if (eng::CanvasGroup::EffectiveAlpha(count.gameObject()) > 0.1f && count.text == "+0") ++zeroShown;
        if (count.text != "+0") {
            EXPECT_GE(RectOf(count.gameObject()).x, coin.xMax() - 0.5f) << "frame " << frame << ": the count over its coin";
        }
        if (count.text == "+250") Capture("counting");
        Engine::Step();
    }
    EXPECT_LE(zeroShown, 3) << "frames with \"+0\" on the visible body before the count";
    EXPECT_EQ(count.text, "+500") << "counted up before the offer opens";
    ASSERT_TRUE(rewards.RewardView->enabled()) << "the full track opens the skin offer";

    // The offer: the fighter stands on an opaque card that holds his whole picture (nothing of
    // the street, the fallen enemy, shows behind his feet), clear of the title and the buttons.
    Engine::RunFrames(20);
    Capture("skin_offer");
    eng::Transform& offer = rewards.RewardView->transform();
    const Rect picture = RectOf(Part(offer, "SkinPicture").gameObject());
    const eng::Image& stage = *Part(offer, "Stage").gameObject().GetComponent<eng::Image>();
    EXPECT_GE(stage.color.a, 1.f);
    const Rect card = RectOf(stage.gameObject());
    EXPECT_TRUE(picture.Inside(card, 0.5f)) << "the picture " << Show(picture) << " on its card " << Show(card);
    for (const eng::GameObject* other :
         {&rewards.ClaimButton->gameObject(), &rewards.CloseButton->gameObject(), &Part(offer, "Title").gameObject()}) {
        EXPECT_FALSE(card.Overlaps(RectOf(*other))) << "the card " << Show(card) << " over " << other->name();
    }
    EXPECT_GE(card.y - RectOf(rewards.ClaimButton->gameObject()).yMax(), 10.f * card.height / 404.f)
        << "the feet keep clear of CLAIM";
    Press(*rewards.CloseButton);
    ASSERT_TRUE(RunUntil([&] { return end.NextButton->gameObject().activeSelf(); }, 600));
    Engine::RunFrames(30);

    // To the next level: the cover's words show only over a cover nearly opaque, and the old
    // scene's last frame is covered whole.
    eng::Ref<GameMgr> old(GameMgr::Instance());
    Press(*end.NextButton);
    float lastOldCover = -1.f;
    bool sawWords = false;
    for (int f = 0; f < 120; ++f) {
        LevelLoader* loader = LevelLoader::Instance();
        eng::Canvas* canvas = loader->LoadingCanvas.get();
        ASSERT_NE(canvas, nullptr);
        const float cover = canvas->enabled() ? canvas->gameObject().GetComponent<eng::CanvasGroup>()->alpha : 0.f;
        eng::Transform& words = Part(canvas->transform(), "Words");
        const float shown = canvas->enabled() ? eng::CanvasGroup::EffectiveAlpha(Part(words, "Title").gameObject()) : 0.f;
        if (cover < content::CoverWords::kFrom) {
            EXPECT_LT(shown, 0.01f) << "frame " << f << ": the words over a cover at " << cover;
        }
        sawWords = sawWords || shown > 0.99f;
        if (old != nullptr) lastOldCover = cover;
        if (old == nullptr && !canvas->enabled()) break;
        if (f == 6) Capture("loading_in");
        Engine::Step();
    }
    EXPECT_TRUE(sawWords) << "DUEL / LOADING... shows while covered";
    EXPECT_EQ(old, nullptr) << "the next level opened";
    EXPECT_GE(lastOldCover, 0.99f) << "the old scene's last frame was covered";
}

INSTANTIATE_TEST_SUITE_P(Sizes, MomentsTest, ::testing::ValuesIn(screens_test::kSizes), screens_test::SizeName);

}  // namespace
