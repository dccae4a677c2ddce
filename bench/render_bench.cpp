// The windowed game's frame: a running duel stepped and drawn into a real window (logic,
// physics, the 3D scene, the interface) at 540 x 960 and at 1080 x 2400, against its floor in
// the same run: the same frames' draw work, recorded from the renderer and replayed by a
// minimal GL program with the same shaders, one pass to a window of the same size
// (bench/support/RenderReplay.h). Prints render_ratio_WxH = the game's median frame over the
// floor's, in high quality and (_low) in low, and quality_high_over_low_1080x2400, the high
// quality's median frame over the low one's. And the frame with the skin offer open as a
// player meets it (a win that fills the track toward a skin, the end screen's bar, then the
// offer over the street with the fallen enemy), which adds the reward camera's picture of the
// turning fighter. Drawn as the game draws: its interface pictures registered, its ground and
// covers (content::GameView). Needs a display large enough for the tall window;
// on this machine under Mesa's software renderer:
//
//   xvfb-run -a -s "-screen 0 1200x2500x24" build/release/bench/render_bench
//
// RENDER_BENCH_SHOTS=DIR saves each case's last frame there as a PNG.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <time.h>

#include "content/GameView.h"
#include "platform/log/Log.h"
#include "platform/render/RenderTrace.h"
#include "platform/render/Renderer.h"
#include "platform/screen/Quality.h"
#include "platform/sdk/Ads.h"
#include "platform/sdk/AdsView.h"
#include "platform/window/Window.h"
#include "rewards/RewardMgr.h"
#include "support/BenchWorld.h"
#include "support/DuelDriver.h"
#include "support/RenderReplay.h"

