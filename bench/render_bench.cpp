// The windowed game's frame at 540 x 960: a running duel stepped and drawn into a real window
// (logic, physics, the 3D scene, post-processing, the interface), frames per second from the
// median frame; and the same with the skin offer open over it, which adds the reward camera's
// picture of the turning fighter. Needs a display; on this machine under Mesa's software
// renderer:
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" build-bench/bench/render_bench
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/log/Log.h"
#include "platform/render/Renderer.h"
#include "platform/sdk/Ads.h"
#include "platform/sdk/AdsView.h"
#include "platform/window/Window.h"
#include "progression/end/RewardMgr.h"
#include "support/BenchWorld.h"
#include "support/DuelDriver.h"

namespace {

double g_fps = -1.0;
double g_offerFps = -1.0;
bool g_noDisplay = false;

void WindowedFrame(benchmark::State& state, bool offer, double& fps) {
    if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
        g_noDisplay = true;
        state.SkipWithError("no display: run under xvfb-run -a");
        return;
    }
    eng::WindowOptions options;
    options.width = 540;
    options.height = 960;
    options.vsync = false;  // measure the work, not the display's pace
    options.resizable = false;
    if (!eng::Window::Open(options)) {
        g_noDisplay = true;
        state.SkipWithError("no window with a GL 3.3 context could be opened");
        return;
    }
    {
        bench::BenchWorld world("render");
        eng::sdk::Ads::Service();  // made before the frame loop, not inside a render
        eng::Renderer renderer;
        if (!renderer.Initialize()) {
            state.SkipWithError("the renderer did not start");
        } else {
            renderer.SetOverlay(eng::sdk::DrawLiveAds);
            eng::Engine::AddSystem(&renderer);
            bench::BenchWorld::SaveAccount(0);
            game::GameState* duel = bench::BenchWorld::StartDuel();
            if (duel == nullptr) {
                state.SkipWithError("the duel did not begin");
            } else {
                bench::DuelDriver driver(*duel);
                for (int i = 0; i < 120 && driver.Plan(); ++i) {
                    eng::Window::PumpEvents();
                    eng::Engine::Step();
                }
                if (offer) {
                    if (game::RewardMgr* rewards = game::RewardMgr::Instance()) rewards->ShowRewardView();
                    eng::Engine::Step();
                    if (renderer.stats().targetPictures != 1) state.SkipWithError("the offer's picture is not drawn");
                }
                std::vector<double> samples;
                for (auto _ : state) {
                    driver.Plan();
                    const auto t0 = std::chrono::steady_clock::now();
                    eng::Window::PumpEvents();
                    eng::Engine::Step();
                    const auto t1 = std::chrono::steady_clock::now();
                    samples.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
                }
                std::sort(samples.begin(), samples.end());
                if (!samples.empty()) {
                    const double median = samples[samples.size() / 2];
                    fps = median > 0.0 ? 1000.0 / median : 0.0;
                    state.counters["median_ms"] = median;
                    state.counters["fps"] = fps;
                }
            }
            eng::Engine::Reset();
            eng::Engine::RemoveSystem(&renderer);
            renderer.Shutdown();
        }
    }
    eng::Window::Close();
}
void BM_WindowedDuelFrame(benchmark::State& state) { WindowedFrame(state, false, g_fps); }
void BM_WindowedSkinOfferFrame(benchmark::State& state) { WindowedFrame(state, true, g_offerFps); }
BENCHMARK(BM_WindowedDuelFrame)->Iterations(600)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowedSkinOfferFrame)->Iterations(600)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    eng::Log::SetConsoleEnabled(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_noDisplay) std::printf("windowed frame: skipped, no display (run under xvfb-run -a)\n");
    if (g_fps >= 0.0) std::printf("windowed frame at 540x960: %.0f frames per second (target at least 60)\n", g_fps);
    if (g_offerFps >= 0.0)
        std::printf("windowed frame at 540x960 with the skin offer's picture: %.0f frames per second (target at least 60)\n",
                    g_offerFps);
    return 0;
}
