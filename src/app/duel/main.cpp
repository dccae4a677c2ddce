// The game. Windowed by default: a portrait window, a click or a touch is a tap, sound through
// the audio device, one engine frame per displayed frame. Headless (asked for, or when there
// is no display) a bot plays, at a fixed frame time.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include "app/duel/Headless.h"
#include "app/duel/LostDisplay.h"
#include "app/duel/Options.h"
#include "content/GameView.h"
#include "content/Scenes.h"
#include "platform/app/Pause.h"
#include "platform/audio/AudioOutput.h"
#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
#include "platform/scene/SceneManager.h"
#include "platform/screen/Quality.h"
#include "platform/sdk/Ads.h"
#include "platform/window/Window.h"

namespace {

// Longer frames (a stall, a dragged window) advance the game by this much only.
constexpr float kMaxFrameSeconds = 0.1f;

// While a full-screen ad is up, presses belong to the ad: the window hands them over and keeps
// them out of the game's input (which would otherwise see them once the ad closes).
bool AdTakesPress(eng::Vec2 screenPoint) {
    eng::sdk::AdMediationService& ads = eng::sdk::Ads::Service();
    if (!ads.OverlayActive()) return false;
    ads.HandlePointerDown(screenPoint);
    return true;
}

// Counts the level scenes loaded, so that --levels can end a windowed game too.
struct LevelCounter {
    int loads = 0;
};

int PlayWindowed(const duelapp::Options& options) {
    content::GameView view;
    if (!view.Open()) return 1;
    duelapp::EndCleanlyOnLostDisplay();
    // The desktop draws at full quality and resolution unless told otherwise.
    eng::Graphics::quality = options.quality == "low" ? eng::Quality::Low : eng::Quality::High;
    if (options.scale > 0.f) view.renderer().sceneScale = options.scale;

    eng::SdlAudioOutput out;
    if (out.Open()) eng::Audio::SetOutput(&out);

    eng::Window::SetPressFilter(AdTakesPress);

    LevelCounter counter;
    eng::SceneManager::AddSceneLoaded(nullptr, [&counter](eng::Scene& scene) {
        if (scene.name() == content::kLevelScene) ++counter.loads;
    });
    eng::SceneManager::LoadScene(content::kStartupScene);

    using Clock = std::chrono::steady_clock;
    const double framePeriod = 1.0 / eng::Window::refreshRate();
    auto last = Clock::now();
    while (true) {
        const auto frameStart = Clock::now();
        const float dt = std::clamp(std::chrono::duration<float>(frameStart - last).count(), 0.f, kMaxFrameSeconds);
        last = frameStart;

        const bool open = eng::Window::PumpEvents();
        if (!open) break;
        eng::sdk::AdMediationService& ads = eng::sdk::Ads::Service();
        // While paused (platform/app/Pause.h) the engine's step only draws, the ad's clock included.
        if (ads.OverlayActive() && !eng::Pause::Active()) {
            // The ad covers a game that stands still: only the ad's clock runs.
            ads.Pump(dt);
            view.renderer().Render();
        } else {
            eng::Engine::Step(dt);
        }
        // The (N+1)th level scene means N levels were played to their end screen.
        if (options.levels > 0 && counter.loads > options.levels) break;

        // Without vsync, keep to the display's rate rather than spinning.
        // A hidden window draws nothing and needs only to notice that it is back.
        const double period = eng::Pause::Hidden() ? 0.1 : framePeriod;
        const double spent = std::chrono::duration<double>(Clock::now() - frameStart).count();
        if (spent < period * 0.9) {
            std::this_thread::sleep_for(std::chrono::duration<double>(period - spent));
        }
    }

    eng::Window::SetPressFilter({});
    eng::Engine::Quit();
    eng::Engine::Reset();
    view.Close();
    eng::Audio::SetOutput(nullptr);
    out.Close();
    eng::Window::Close();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const duelapp::Launch launch = duelapp::Begin(argc, argv);
    if (!launch.options) return launch.exitCode;
    const duelapp::Options& options = *launch.options;

    bool windowed = !options.headless;
    if (windowed) {
        eng::WindowOptions window;
        window.width = options.width;
        window.height = options.height;
        // Without a display server to talk to, SDL would only find the drivers that draw nowhere.
        const bool maybeDisplay = std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr ||
                                  std::getenv("SDL_VIDEODRIVER") != nullptr;
        bool opened = maybeDisplay && eng::Window::Open(window);
        if (opened && !eng::Window::ShowsOnScreen()) {
            eng::Window::Close();
            opened = false;
        }
        if (opened) {
            eng::Log::SetConsoleLevel(eng::LogLevel::Warning);
        } else {
            std::printf("No display found: playing headless.\n");
            std::fflush(stdout);
            windowed = false;
        }
    }
    return windowed ? PlayWindowed(options) : duelapp::PlayHeadless(options, launch.botSeed);
}