namespace {

constexpr int kFloorFrames = 300;

struct Figures {
    int w = 0, h = 0;
    eng::Quality quality = eng::Quality::High;
    double game = -1.0;   // median ms
    double floor = -1.0;  // median ms
    // Frames of the other quality drawn in turn with these (the quality's own cost, one load).
    bool alternate = false;
    double other = -1.0;  // median ms
    // The game frame's processor time, every thread of the process (the software rasteriser's
    // too): less bound to the shared machine's load than the wall clock.
    double cpu = -1.0;  // median ms
};
Figures g_small{540, 960}, g_tall{1080, 2400, eng::Quality::High, -1.0, -1.0, true}, g_smallLow{540, 960, eng::Quality::Low},
    g_tallLow{1080, 2400, eng::Quality::Low}, g_offer{540, 960};
bool g_noDisplay = false;

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// Processor time of the whole process so far (all its threads), in ms.
double ProcessMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

double Median(std::vector<double> v) {
    if (v.empty()) return -1.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void Frame(bench::DuelDriver& driver) {
    driver.Plan();
    eng::Window::PumpEvents();
    eng::Engine::Step();
}

// From a running duel to the skin offer: the enemy goes down to the next hit, the gun fires at
// the crosshair until he falls, and the end screen's bar, full with this win, opens the offer.
bool WinToTheOffer(game::GameState& duel) {
    game::GameMgr* gm = game::GameMgr::Instance();
    game::StateMachine* machine = game::StateMachine::Instance();
    game::RewardMgr* rewards = game::RewardMgr::Instance();
    if (gm == nullptr || machine == nullptr || rewards == nullptr) return false;
    for (int i = 0; i < 900 && machine->CurrentState == &duel; ++i) {
        if (game::PlayerController* enemy = gm->Enemy.get()) enemy->Health = 1;
        if (duel.AllowShoot && i % 12 == 0) {
            const eng::Vec3 at = gm->Crosshair->position();
            eng::Input::ScriptTap(at.x, at.y);
        } else if (!duel.AllowShoot && duel.ShotsFired >= game::GameState::kMagazine && i % 12 == 6) {
            eng::Button* reload = gm->ReloadButton.get();
            if (reload != nullptr && reload->gameObject().activeInHierarchy()) reload->Press();
        }
        eng::Window::PumpEvents();
        eng::Engine::Step();
    }
    for (int i = 0; i < 1200 && !(rewards->RewardView && rewards->RewardView->enabled()); ++i) {
        eng::Window::PumpEvents();
        eng::Engine::Step();
    }
    if (!(rewards->RewardView && rewards->RewardView->enabled())) return false;
    eng::Engine::RunFrames(5);
    return true;
}

void WindowedFrame(benchmark::State& state, bool offer, Figures& out) {
    if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
        g_noDisplay = true;
        state.SkipWithError("no display: run under xvfb-run -a");
        return;
    }
    eng::WindowOptions options;
    options.width = out.w;
    options.height = out.h;
    options.vsync = false;  // measure the work, not the display's pace
    options.resizable = false;
    if (!eng::Window::Open(options) || eng::Window::drawableWidth() != out.w || eng::Window::drawableHeight() != out.h) {
        eng::Window::Close();
        g_noDisplay = true;
        state.SkipWithError("no window of that size with a GL 3.3 context (a larger virtual screen?)");
        return;
    }
    eng::Graphics::quality = out.quality;
    {
        bench::BenchWorld world("render");
        content::GameView view;
        if (!view.Open()) {
            state.SkipWithError("the renderer did not start");
        } else {
            eng::Renderer& renderer = view.renderer();
            // The offer's case: the level before the track's skin, so that this win opens it.
            bench::BenchWorld::SaveAccount(offer ? 3 : 0, offer ? 4 : 0);
            // On open street above the menu's cards, at any screen size.
            game::GameState* duel =
                bench::BenchWorld::StartDuel(static_cast<float>(out.w) * 0.5f, static_cast<float>(out.h) * 0.68f);
            if (duel == nullptr) {
                state.SkipWithError("the duel did not begin");
            } else {
                bench::DuelDriver driver(*duel);
                for (int i = 0; i < 120 && driver.Plan(); ++i) {
                    eng::Window::PumpEvents();
                    eng::Engine::Step();
                }
                if (offer && !WinToTheOffer(*duel)) state.SkipWithError("the win did not open the offer");
                if (offer && renderer.stats().targetPictures != 1) state.SkipWithError("the offer's picture is not drawn");
                // The floor's frames: recorded from the running duel, replayed below.
                eng::render::RenderTrace trace;
                renderer.SetTrace(&trace);
                for (int i = 0; i < kFloorFrames; ++i) Frame(driver);
                renderer.SetTrace(nullptr);
                bench::RenderReplay floor(trace);
                if (!offer && !floor.Init()) state.SkipWithError("the floor did not start");
                // The game's frames and the floor's in turn, so that a machine whose load
                // changes meanwhile weighs on both alike.
                std::vector<double> game, replayed, other, cpu;
                int shownFrames = 0, keptFrames = 0;
                std::size_t next = 0;
                for (auto _ : state) {
                    if (out.alternate) {
                        eng::Graphics::quality = out.quality == eng::Quality::High ? eng::Quality::Low : eng::Quality::High;
                        const auto t0 = Clock::now();
                        Frame(driver);
                        other.push_back(Ms(t0, Clock::now()));
                        eng::Graphics::quality = out.quality;
                    }
                    const double c0 = ProcessMs();
                    const auto t0 = Clock::now();
                    Frame(driver);
                    const auto t1 = Clock::now();
                    cpu.push_back(ProcessMs() - c0);
                    if (offer && renderer.stats().targetPictures == 1) ++shownFrames;
                    keptFrames += renderer.stats().keptScene;
                    game.push_back(Ms(t0, t1));
                    if (offer) continue;
                    floor.Draw(trace.frames[next++ % trace.frames.size()]);
                    eng::Window::Present();
                    replayed.push_back(Ms(t1, Clock::now()));
                }
                floor.Free();
                // The last frame as a picture, to see what was timed.
                if (const char* dir = std::getenv("RENDER_BENCH_SHOTS")) {
                    Frame(driver);
                    eng::Window::SaveScreenshot(std::string(dir) + "/" + (offer ? "skin_offer_" : "duel_") +
                                                std::to_string(out.w) + "x" + std::to_string(out.h) +
                                                (out.quality == eng::Quality::Low ? "_low" : "") + ".png");
                }
                out.game = Median(game);
                out.floor = Median(replayed);
                out.other = Median(other);
                out.cpu = Median(cpu);
                state.counters["median_ms"] = out.game;
                state.counters["fps"] = out.game > 0.0 ? 1000.0 / out.game : 0.0;
                state.counters["cpu_ms"] = out.cpu;
                if (offer) state.counters["offer_frames"] = shownFrames;
                // Frames whose still street was copied back instead of drawn.
                state.counters["kept_frames"] = keptFrames;
                if (!offer) state.counters["floor_ms"] = out.floor;
            }
            eng::Engine::Reset();
        }
        view.Close();
    }
    eng::Window::Close();
    eng::Graphics::quality = eng::Quality::High;
}
void BM_WindowedDuelFrame540x960(benchmark::State& state) { WindowedFrame(state, false, g_small); }
void BM_WindowedDuelFrame1080x2400(benchmark::State& state) { WindowedFrame(state, false, g_tall); }
void BM_WindowedDuelFrame540x960Low(benchmark::State& state) { WindowedFrame(state, false, g_smallLow); }
void BM_WindowedDuelFrame1080x2400Low(benchmark::State& state) { WindowedFrame(state, false, g_tallLow); }
void BM_WindowedSkinOfferFrame(benchmark::State& state) { WindowedFrame(state, true, g_offer); }
BENCHMARK(BM_WindowedDuelFrame540x960)->Iterations(600)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowedDuelFrame1080x2400)->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowedDuelFrame540x960Low)->Iterations(600)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowedDuelFrame1080x2400Low)->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowedSkinOfferFrame)->Iterations(600)->Unit(benchmark::kMillisecond);

void Report(const Figures& f, const char* what) {
    if (f.game < 0.0) return;
    const std::string size = std::to_string(f.w) + "x" + std::to_string(f.h);
    const bool low = f.quality == eng::Quality::Low;
    std::printf("windowed %s at %s, %s quality: %.0f frames per second (median %.2f ms)\n", what, size.c_str(),
                low ? "low" : "high", 1000.0 / f.game, f.game);
    std::printf("  processor time a frame, all threads: median %.1f ms\n", f.cpu);
    if (f.floor > 0.0) {
        std::printf("  its floor (the same draw work replayed): %.0f frames per second (median %.2f ms)\n", 1000.0 / f.floor,
                    f.floor);
        std::printf("render_ratio_%s%s=%.2f\n", size.c_str(), low ? "_low" : "", f.game / f.floor);
    }
}

}  // namespace

int main(int argc, char** argv) {
    eng::Log::SetConsoleEnabled(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_noDisplay) std::printf("windowed frame: skipped, no display (run under xvfb-run -a)\n");
    Report(g_small, "duel frame");
    Report(g_tall, "duel frame");
    Report(g_smallLow, "duel frame");
    Report(g_tallLow, "duel frame");
    if (g_tall.game > 0.0 && g_tall.other > 0.0) {
        std::printf("  low quality's frames in turn with these: median %.2f ms\n", g_tall.other);
        std::printf("quality_high_over_low_1080x2400=%.2f\n", g_tall.game / g_tall.other);
    }
    Report(g_offer, "duel frame with the skin offer's picture");
    return 0;
}
