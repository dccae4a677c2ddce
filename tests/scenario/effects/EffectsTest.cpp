// The duel's effects in the real level scene: every rapid-fire shot draws a tracer where it
// flew, damage numbers of hits close together stack instead of printing over each other, and
// the effects stay out of the game (no effects at all without a renderer). The windowed cases
// need a display (./test gives it a virtual one) and skip without one; their frames stay in
// $DUEL_SCREENSHOT_DIR, or else in duel-screenshots under the system's temporary folder.
// $DUEL_LOOK_SIZE (WxH) opens the window at another size, to look at the frames there.
#include <gtest/gtest.h>

#include "support/LevelDriver.h"
#include "support/Windowed.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "account/AccountMgr.h"
#include "base/SceneNames.h"
#include "content/CoinShower.h"
#include "content/ContentFixture.h"
#include "content/GameView.h"
#include "content/ViewModel.h"
#include "duel/Crosshair.h"
#include "duel/GameState.h"
#include "fighters/Player.h"
#include "fighters/PlayerController.h"
#include "platform/camera/Camera.h"
#include "platform/fx/FxWorld.h"
#include "platform/object/GameObject.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Font.h"
#include "platform/screen/Screen.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"
#include "platform/window/Window.h"
#include "pool/ObjectPooler.h"
#include "progression/BonusLevelMgr.h"
#include "ui/TutorialMgr.h"
#include "ui/UIMgr.h"
#include "world/GameMgr.h"

using namespace game;
using namespace level_test;
using eng::Engine;
using eng::Vec3;

namespace {

float Luma(const uint8_t* p) { return (0.3f * p[0] + 0.59f * p[1] + 0.11f * p[2]) / 255.f; }

struct Frame {
    std::vector<uint8_t> px;
    int w = 0, h = 0;
    const uint8_t* At(int x, int y) const { return &px[(static_cast<std::size_t>(y) * w + x) * 4]; }
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h; }
};

struct EffectsTest : ContentTest {
    content::GameView view;
    std::filesystem::path shots;

    void SetUp() override {
        if (!windowed::HaveDisplay()) GTEST_SKIP() << "no display (run under xvfb-run -a)";
        ContentTest::SetUp();
        int w = 540, h = 960;
        if (const char* size = std::getenv("DUEL_LOOK_SIZE")) std::sscanf(size, "%dx%d", &w, &h);
        eng::Screen::SetSize(w, h);
        windowed::OpenHiddenWindow(view);
        if (HasFatalFailure()) return;
        eng::Screen::SetSize(w, h);  // the first window of the process opens at its own size
        // The picture where the camera is, to find the effects in it.
        eng::FxWorld::Get().kickStrength = 0.f;
        shots = windowed::ScreenshotDir();
    }
    void TearDown() override {
        eng::FxWorld::Get().kickStrength = 1.f;
        if (!view.open()) return;
        ContentTest::TearDown();
        view.Close();
        // The window stays open: closing it unloads the GL driver, which the leak checker minds.
    }

    Frame Capture(const std::string& name) {
        const std::string size = std::to_string(eng::Screen::width) + "x" + std::to_string(eng::Screen::height);
        EXPECT_TRUE(eng::Window::SaveScreenshot((shots / ("fx_" + name + "_" + size + ".png")).string()));
        Frame f;
        EXPECT_TRUE(eng::Window::ReadPixels(f.px, f.w, f.h));
        return f;
    }
    void StartDuel() {
        SaveAccount(2);  // past the tutorial
        LoadLevel();
        Engine::RunFrames(40);
        TapToStart();
    }
};

