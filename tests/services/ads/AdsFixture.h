#pragma once
// A start-up scene holding the services that outlive levels (SdkMgr, AdMgr, MaxABConfig), the
// scripted ad network, the fake social service, and a data directory of its own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "account/AccountMgr.h"
#include "platform/engine/Engine.h"
#include "platform/scene/SceneManager.h"
#include "platform/sdk/Ads.h"
#include "platform/sdk/AdsFake.h"
#include "platform/sdk/Fakes.h"
#include "platform/sdk/Services.h"
#include "platform/storage/DataDir.h"
#include "platform/storage/Settings.h"
#include "services/AdMgr.h"
#include "services/MaxABConfig.h"
#include "services/SdkMgr.h"

namespace adtest {

using eng::sdk::AdFormat;

inline const std::string kInter(game::AdMgr::InterstitialAdUnitId);
inline const std::string kRewarded(game::AdMgr::RewardedAdUnitId);
inline const std::string kBanner(game::AdMgr::BannerAdUnitId);

inline void BuildServices(eng::Scene& s) {
    s.CreateGameObject("Sdk").AddComponent<game::SdkMgr>();
    auto& ads = s.CreateGameObject("Ads");
    ads.AddComponent<game::AdMgr>();
    ads.AddComponent<game::MaxABConfig>();
}

struct AdsFixture : ::testing::Test {
    std::filesystem::path dir;
    eng::sdk::FakeAdNetwork* ads = nullptr;
    eng::sdk::FakeServices services;

    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "duel-ads-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        eng::DataDir::SetPath(dir.string());
        NewRun();
    }

    void TearDown() override {
        eng::Engine::Reset();
        eng::sdk::Ads::Reset();
        eng::sdk::Services::Reset();
        eng::Settings::Reload();
        eng::DataDir::SetPath("");
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // A fresh start of the application on the same device (the data directory stays).
    void NewRun() {
        eng::Engine::Reset();
        game::AdMgr::ResetForTests();
        game::MaxABConfig::ResetForTests();
        game::MaxABConfig::debugLogString.clear();
        eng::Settings::Reload();
        ads = &eng::sdk::Ads::Install<eng::sdk::FakeAdNetwork>();
        services = eng::sdk::FakeServices::Install();
        game::AccountMgr::AccountData = game::AccountData{};
        eng::SceneManager::RegisterScene("Boot", BuildServices);
    }

    // The start-up scene, its first frame (AdMgr asks the network to start), nothing more.
    void Boot() {
        eng::SceneManager::LoadScene("Boot");
        eng::Engine::Step();
    }

    // Boot, and the network reports that it has started.
    void BootAndStart() {
        Boot();
        ads->CompleteInitialization();
        eng::Engine::Step();
    }

    static game::AdMgr& Mgr() { return *game::AdMgr::Instance(); }

    // Scaled seconds in whole-second frames (nothing here depends on the frame length).
    static void Seconds(int s) { eng::Engine::RunFrames(s, 1.f); }

    // The network has an interstitial ready and says so.
    void InterstitialReady() {
        ads->CompleteLoad(AdFormat::Interstitial, kInter);
        eng::Engine::Step();
    }

    const eng::sdk::FakeSocial::Event* LastEvent() const {
        return services.social->events.empty() ? nullptr : &services.social->events.back();
    }
};

}  // namespace adtest
