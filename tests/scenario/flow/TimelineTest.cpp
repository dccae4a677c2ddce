// The waits of a level on the real level scene, frame by frame: a recorder notes the moment each
// thing happens (the menu's tap, the draw, slow motion, the first allowed shot, the end of the
// duel, the end screen's steps, the loader), and each test compares the gaps with a table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "content/ContentFixture.h"
#include "duel/Crosshair.h"
#include "duel/GameState.h"
#include "fighters/CameraShake.h"
#include "fighters/PPSEffects.h"
#include "fighters/Player.h"
#include "fighters/PlayerController.h"
#include "flow/StateMachine.h"
#include "platform/anim/Animator.h"
#include "platform/camera/Camera.h"
#include "platform/object/GameObject.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Volume.h"
#include "platform/scene/SceneManager.h"
#include "platform/time/Time.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "pool/ObjectPooler.h"
#include "progression/BonusLevelMgr.h"
#include "rewards/EndView.h"
#include "support/LevelDriver.h"
#include "ui/LevelLoader.h"
#include "ui/RateMgr.h"
#include "ui/SettingsUI.h"
#include "ui/UIMgr.h"
#include "world/GameMgr.h"

namespace {

using namespace game;
using namespace level_test;
using eng::Engine;
using eng::Vec3;

constexpr double kFrame = 1.0 / 60.0;

// Looked up without creating anything: between two scenes a manager may be missing.
template <class T>
T* Find() {
    return eng::FindObjectOfType<T>();
}

// Notes, at the end of every frame, each moment a watched condition turns true (unscaled
// seconds), and runs an optional per-frame probe. It lives outside the level scene, so it
// watches across reloads.
struct Recorder : eng::Component {
    struct Watch {
        std::function<bool()> holds;
        std::vector<double> rises;
        bool was = false;
    };
    std::map<std::string, Watch> watches;
    std::function<void()> probe;

    void LateUpdate() override {
        for (auto& [name, w] : watches) {
            const bool now = w.holds();
            if (now && !w.was) w.rises.push_back(eng::Time::unscaledTime);
            w.was = now;
        }
        if (probe) probe();
    }
    void On(const std::string& name, std::function<bool()> holds) { watches[name].holds = std::move(holds); }
    // When `name` first held; NaN if it never did.
    double At(const std::string& name) const {
        const auto& r = watches.at(name).rises;
        return r.empty() ? std::nan("") : r.front();
    }
};

// The end screen is up and its button shows (the button is active in the scene until then).
bool NextButtonShown() {
    UIMgr* ui = Find<UIMgr>();
    return ui != nullptr && ui->EndCanvas->ScreenCanvas()->enabled() && ui->EndCanvas->NextButton->gameObject().activeSelf();
}

struct Gap {
    const char* from;
    const char* to;
    double seconds;  // of real time
};

struct TimelineTest : ContentTest {
    Recorder* rec = nullptr;

    void SetUp() override {
        ContentTest::SetUp();
        eng::GameObject& go = eng::SceneManager::PersistentScene().CreateGameObject("Recorder");
        rec = &go.AddComponent<Recorder>();
    }

    void ExpectGaps(const std::vector<Gap>& gaps) {
        for (const Gap& g : gaps) {
            const double from = rec->At(g.from), to = rec->At(g.to);
            ASSERT_FALSE(std::isnan(from)) << g.from << " never happened";
            ASSERT_FALSE(std::isnan(to)) << g.to << " never happened";
            // A wait ends in the first frame at or past its length: up to one frame late.
            EXPECT_GE(to - from, g.seconds - 1e-4) << g.from << " -> " << g.to;
            EXPECT_LE(to - from, g.seconds + kFrame + 1e-4) << g.from << " -> " << g.to;
        }
    }