TEST_F(EffectsTest, EveryRapidFireShotDrawsATracerAlongItsPath) {
    StartDuel();
    GameMgr& gm = *GameMgr::Instance();
    gm.Player->MaxHealth = gm.Player->Health = 100000;
    gm.Enemy->MaxHealth = gm.Enemy->Health = 100000;  // the duel goes on through the shots
    PinOn(*gm.Enemy->RagdollPart[0]->transform().parent());
    eng::FxWorld& fx = eng::FxWorld::Get();
    // Three taps a few frames apart: the crosshair is hidden after the first, so only the
    // tracers show where the others went.
    for (int i = 0; i < 3; ++i) {
        TapAt(gm.Crosshair->position());
        Engine::RunFrames(2);
    }
    std::vector<eng::FxTracer> mine;
    for (int i = 0; i < fx.tracerCount(); ++i) {
        const eng::FxTracer& t = fx.tracers()[i];
        if (glm::length(t.from - gm.Player->ShootSpot->position()) < 1.f) mine.push_back(t);
    }
    ASSERT_EQ(mine.size(), 3u) << "one tracer per shot of the player";
    const Frame with = Capture("rapid_fire");
    // The same frame without the tracers, drawn again at once.
    fx.ClearTracers();
    view.renderer().Render();
    const Frame without = Capture("rapid_fire_no_tracers");
    ASSERT_EQ(with.w, without.w);
    for (std::size_t k = 0; k < mine.size(); ++k) {
        // Along the far half of the path, where the line is thin and the muzzle's flash is not.
        int lit = 0, seen = 0;
        for (float s = 0.5f; s <= 0.95f; s += 0.01f) {
            const Vec3 p = gm.MainCamera->WorldToScreenPoint(glm::mix(mine[k].from, mine[k].to, s));
            const int x = static_cast<int>(p.x), y = static_cast<int>(p.y);
            if (!with.Inside(x, y) || p.z <= 0.f) continue;
            ++seen;
            float best = 0.f;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx)
                    if (with.Inside(x + dx, y + dy))
                        best = std::max(best, Luma(with.At(x + dx, y + dy)) - Luma(without.At(x + dx, y + dy)));
            lit += best > 0.08f ? 1 : 0;
        }
        EXPECT_GT(seen, 20) << "tracer " << k << " is on screen";
        EXPECT_GE(lit, seen * 3 / 4) << "tracer " << k << " brightens its path";
    }
}

// The look of the big moments, to be looked at (the barrel's explosion, a headshot).
TEST_F(EffectsTest, TheBarrelExplosionFlashesBurnsAndSmokes) {
    StartDuel();
    GameMgr& gm = *GameMgr::Instance();
    gm.Player->MaxHealth = gm.Player->Health = 100000;
    game::Variety barrels;
    barrels.MiddleBarrel = true;
    gm.SetVariety(barrels);
    eng::Transform& barrel = gm.ExplodingBarrels[1]->transform();
    PinOn(barrel);
    TapAt(gm.Crosshair->position());
    Engine::RunFrames(3);
    const Frame flash = Capture("explosion_flash");
    Engine::RunFrames(15);
    Capture("explosion_fireball");
    Engine::RunFrames(60);
    Capture("explosion_smoke");
    // A fireball over the barrel: far brighter than the street there was.
    const Vec3 at = gm.MainCamera->WorldToScreenPoint(barrel.position() + Vec3(0.f, 0.6f, 0.f));
    int bright = 0;
    for (int y = static_cast<int>(at.y) - 20; y < static_cast<int>(at.y) + 20; ++y)
        for (int x = static_cast<int>(at.x) - 20; x < static_cast<int>(at.x) + 20; ++x)
            bright += flash.Inside(x, y) && Luma(flash.At(x, y)) > 0.85f ? 1 : 0;
    EXPECT_GT(bright, 600) << "the blast's flash over the barrel";
}

TEST_F(EffectsTest, AHeadshotSpraysBlood) {
    StartDuel();
    GameMgr& gm = *GameMgr::Instance();
    gm.Enemy->MaxHealth = gm.Enemy->Health = 100000;
    eng::Transform* head = nullptr;
    for (const auto& part : gm.Enemy->RagdollPart)
        if (part->gameObject().name() == "Head") head = &part->transform();
    ASSERT_NE(head, nullptr);
    PinOn(*head);
    TapAt(gm.Crosshair->position());
    Engine::RunFrames(6);
    Capture("headshot");
    int red = 0;
    eng::FxWorld& fx = eng::FxWorld::Get();
    for (int i = 0; i < fx.particleCount(); ++i) red += fx.particles()[i].colour.r > 3.f * fx.particles()[i].colour.g ? 1 : 0;
    EXPECT_GT(red, 10) << "blood from the head";
}

