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
#include <map>
#include <sstream>
#include <string>

#include "account/AccountMgr.h"
#include "base/SceneNames.h"
#include "content/ContentFixture.h"
#include "content/GameView.h"
#include "content/SceneParts.h"
#include "duel/Crosshair.h"
#include "duel/GameState.h"
#include "fighters/AvatarUI.h"
#include "fighters/Player.h"
#include "fighters/PlayerController.h"
#include "platform/audio/AudioOutput.h"
#include "platform/engine/Engine.h"
#include "platform/input/Input.h"
#include "platform/object/GameObject.h"
#include "platform/scene/SceneManager.h"
#include "platform/screen/Screen.h"
#include "platform/sdk/Ads.h"
#include "platform/time/Time.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/window/Window.h"
#include "pool/ObjectPooler.h"
#include "progression/BonusLevelMgr.h"
#include "progression/UpgradeButton.h"
#include "rewards/EndState.h"
#include "rewards/EndView.h"
#include "rewards/RewardMgr.h"
#include "ui/LevelLoader.h"
#include "ui/SettingsUI.h"
#include "ui/TutorialMgr.h"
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

bool IsUnder(const eng::Text& t, const eng::Transform& root) {
    for (const eng::Transform* p = &t.transform(); p != nullptr; p = p->parent())
        if (p == &root) return true;
    return false;
}

std::string FileText(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

Rect Ink(const eng::Text& label);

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
    // No word of the menu or the fighters' bars behind peeks out from under the window: each is wholly under its face
    // (clear of the rounded corners and the lip) or wholly clear of it (the cards' titles under
    // its foot).
    const float round = window.height * 0.1f;
    const Rect inner{window.x + round, window.y + round, window.width - 2.f * round, window.height - 2.f * round};
    std::vector<eng::Text*> behind, bars;
    UIMgr::Instance()->MenuCanvas->gameObject().GetComponentsInChildren<eng::Text>(behind);
    for (PlayerController* f : {static_cast<PlayerController*>(GameMgr::Instance()->Player.get()),
                                static_cast<PlayerController*>(GameMgr::Instance()->Enemy.get())}) {
        f->AvatarUI->gameObject().GetComponentsInChildren<eng::Text>(bars);
        behind.insert(behind.end(), bars.begin(), bars.end());
    }
    int clear = 0;
    for (const eng::Text* t : behind) {
        if (!t->IsShown() || t->PlainText().empty() || IsUnder(*t, panel)) continue;
        const Rect ink = Ink(*t);
        clear += !ink.Overlaps(window);
        EXPECT_TRUE(ink.Inside(inner) || !ink.Overlaps(window))
            << "\"" << t->PlainText() << "\" " << Show(ink) << " cut by the window's edge " << Show(window);
    }
    EXPECT_GE(clear, 4) << "the cards' words clear of the window";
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
    const Rect picture = RectOf(Part(offer, "Showcase/Pose/SkinPicture").gameObject());
    const eng::Image& stage = *Part(offer, "Showcase/Pose/Stage").gameObject().GetComponent<eng::Image>();
    EXPECT_GE(stage.color.a, 1.f);
    const Rect card = RectOf(stage.gameObject());
    EXPECT_TRUE(picture.Inside(card, 0.5f)) << "the picture " << Show(picture) << " on its card " << Show(card);
    for (const eng::GameObject* other : {&rewards.ClaimButton->gameObject(), &rewards.CloseButton->gameObject(),
                                         &Part(offer, "Showcase/Pose/Title").gameObject()}) {
        EXPECT_FALSE(card.Overlaps(RectOf(*other))) << "the card " << Show(card) << " over " << other->name();
    }
    // Under the card (upright; sideways CLAIM stands beside it), the feet keep clear of it.
    const Rect claim = RectOf(rewards.ClaimButton->gameObject());
    if (claim.x < card.xMax() && card.x < claim.xMax())
        EXPECT_GE(card.y - claim.yMax(), 10.f * card.height / 404.f) << "the feet keep clear of CLAIM";
    else
        EXPECT_GT(eng::Screen::width, eng::Screen::height) << "CLAIM beside the card only on a wide screen";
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

// What a floating text covers: its letters, not the box it is laid out in (a pop-up's box is
// wide enough for a count of two digits). Capitals and figures stand about 0.8 of the size.
Rect Ink(const eng::Text& label) {
    const Rect box = RectOf(label.gameObject());
    const eng::Vec3 scale = label.transform().lossyScale();
    const float w = label.PreferredWidth() * std::abs(scale.x), h = static_cast<float>(label.fontSize) * 0.8f * std::abs(scale.y);
    return {box.center().x - w * 0.5f, box.center().y - h * 0.5f, w, h};
}

// What a floating text must keep clear of while it shows: both health bars, the magazine row,
// the reload button, the tutorial's tip and the banner; and it stays in the safe area.
struct KeepOut {
    std::string name;
    Rect rect;
};

std::vector<KeepOut> DuelKeepOuts() {
    GameMgr& gm = *GameMgr::Instance();
    std::vector<KeepOut> out;
    for (PlayerController* f : {static_cast<PlayerController*>(gm.Player.get()), static_cast<PlayerController*>(gm.Enemy.get())})
        out.push_back({f->gameObject().name() + "'s bar", RectOf(Part(f->AvatarUI->transform(), "Back").gameObject())});
    out.push_back({"the magazine row", RectOf(Part(UIMgr::Instance()->GameCanvas->transform(), "Back").gameObject())});
    if (gm.ReloadButton->gameObject().activeInHierarchy())
        out.push_back({"the reload button", RectOf(gm.ReloadButton->gameObject())});
    TutorialMgr& tutorial = *TutorialMgr::Instance();
    if (tutorial.TutorialView->enabled() && tutorial.TipText->gameObject().activeInHierarchy())
        out.push_back({"the tip \"" + tutorial.TipText->text + "\"", Ink(*tutorial.TipText)});
    out.push_back({"the banner", {0.f, 0.f, static_cast<float>(eng::Screen::width), eng::Screen::reserved.bottom}});
    return out;
}

// Each shown label of `labels` inside the safe area and clear of the keep-outs and of each other.
void ExpectClear(const std::vector<eng::Text*>& labels, const Rect& safe, const std::string& when) {
    const std::vector<KeepOut> keepOuts = DuelKeepOuts();
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const Rect ink = Ink(*labels[i]);
        const std::string what = when + ": \"" + labels[i]->text + "\" " + Show(ink);
        EXPECT_TRUE(ink.Inside(safe, 0.5f)) << what << " leaves the safe area " << Show(safe);
        for (const KeepOut& k : keepOuts) EXPECT_FALSE(ink.Overlaps(k.rect)) << what << " over " << k.name << " " << Show(k.rect);
        for (std::size_t j = i + 1; j < labels.size(); ++j)
            EXPECT_FALSE(ink.Overlaps(Ink(*labels[j]))) << what << " over \"" << labels[j]->text << "\"";
    }
}

