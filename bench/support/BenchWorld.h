#pragma once
// The level scene for benchmarks: a fresh engine, fake services, no sound device and a
// temporary data directory, torn down again by the destructor.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "account/AccountMgr.h"
#include "content/Scenes.h"
#include "duel/GameState.h"
#include "flow/StateMachine.h"
#include "platform/audio/AudioOutput.h"
#include "platform/engine/Engine.h"
#include "platform/input/Input.h"
#include "platform/random/Random.h"
#include "platform/scene/SceneManager.h"
#include "platform/sdk/Ads.h"
#include "platform/sdk/Fakes.h"
#include "platform/sdk/Services.h"
#include "platform/storage/DataDir.h"
#include "progression/BonusLevelMgr.h"
#include "progression/LevelMgr.h"
#include "ui/TutorialMgr.h"

namespace bench {

// Outside services that keep nothing: the test fakes record every call, which a long run
// would see as the game's own allocations.
class QuietSocial : public eng::sdk::SocialService {
public:
    void Init(std::function<void()> onInitComplete, std::function<void(bool)>) override {
        initialized_ = true;
        if (onInitComplete) onInitComplete();
    }
    bool IsInitialized() const override { return initialized_; }
    void ActivateApp() override {}
    void LogAppEvent(std::string_view, std::optional<float>, const std::optional<eng::sdk::EventParameters>&) override {
        ++events;
    }
    uint64_t events = 0;

private:
    bool initialized_ = false;
};
class QuietHaptics : public eng::sdk::HapticsService {
public:
    void Pulse(eng::sdk::HapticKind) override { ++pulses; }
    void Vibrate() override {}
    uint64_t pulses = 0;
};

struct BenchWorld {
    std::filesystem::path dir;
    QuietSocial* social = nullptr;

    explicit BenchWorld(const std::string& tag) {
        eng::Engine::Reset();
        static int n = 0;
        dir = std::filesystem::temp_directory_path() /
              ("duel-bench-" + tag + "-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        eng::DataDir::SetPath(dir.string());
        auto quietSocial = std::make_unique<QuietSocial>();
        social = quietSocial.get();
        eng::sdk::Services::SetSocial(std::move(quietSocial));
        eng::sdk::Services::SetAttribution(std::make_unique<eng::sdk::FakeAttribution>());
        eng::sdk::Services::SetHaptics(std::make_unique<QuietHaptics>());
        eng::Audio::SetOutput(nullptr);
        eng::Random::InitState(7);
        content::SetLevelsFile("");
        content::RegisterScenes();
        game::GameState::Win = false;
        game::BonusLevelMgr::BonusLevel = false;
        game::TutorialMgr::TutorialActive = false;
        game::LevelMgr::BarrelBonusChance = 0.f;
    }
    ~BenchWorld() {
        // No Quit(): the managers would refuse to come back for the next world in this process.
        eng::Engine::Reset();
        eng::sdk::Ads::Reset();
        eng::sdk::Services::Reset();
        eng::DataDir::SetPath("");
        content::SetLevelsFile("");
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    BenchWorld(const BenchWorld&) = delete;
    BenchWorld& operator=(const BenchWorld&) = delete;

    // Writes a fresh account at `level` to the save, as the scene will read it (`rewardLevel`:
    // the level whose win opens the next skin's offer, 0 for the game's own choice).
    static void SaveAccount(int level, int rewardLevel = 0) {
        game::AccountMgr::AccountData = game::AccountData{};
        game::AccountMgr::AccountData.Upgrades[game::UpgradeType::Health] = 0;
        game::AccountMgr::AccountData.Upgrades[game::UpgradeType::Damage] = 0;
        game::AccountMgr::AccountData.Level = level;
        game::AccountMgr::AccountData.RewardLevel = rewardLevel;
        game::AccountMgr::AccountData.Sound = true;
        game::AccountMgr::Save();
    }

    // Loads the level scene, waits for the menu's cover to fade, taps on open street and waits
    // until the gun may fire (the tap at `tap`, screen pixels). Returns the duel, or null when it
    // did not begin.
    static game::GameState* StartDuel(float tapX = 270.f, float tapY = 650.f) {
        eng::SceneManager::LoadScene(content::kLevelScene);
        eng::Engine::RunFrames(300);
        game::StateMachine* machine = game::StateMachine::Instance();
        if (machine == nullptr || machine->CurrentState != machine->MenuState.get()) return nullptr;
        eng::Input::ScriptTap(tapX, tapY);
        eng::Engine::RunFrames(30);
        if (machine->CurrentState != machine->GameState.get()) return nullptr;
        game::GameState& duel = *machine->GameState;
        for (int i = 0; i < 600 && !duel.AllowShoot; ++i) eng::Engine::Step();
        return duel.AllowShoot ? &duel : nullptr;
    }
};

}  // namespace bench