TEST_F(EffectsTest, TheWinsCoinsFlyFromTheCountIntoTheBalance) {
    StartDuel();
    GameMgr& gm = *GameMgr::Instance();
    gm.Enemy->Health = 1;
    PinOn(*gm.Enemy->RagdollPart[0]->transform().parent());
    TapAt(gm.Crosshair->position());
    content::CoinShower* shower = eng::FindObjectOfType<content::CoinShower>();
    ASSERT_NE(shower, nullptr);
    ASSERT_TRUE(RunUntil([&] { return shower->flying(); }, 600)) << "the coins leave once the count has counted up";
    const int32_t before = shower->shownBalance();
    Engine::RunFrames(18);
    Capture("end_coins");
    ASSERT_TRUE(RunUntil([&] { return !shower->flying(); }, 300));
    EXPECT_LT(before, AccountMgr::AccountData.Currency) << "the balance starts short of the win's coins";
    EXPECT_EQ(shower->shownBalance(), AccountMgr::AccountData.Currency) << "and ends on the balance";
    Engine::RunFrames(30);
    Capture("end_coins_landed");
}

// The drawn arm never covers the magazine row or the reload button during a duel, and is not
// drawn over the menu's upgrade cards; the gun is drawn whole, none of it cut by the screen's
// edge. On phones of every common shape, a tablet and landscape.
TEST_F(EffectsTest, TheDrawnArmKeepsClearOfTheInterfaceAtEveryScreenShape) {
    const int sizes[][2] = {{540, 960}, {1080, 2400}, {1536, 2048}, {960, 540}, {390, 844}, {360, 640}, {412, 915}, {768, 1024}};
    // The places are worked out from the meshes and the interface, drawn or not: the frames are
    // not drawn, which keeps eight shapes quick.
    eng::Engine::RemoveSystem(&view.renderer());
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size[0]) + "x" + std::to_string(size[1]));
        eng::Screen::SetSize(size[0], size[1]);
        SaveAccount(2, 1000);
        LoadLevel();
        Engine::RunFrames(40);
        content::ViewModelRig* rig = eng::FindObjectOfType<content::ViewModelRig>();
        ASSERT_NE(rig, nullptr);
        eng::Camera* vm = rig->gameObject().GetComponent<eng::Camera>();
        EXPECT_FALSE(vm->enabled()) << "no arm over the menu and its upgrade cards";
        TapToStart();
        GameMgr& gm = *GameMgr::Instance();
        gm.Player->MaxHealth = gm.Player->Health = 100000;
        gm.Enemy->MaxHealth = gm.Enemy->Health = 100000;
        EXPECT_TRUE(vm->enabled());
        eng::Transform* plate = UIMgr::Instance()->GameCanvas->transform().Find("Back");
        ASSERT_NE(plate, nullptr);
        auto check = [&](const char* when) {
            const eng::Rect keep[] = {RectOf(plate->gameObject()), RectOf(gm.ReloadButton->gameObject())};
            const auto parts = rig->DrawnParts();
            ASSERT_FALSE(parts.empty()) << when << ": the arm is drawn";
            const eng::Rect screen{0.f, 0.f, static_cast<float>(size[0]), static_cast<float>(size[1])};
            const auto gun = rig->DrawnGun();
            ASSERT_EQ(gun.size(), 2u) << when << ": the gun's frame and grip";
            for (const eng::Rect& g : gun)
                EXPECT_TRUE(g.width > 0.f && g.Inside(screen)) << when << ": gun part " << g.x << "," << g.y << " " << g.width
                                                               << "x" << g.height << " cut by the screen's edge";
            for (const eng::Rect& k : keep) {
                if (k.width <= 0.f) continue;
                for (const eng::Rect& p : parts) {
                    const bool overlap = p.x < k.xMax() && k.x < p.xMax() && p.y < k.yMax() && k.y < p.yMax();
                    EXPECT_FALSE(overlap) << when << ": part " << p.x << "," << p.y << " " << p.width << "x" << p.height
                                          << " over " << k.x << "," << k.y << " " << k.width << "x" << k.height;
                }
            }
        };
        Engine::RunFrames(30);
        check("aiming");
        for (int shot = 0; shot < 6; ++shot) {
            TapAt(gm.Crosshair->position());
            Engine::RunFrames(4);
            check("rapid fire");
        }
        Engine::RunFrames(30);
        check("reload button up");
    }
    eng::Engine::AddSystem(&view.renderer());
    eng::Screen::SetSize(540, 960);
}