// The copies of a pool tag that show now.
std::vector<eng::Text*> Shown(PoolTag tag) {
    std::vector<eng::Text*> out;
    for (const auto& copy : ObjectPooler::Instance()->poolDictionary.at(Tag(tag))) {
        eng::Text* label = copy->activeInHierarchy() ? copy->GetComponent<eng::Text>() : nullptr;
        if (label != nullptr && label->color.a > 0.05f) out.push_back(label);
    }
    return out;
}

void HoldEnemyFire() {
    GameState& duel = *Machine().GameState;
    if (duel.EnemyShooting) GameMgr::Instance()->StopSequence(duel.EnemyShooting);
}

// A headshot, a disarm and a second headshot in a burst, and the reload prompt of a tap on the
// empty gun: the pop-ups rise, stack and fade clear of the bars, the magazine row, the reload
// button and the banner, inside the safe area, every frame of their lives.
TEST_P(MomentsTest, PopUpsOfAHeadshotAndADisarmRiseClearOfTheBarsAndTheMagazine) {
    SaveAccount(2);
    Load();
    TapToStartOnOpenStreet();
    HoldEnemyFire();
    GameMgr& gm = *GameMgr::Instance();
    gm.Enemy->MaxHealth = gm.Enemy->Health = 100000;
    const Rect safe = SafeRect();
    int frames = 0;
    // Each pop-up leaves as it came, by its fade: one that a newer one pushes toward the enemy's
    // bar fades over some frames, never vanishing at once.
    std::map<const eng::Text*, float> before;
    uint64_t beforeFrame = eng::Time::frameCount;
    auto leaveByFading = [&](const std::string& when) {
        // Taps run frames of their own: a fade of some frames loses this much a frame at most.
        const float most = 0.12f * static_cast<float>(std::max<uint64_t>(eng::Time::frameCount - beforeFrame, 1));
        beforeFrame = eng::Time::frameCount;
        std::map<const eng::Text*, float> now;
        for (eng::GameObject* go : UIMgr::Instance()->ShownPopUps()) {
            const eng::Text* label = go->GetComponent<eng::Text>();
            now[label] = label->color.a;
        }
        for (const auto& [label, was] : before) {
            const auto it = now.find(label);
            const float is = it != now.end() ? it->second : 0.f;
            EXPECT_GE(is, was - most) << when << ": \"" << label->text << "\" from opacity " << was << " to " << is;
        }
        before = std::move(now);
    };
    auto watch = [&](int n, const char* what) {
        for (int f = 0; f < n; ++f, ++frames) {
            ExpectClear(Shown(PoolTag::HeadshotText), safe, std::string(what) + " frame " + std::to_string(frames));
            leaveByFading(std::string(what) + " frame " + std::to_string(frames));
            if (f == 6) Capture(std::string("popups_") + what);
            Engine::Step();
        }
    };
    PinOn(*FindDeep(gm.Enemy->transform(), bones::kHead));
    TapAt(gm.Crosshair->position());
    {
        // Over the enemy, as on the phone, however tall the screen: its letters start little
        // more than a head below his bar.
        const std::vector<eng::Text*> shown = Shown(PoolTag::HeadshotText);
        ASSERT_EQ(shown.size(), 1u);
        const Rect bar = RectOf(Part(gm.Enemy->AvatarUI->transform(), "Back").gameObject());
        const float unit = std::abs(UIMgr::Instance()->GameCanvas->transform().lossyScale().y);
        EXPECT_LE((bar.y - Ink(*shown[0]).yMax()) / unit, 190.f) << "\"HEADSHOT!\" starts far below the enemy's bar";
    }
    watch(12, "headshot");
    PinOn(*FindDeep(gm.Enemy->transform(), bones::kElbowR));
    TapAt(gm.Crosshair->position());
    ASSERT_TRUE(Machine().GameState->Disarmed);
    watch(12, "disarm");
    PinOn(*FindDeep(gm.Enemy->transform(), bones::kHead));
    TapAt(gm.Crosshair->position());
    EXPECT_EQ(Shown(PoolTag::HeadshotText).size(), 3u) << "three pop-ups up at once";
    watch(120, "burst");
    EXPECT_TRUE(Shown(PoolTag::HeadshotText).empty()) << "all faded";

    // The rest of the magazine, then a tap on the empty gun: RELOAD floats up from the gun as
    // it is drawn, inside the screen and clear of the reload button.
    PinOn(*FindDeep(gm.Enemy->transform(), bones::kSpine));
    while (Machine().GameState->ShotsFired < GameState::kMagazine) {
        TapAt(gm.Crosshair->position());
        Engine::RunFrames(4);
    }
    Engine::RunFrames(40);
    TapAt(gm.Crosshair->position());
    const std::vector<eng::Text*> prompt = Shown(PoolTag::HeadshotText);
    ASSERT_EQ(prompt.size(), 1u);
    EXPECT_EQ(prompt[0]->text, GameState::kReloadPrompt);
    watch(40, "reload_prompt");
}

