#pragma once
// The level scene in a hidden window at each of the four screen shapes the layouts are held to,
// with the banner up as the ad manager puts it: the fixture the screens' tests share.
#include <gtest/gtest.h>

#include "support/LevelDriver.h"
#include "support/Windowed.h"

#include <filesystem>
#include <string>
#include <vector>

#include "content/ContentFixture.h"
#include "content/GameView.h"
#include "platform/engine/Engine.h"
#include "platform/screen/Screen.h"
#include "platform/sdk/Ads.h"

namespace screens_test {

struct ScreenSize {
    int w, h;
};
inline std::string Name(const ScreenSize& s) { return std::to_string(s.w) + "x" + std::to_string(s.h); }

// A phone, a tall phone, a tablet and a landscape window.
inline const std::vector<ScreenSize> kSizes = {{540, 960}, {1080, 2400}, {1536, 2048}, {960, 540}};
inline std::string SizeName(const ::testing::TestParamInfo<ScreenSize>& i) { return "W" + Name(i.param); }

struct SizedLevelTest : ContentTest, ::testing::WithParamInterface<ScreenSize> {
    content::GameView view;
    std::filesystem::path shots;

    void SetUp() override {
        if (!windowed::HaveDisplay()) GTEST_SKIP() << "no display (run under xvfb-run -a)";
        ContentTest::SetUp();
        windowed::OpenHiddenWindow(view);
        if (HasFatalFailure()) return;
        // Frames are drawn only for the pictures: the checks read rectangles.
        eng::Engine::RemoveSystem(&view.renderer());
        eng::Screen::SetSize(GetParam().w, GetParam().h);
        shots = windowed::ScreenshotDir();
    }
    void TearDown() override {
        if (!view.open()) return;
        ContentTest::TearDown();
        view.Close();
        eng::sdk::Ads::Reset();
        eng::Screen::SetSize(540, 960);
    }

    // Loads the level with the banner up at the bottom, as the ad manager puts it.
    void Load() {
        level_test::LoadLevel();
        eng::sdk::AdMediationService& ads = eng::sdk::Ads::Service();
        ads.CreateBanner("banner", eng::sdk::BannerPosition::BottomCenter);
        ads.ShowBanner("banner");
        eng::Engine::RunFrames(2);  // the strip is taken, and the layout follows
        ASSERT_GT(eng::Screen::reserved.bottom, 0.f) << "the banner is up";
    }
};

}  // namespace screens_test