    // Loads the level at account level `level`, watches from the menu on, and taps to start.
    void Start(int level) {
        SaveAccount(level);
        LoadLevel();
        rec->On("duel asked", [] {
            StateMachine* m = Find<StateMachine>();
            return m != nullptr && m->CurrentState == m->MenuState.get() && m->InTransition;
        });
        rec->On("settings button hidden", [] {
            SettingsUI* s = Find<SettingsUI>();
            return s != nullptr && !s->SettingsButton->gameObject().activeSelf();
        });
        rec->On("game canvas on", [] {
            UIMgr* ui = Find<UIMgr>();
            return ui != nullptr && ui->GameCanvas->enabled();
        });
        rec->On("draw", [] {
            GameMgr* gm = Find<GameMgr>();
            return gm != nullptr && gm->Player->Animator->currentStateName() == "Draw";
        });
        rec->On("slow motion", [] {
            StateMachine* m = Find<StateMachine>();
            return m != nullptr && m->GameState->InSlowMo;
        });
        rec->On("shots allowed", [] {
            StateMachine* m = Find<StateMachine>();
            return m != nullptr && m->GameState->AllowShoot;
        });
        rec->On("end screen on", [] {
            UIMgr* ui = Find<UIMgr>();
            return ui != nullptr && ui->EndCanvas->ScreenCanvas()->enabled();
        });
        rec->On("game canvas off again", [this] {
            UIMgr* ui = Find<UIMgr>();
            return ui != nullptr && !std::isnan(rec->At("game canvas on")) && !ui->GameCanvas->enabled();
        });
        rec->On("body fading in", [] {
            UIMgr* ui = Find<UIMgr>();
            return ui != nullptr && ui->EndCanvas->ScreenCanvas()->enabled() && ui->EndCanvas->Container->alpha > 0.f;
        });
        // The pay counts up as the body appears: no "+0" standing there first.
        rec->On("pay counting", [] {
            UIMgr* ui = Find<UIMgr>();
            return ui != nullptr && ui->EndCanvas->ScreenCanvas()->enabled() && ui->EndCanvas->CurrencyText->text != "+0";
        });
        rec->On("next button", [] { return NextButtonShown(); });
        rec->On("rating asked", [] {
            RateMgr* r = Find<RateMgr>();
            return r != nullptr && r->Panel->activeSelf();
        });
        rec->On("cover on", [] {
            LevelLoader* l = Find<LevelLoader>();
            return l != nullptr && l->IsLoading() && l->LoadingCanvas->enabled();
        });
        TapToStart();
    }
};

TEST_F(TimelineTest, AWonDuelFromTheTapToTheNextScene) {
    Start(2);
    GameMgr& gm = *GameMgr::Instance();
    rec->On("enemy dead", [] {
        GameMgr* g = Find<GameMgr>();
        return g != nullptr && g->Enemy->IsDead();
    });
    eng::Transform* head = FindDeep(gm.Enemy->transform(), "Head");
    ASSERT_NE(head, nullptr);
    PinOn(*head);
    for (int shot = 0; shot < 60 && !gm.Enemy->IsDead(); ++shot) {
        if (Machine().GameState->ShotsFired > 5) Reload();
        TapAt(gm.Crosshair->position());
        Engine::RunFrames(2);
    }
    ASSERT_TRUE(gm.Enemy->IsDead());
    ASSERT_TRUE(RunUntil(NextButtonShown, 600));

    // The glow behind the title turns a quarter per second while the screen is up.
    eng::Transform& glow = UIMgr::Instance()->EndCanvas->Glow->transform();
    const eng::Quat before = glow.localRotation();
    Engine::RunFrames(60);
    const float turned = glm::degrees(2.f * std::acos(std::min(1.f, std::abs(glm::dot(before, glow.localRotation())))));
    EXPECT_NEAR(turned, 90.f, 0.5f);

    eng::Ref<GameMgr> old(&gm);
    rec->On("new scene", [old] { return old == nullptr && Find<GameMgr>() != nullptr; });
    Press(*UIMgr::Instance()->EndCanvas->NextButton);
    ASSERT_TRUE(RunUntil([old] { return old == nullptr; }, 120));
    Engine::RunFrames(2);

    ExpectGaps({
        {"duel asked", "settings button hidden", 0.0},
        {"duel asked", "game canvas on", 0.15},         // the menu fades out
        {"game canvas on", "draw", 0.15},               // the duel's canvas fades in
        {"draw", "slow motion", 0.4},                   // the preparation
        {"slow motion", "shots allowed", 0.06},         // 0.015 s of game time at a quarter speed
        {"enemy dead", "game canvas off again", 1.15},  // the duel's exit
        {"enemy dead", "end screen on", 1.15},
        {"end screen on", "body fading in", 1.35},
        {"end screen on", "pay counting", 1.35},
        {"end screen on", "next button", 3.35},
        {"cover on", "new scene", 0.25},  // the loader covers the screen first
    });
    EXPECT_TRUE(rec->watches.at("rating asked").rises.empty()) << "only the second win asks";
}

TEST_F(TimelineTest, ALostSecondDuelShowsTheButtonSoonerAndAsksForNoRating) {
    Start(2);
    // The fatal hit lands between two frames; its moment is the frame before.
    Player& player = *GameMgr::Instance()->Player;
    player.TakeDamage(player.Health + 100, Target::Body);
    rec->On("player dead", [] { return false; });
    rec->watches["player dead"].rises.push_back(eng::Time::unscaledTime);
    ASSERT_TRUE(RunUntil(NextButtonShown, 600));
    Engine::RunFrames(240);
    EXPECT_EQ(UIMgr::Instance()->EndCanvas->ResultsText->text, "YOU LOST!");
    ExpectGaps({
        {"player dead", "game canvas off again", 1.15},
        {"end screen on", "body fading in", 1.35},
        {"end screen on", "pay counting", 1.35},
        {"end screen on", "next button", 2.35},
    });
    EXPECT_TRUE(rec->watches.at("rating asked").rises.empty()) << "a loss at the second duel asks for no rating";
}

// The enemy's fire at the real fighter, whose body parts a shot can pass: each shot's wait and
// aim point, which shots hurt, and what a hurt player sees (the red flash and the shake).
TEST_F(TimelineTest, TheEnemysShotsWaitAndScatterAsDrawnAndSomeMissTheFighter) {
    Start(1);
    GameMgr& gm = *GameMgr::Instance();
    // Enough health to see many shots.
    gm.Player->MaxHealth = gm.Player->Health = 1'000'000;
    const eng::Color red = gm.PPSEffects->RedColor;

    struct Shot {
        double scaledAt;
        Vec3 offset;  // of the aim point from the player's position
    };
    std::vector<Shot> shots;
    int hits = 0, hitsWithFlash = 0, hitsWithShake = 0;
    double scaled = 0.0;
    eng::GameObject* lastBullet = ObjectPooler::Instance()->poolDictionary.at("EnemyBullet").back().get();
    int lastHealth = gm.Player->Health;
    rec->probe = [&] {
        scaled += eng::Time::deltaTime;
        GameMgr* g = Find<GameMgr>();
        eng::GameObject* back = ObjectPooler::Instance()->poolDictionary.at("EnemyBullet").back().get();
        if (back != lastBullet) {
            lastBullet = back;
            // Launched this frame: still at the muzzle, flying at 20 x (aim - muzzle).
            const Vec3 aim = back->transform().position() + back->GetComponent<eng::Rigidbody>()->velocity() / 20.f;
            shots.push_back({scaled, aim - g->Player->transform().position()});
        }
        if (g->Player->Health < lastHealth) {
            ++hits;
            const eng::Color filter = g->PPSEffects->ColorAdjust->colorFilter;
            hitsWithFlash += std::abs(filter.g - red.g) < 0.05f && std::abs(filter.b - red.b) < 0.05f ? 1 : 0;
            hitsWithShake += g->MainCamera->gameObject().GetComponent<CameraShake>()->shaketrue ? 1 : 0;
        }
        lastHealth = g->Player->Health;
    };
    ASSERT_TRUE(Machine().GameState->InSlowMo);
    ASSERT_TRUE(RunUntil([&] { return shots.size() >= 60; }, 20000));
    rec->probe = nullptr;

    float minWait = 10.f, maxWait = 0.f;
    double previous = 0.0;
    for (size_t i = 0; i < shots.size(); ++i) {
        const Shot& s = shots[i];
        if (i > 0) {  // the first wait began a few frames before the recorder's clock
            const float wait = static_cast<float>(s.scaledAt - previous);
            minWait = std::min(minWait, wait);
            maxWait = std::max(maxWait, wait);
        }
        previous = s.scaledAt;
        EXPECT_GE(s.offset.y, 0.5f - 1e-3f) << "shot " << i;
        EXPECT_LE(s.offset.y, 1.5f + 1e-3f) << "shot " << i;
        EXPECT_GE(s.offset.x, -0.25f - 1e-3f) << "shot " << i;
        EXPECT_LE(s.offset.x, 0.5f + 1e-3f) << "shot " << i;
        EXPECT_NEAR(s.offset.z, 0.f, 1e-3f) << "shot " << i << ": the depth is the player's";
    }
    // A wait is drawn from 0.1 to 1 s of game time and ends within a frame (a quarter frame of
    // game time in slow motion) after it is due.
    EXPECT_GE(minWait, 0.1f - 1e-4f);
    EXPECT_LE(maxWait, 1.f + 0.25f / 60.f + 1e-4f);
    EXPECT_LT(minWait, 0.2f) << "sixty waits cover the range";
    EXPECT_GT(maxWait, 0.9f);
    auto spread = [&](auto get) {
        float lo = 1e9f, hi = -1e9f;
        for (const Shot& s : shots) {
            lo = std::min(lo, get(s.offset));
            hi = std::max(hi, get(s.offset));
        }
        return std::pair{lo, hi};
    };
    const auto [upLo, upHi] = spread([](Vec3 o) { return o.y; });
    const auto [sideLo, sideHi] = spread([](Vec3 o) { return o.x; });
    EXPECT_LT(upLo, 0.6f);
    EXPECT_GT(upHi, 1.4f);
    EXPECT_LT(sideLo, -0.15f);
    EXPECT_GT(sideHi, 0.4f);
    // Some shots meet the fighter and some pass him.
    EXPECT_GT(hits, 0);
    EXPECT_LT(hits, static_cast<int>(shots.size()));
    EXPECT_EQ(hitsWithFlash, hits) << "every hit flashes red";
    EXPECT_EQ(hitsWithShake, hits) << "every hit shakes the camera";
}

// A bonus level on the real scene: its canvas, a pop-up per bottle with the bottle's pay, and one
// reload icon greyed per reload, in order.
TEST_F(TimelineTest, ABonusLevelShowsItsViewPaysEachBottleAloudAndGreysOneIconPerReload) {
    Start(4);
    BonusLevelMgr& bonus = *BonusLevelMgr::Instance();
    ASSERT_TRUE(BonusLevelMgr::BonusLevel);
    EXPECT_TRUE(bonus.BonusView->enabled());
    EXPECT_TRUE(bonus.BonusLevelText->activeSelf());

    eng::Transform* bottle = bonus.BonusLevelContainer->transform().Find("Bottle0");
    ASSERT_NE(bottle, nullptr);
    PinOn(*bottle);
    TapAt(GameMgr::Instance()->Crosshair->position());
    auto popups = [] {
        std::vector<std::string> shown;
        for (const auto& copy : ObjectPooler::Instance()->poolDictionary.at("BottleBreakText")) {
            if (copy->activeSelf()) shown.push_back(copy->transform().GetChild(1)->gameObject().GetComponent<eng::Text>()->text);
        }
        return shown;
    };
    ASSERT_TRUE(RunUntil([&] { return !popups().empty(); }, 120)) << "the bottle broke";
    EXPECT_EQ(popups(), std::vector<std::string>{"+125"}) << "a quarter of a won duel's pay at account level 4";

    // The icons as used (true) or not, after each reload.
    auto used = [&] {
        std::vector<bool> v;
        for (eng::Transform* icon : bonus.ReloadContainer->children())
            v.push_back(icon->gameObject().GetComponent<eng::Image>()->sprite == bonus.ReloadInactive);
        return v;
    };
    EXPECT_EQ(used(), (std::vector<bool>{false, false, false}));
    const std::vector<std::vector<bool>> after = {{true, false, false}, {true, true, false}, {true, true, true}};
    for (const auto& want : after) {
        while (Machine().GameState->ShotsFired < 6) TapAt(GameMgr::Instance()->Crosshair->position());
        Reload();
        EXPECT_EQ(used(), want) << "after reload " << bonus.Reloaded;
    }
}

}  // namespace