// The first duel's tips and a rapid burst of hits: the damage numbers stack over the enemy's
// bar and keep clear of the tip, the bars and each other, inside the safe area.
TEST_P(MomentsTest, DamageNumbersOfARapidBurstKeepClearOfTheFirstDuelsTip) {
    SaveAccount(0);
    TutorialMgr::TutorialActive = true;
    Load();
    TapToStartOnOpenStreet();
    GameMgr& gm = *GameMgr::Instance();
    gm.Enemy->MaxHealth = gm.Enemy->Health = 100000;
    PinOn(*FindDeep(gm.Enemy->transform(), bones::kSpine));
    const Rect safe = SafeRect();
    std::size_t most = 0;
    for (int shot = 0; shot < 6; ++shot) {
        TapAt(gm.Crosshair->position());
        for (int f = 0; f < 3; ++f) {
            ExpectClear(Shown(PoolTag::DamageText), safe, "shot " + std::to_string(shot) + " frame " + std::to_string(f));
            most = std::max(most, Shown(PoolTag::DamageText).size());
            Engine::Step();
        }
    }
    ASSERT_TRUE(TutorialMgr::Instance()->TipText->gameObject().activeInHierarchy()) << "a tip shows over the burst";
    Capture("damage_numbers");
    EXPECT_GE(most, 3u) << "numbers of the burst stack";
    for (int f = 0; f < 60; ++f) {
        ExpectClear(Shown(PoolTag::DamageText), safe, "after the burst, frame " + std::to_string(f));
        Engine::Step();
    }
}