// ---- Without a window ----

struct DamageNumbersTest : ContentTest {
    // The width of a label's text on one line as the renderer lays it out: the font's glyphs at
    // the pixel size the label is drawn at.
    static float LineWidth(const eng::Text& label) {
        static eng::FontAtlas font;
        if (!font.built()) {
            EXPECT_TRUE(font.Build());
        }
        const float size = static_cast<float>(label.fontSize) * std::fabs(label.transform().lossyScale().y);
        const int pixels = std::max(1, static_cast<int>(std::lround(size)));
        float width = 0.f;
        for (const char c : label.PlainText())
            width += font.SizedGlyph(static_cast<uint32_t>(static_cast<unsigned char>(c)), label.bold, pixels).advance * size /
                     static_cast<float>(pixels);
        return width;
    }
    void StartDuel() {
        SaveAccount(2);
        LoadLevel();
        Engine::RunFrames(40);
        TapToStart();
        GameMgr& gm = *GameMgr::Instance();
        gm.Enemy->MaxHealth = gm.Enemy->Health = 10000000;
    }
};

// A 5-digit hit (and a 7-digit one) prints its number on one line, on every common shape.
TEST_F(DamageNumbersTest, LargeNumbersStayOnOneLineAtEveryScreenSize) {
    const int sizes[][2] = {{540, 960}, {390, 844}, {360, 640}, {412, 915}, {1080, 2400}, {1536, 2048}, {960, 540}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size[0]) + "x" + std::to_string(size[1]));
        eng::Screen::SetSize(size[0], size[1]);
        StartDuel();
        GameMgr& gm = *GameMgr::Instance();
        PinOn(*gm.Enemy->RagdollPart[0]->transform().parent());
        for (const int32_t damage : {12345, 9876543}) {
            gm.Player->Damage = damage;
            TapAt(gm.Crosshair->position());
            eng::GameObject* number = nullptr;
            for (const auto& copy : ObjectPooler::Instance()->poolDictionary.at(Tag(PoolTag::DamageText))) {
                const eng::Text* label = copy->activeSelf() ? copy->GetComponent<eng::Text>() : nullptr;
                if (label != nullptr && label->text == "-" + std::to_string(damage)) number = copy.get();
            }
            ASSERT_NE(number, nullptr) << damage;
            const eng::Rect r = RectOf(*number);
            EXPECT_LE(LineWidth(*number->GetComponent<eng::Text>()), r.width) << damage << " fits its line";
        }
    }
    eng::Screen::SetSize(540, 960);
}