// The bonus level's bottles broken one after another as fast as the gun fires: every coin
// pop-up keeps clear of the banner and the "BREAK THE BOTTLES!" hint over them, and of the
// others, inside the safe area, every frame (the newer ones push the older up toward the hint).
TEST_P(MomentsTest, CoinsOfBottlesBrokenInARowKeepClearOfTheBonusHint) {
    SaveAccount(4);
    Load();
    TapToStartOnOpenStreet();
    HoldEnemyFire();
    BonusLevelMgr& bonus = *BonusLevelMgr::Instance();
    ASSERT_TRUE(BonusLevelMgr::BonusLevel);
    eng::Transform& layer = bonus.BonusView->transform();
    const std::vector<KeepOut> over = {{"the hint", Ink(*Part(layer, "Hint").gameObject().GetComponent<eng::Text>())},
                                       {"the banner", RectOf(Part(layer, "BonusLevelText/Ribbon").gameObject())}};
    std::vector<eng::Transform*> bottles;
    for (eng::Transform* t : bonus.BonusLevelContainer->transform().children())
        if (t->gameObject().name().rfind("Bottle", 0) == 0) bottles.push_back(t);
    const Rect safe = SafeRect();
    // A coin pop-up covers its coin and its amount's letters.
    auto shownCoins = [] {
        std::vector<Rect> out;
        for (const auto& copy : ObjectPooler::Instance()->poolDictionary.at(Tag(PoolTag::BottleBreakText))) {
            if (!copy->activeInHierarchy() || eng::CanvasGroup::EffectiveAlpha(*copy) <= 0.05f) continue;
            const Rect coin = RectOf(copy->transform().GetChild(0)->gameObject());
            const Rect amount = Ink(*copy->transform().GetChild(1)->gameObject().GetComponent<eng::Text>());
            const float y0 = std::min(coin.y, amount.y), y1 = std::max(coin.yMax(), amount.yMax());
            out.push_back({coin.x, y0, amount.xMax() - coin.x, y1 - y0});
        }
        return out;
    };
    std::size_t most = 0;
    auto watch = [&](int n, const std::string& what) {
        for (int f = 0; f < n; ++f) {
            const std::vector<Rect> coins = shownCoins();
            most = std::max(most, coins.size());
            for (std::size_t i = 0; i < coins.size(); ++i) {
                const std::string it = what + " frame " + std::to_string(f) + ": coins " + Show(coins[i]);
                EXPECT_TRUE(coins[i].Inside(safe, 0.5f)) << it << " leave the safe area";
                for (const KeepOut& k : over)
                    EXPECT_FALSE(coins[i].Overlaps(k.rect)) << it << " over " << k.name << " " << Show(k.rect);
                for (std::size_t j = i + 1; j < coins.size(); ++j)
                    EXPECT_FALSE(coins[i].Overlaps(coins[j])) << it << " over coins " << Show(coins[j]);
            }
            Engine::Step();
        }
    };
    ASSERT_EQ(bottles.size(), 8u);
    // The two on the top crate, then the lower ones nearest the middle: side by side, so each
    // new coin pushes the ones over it higher.
    const int order[] = {6, 7, 2, 3, 1, 4};
    for (int b : order) {
        PinOn(*bottles[static_cast<std::size_t>(b)]);
        TapAt(GameMgr::Instance()->Crosshair->position());
        watch(1, "bottle " + std::to_string(b));
    }
    Capture("bonus_coins");
    watch(90, "after the bottles");
    EXPECT_GE(most, 4u) << "the coins of several bottles up at once";
}

INSTANTIATE_TEST_SUITE_P(Sizes, MomentsTest, ::testing::ValuesIn(screens_test::kSizes), screens_test::SizeName);

}  // namespace