// Three headshots in a burst and a disarm among them: the repeats count up on the one pop-up
// ("HEADSHOT! x3"), the others stack above one another, none over another while they show,
// each on one line, on a phone and on a tablet.
TEST_F(DamageNumbersTest, PopUpsOfABurstCountUpAndStackWithoutOverlap) {
    for (const auto& size : {std::pair{540, 960}, std::pair{1536, 2048}}) {
        SCOPED_TRACE(std::to_string(size.first) + "x" + std::to_string(size.second));
        eng::Screen::SetSize(size.first, size.second);
        StartDuel();
        GameMgr& gm = *GameMgr::Instance();
        eng::Transform* head = nullptr;
        for (const auto& part : gm.Enemy->RagdollPart)
            if (part->gameObject().name() == "Head") head = &part->transform();
        ASSERT_NE(head, nullptr);
        PinOn(*head);
        UIMgr& ui = *UIMgr::Instance();
        TapAt(gm.Crosshair->position());
        Engine::RunFrames(3);
        ui.ShowDisarmed();
        Engine::RunFrames(3);
        TapAt(gm.Crosshair->position());
        Engine::RunFrames(3);
        TapAt(gm.Crosshair->position());
        std::vector<std::string> texts;
        for (eng::GameObject* p : ui.ShownPopUps()) texts.push_back(p->GetComponent<eng::Text>()->text);
        EXPECT_EQ(texts, (std::vector<std::string>{"HEADSHOT!", "DISARMED!", "HEADSHOT! x2"}));
        for (int frame = 0; frame < 80; ++frame) {
            const auto shown = ui.ShownPopUps();
            for (std::size_t i = 0; i < shown.size(); ++i) {
                const eng::Text& label = *shown[i]->GetComponent<eng::Text>();
                const eng::Rect a = RectOf(*shown[i]);
                ASSERT_GT(a.height, 0.f);
                EXPECT_LE(LineWidth(label), a.width) << label.text << " on one line";
                for (std::size_t j = i + 1; j < shown.size(); ++j) {
                    const eng::Rect b = RectOf(*shown[j]);
                    EXPECT_FALSE(a.Overlaps(b))
                        << "frame " << frame << ": " << label.text << " and " << shown[j]->GetComponent<eng::Text>()->text;
                }
            }
            Engine::Step();
        }
    }
    eng::Screen::SetSize(540, 960);
}

TEST_F(DamageNumbersTest, TwoHitsCloseTogetherStackTheirNumbersWithoutOverlap) {
    SaveAccount(2);
    LoadLevel();
    Engine::RunFrames(40);
    TapToStart();
    GameMgr& gm = *GameMgr::Instance();
    gm.Enemy->MaxHealth = gm.Enemy->Health = 100000;
    PinOn(*gm.Enemy->RagdollPart[0]->transform().parent());
    TapAt(gm.Crosshair->position());
    TapAt(gm.Crosshair->position());
    std::vector<eng::GameObject*> numbers;
    for (const auto& copy : ObjectPooler::Instance()->poolDictionary.at(Tag(PoolTag::DamageText)))
        if (copy->activeSelf()) numbers.push_back(copy.get());
    ASSERT_EQ(numbers.size(), 2u);
    // Over their whole rise, up to the fade.
    for (int frame = 0; frame < 30 && numbers[0]->activeSelf() && numbers[1]->activeSelf(); ++frame) {
        const eng::Rect a = RectOf(*numbers[0]), b = RectOf(*numbers[1]);
        ASSERT_GT(a.height, 0.f);
        const bool overlap = a.x < b.xMax() && b.x < a.xMax() && a.y < b.yMax() && b.y < a.yMax();
        EXPECT_FALSE(overlap) << "frame " << frame << ": " << a.y << ".." << a.yMax() << " and " << b.y << ".." << b.yMax();
        Engine::Step();
    }
}

TEST_F(DamageNumbersTest, NoEffectsAreMadeWithoutARenderer) {
    SaveAccount(2);
    LoadLevel();
    Engine::RunFrames(40);
    TapToStart();
    GameMgr& gm = *GameMgr::Instance();
    PinOn(*gm.Enemy->RagdollPart[0]->transform().parent());
    TapAt(gm.Crosshair->position());
    Engine::RunFrames(10);
    const eng::FxWorld& fx = eng::FxWorld::Get();
    EXPECT_EQ(fx.particleCount() + fx.tracerCount() + fx.lightCount(), 0);
}

}  // namespace
