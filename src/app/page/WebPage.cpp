// The JavaScript inside EM_JS and EM_ASM would be laid out as C++ and break, so this file keeps
// its own layout.
// clang-format off
// The game in a web page: the canvas is the window, one engine frame per animation frame of
// the browser, a tap is a touch or a click, sound through Web Audio, the data directory in
// IndexedDB. With "?bot=1" (and "levels", "seed") the bot plays headless instead, printing the
// lines the desktop bot prints, to the console.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/duel/Headless.h"
#include "app/duel/Options.h"
#include "content/GameView.h"
#include "content/Scenes.h"
#include "core/flow/StateMachine.h"
#include "duel/GameState.h"
#include "platform/app/Pause.h"
#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
#include "platform/render/AdaptiveScale.h"
#include "platform/scene/SceneManager.h"
#include "platform/sdk/Ads.h"
#include "platform/sdk/Services.h"
#include "platform/storage/AtomicFile.h"
#include "platform/storage/DataDir.h"
#include "platform/web/WebAudio.h"
#include "platform/web/WebSocial.h"
#include "platform/web/WebStorage.h"
#include "platform/window/Window.h"

namespace {

// Longer frames (a tab in the background, a stall) advance the game by this much only.
constexpr float kMaxFrameSeconds = 0.1f;
// The bot's own data directory: in memory, empty at each visit, as a fresh desktop run.
constexpr const char* kBotDataDir = "/bot";

// The page's query as command-line words: bot=1 -> --headless, levels=N, seed=S, scale=F
// (the scene's resolution fixed), quality=high|low (fixed).
EM_JS(char*, duel_web_query_args, (), {
    var words = [];
    var q = new URLSearchParams(location.search);
    if (q.get('bot') === '1') words.push('--headless');
    ['levels', 'seed', 'scale', 'quality'].forEach(function(k) {
        if (q.has(k)) { words.push('--' + k); words.push(q.get(k)); }
    });
    var text = words.join('\n');
    var n = lengthBytesUTF8(text) + 1;
    var p = _malloc(n);
    stringToUTF8(text, p, n);
    return p;
});

// The page shows what went wrong in place of the game.
EM_JS(void, duel_web_fail, (const char* message), {
    if (typeof Module.duelFail === 'function') Module.duelFail(UTF8ToString(message));
});

EM_JS(void, duel_web_first_frame, (), {
    if (typeof Module.duelFirstFrame === 'function') Module.duelFirstFrame();
});

EM_JS(void, duel_web_bot_done, (int rc), {
    Module.duelBotResult = rc;
    console.log('Bot finished: ' + rc);
});

// While a full-screen ad is up, presses belong to the ad (as in the desktop game).
bool AdTakesPress(eng::Vec2 screenPoint) {
    eng::sdk::AdMediationService& ads = eng::sdk::Ads::Service();
    if (!ads.OverlayActive()) return false;
    ads.HandlePointerDown(screenPoint);
    return true;
}

struct Page {
    duelapp::Options options;
    uint32_t botSeed = 0;
    std::unique_ptr<eng::FileLogSink> fileLog;
    content::GameView view;
    eng::web::WebAudioOutput audio;
    double last = 0;
    bool firstFrame = true;
    // The scene's resolution and the quality, by the page's own frame times unless fixed.
    eng::AdaptiveScale adapt;
};

Page* g_page = nullptr;

void Frame() {
    Page& p = *g_page;
    const double now = emscripten_get_now();
    const double previous = p.last;
    const float dt = std::clamp(static_cast<float>((now - p.last) / 1000.0), 0.f, kMaxFrameSeconds);
    p.last = now;
    eng::Window::PumpEvents();
    eng::sdk::AdMediationService& ads = eng::sdk::Ads::Service();
    // While paused (platform/app/Pause.h) the engine's step only draws, the ad's clock included.
    if (ads.OverlayActive() && !eng::Pause::Active()) {
        // The ad covers a game that stands still: only the ad's clock runs.
        ads.Pump(dt);
        p.view.renderer().Render();
    } else {
        eng::Engine::Step(dt);
    }
    if (p.firstFrame) {
        p.firstFrame = false;
        duel_web_first_frame();
    } else {
        const eng::AdaptiveScale::Change change = p.adapt.Frame(now - previous, now);
        if (change != eng::AdaptiveScale::Change::None) {
            p.view.renderer().sceneScale = p.adapt.scale();
            eng::Graphics::quality = p.adapt.quality();
            eng::Log::Info(p.adapt.Describe(change));
        }
    }
}

void Start() {
    Page& p = *g_page;
    p.fileLog = std::make_unique<eng::FileLogSink>(eng::DataDir::Path() + "/" + duelapp::kLogFile);
    eng::sdk::Services::SetSocial(std::make_unique<eng::web::WebSocial>());
    content::RegisterScenes();

    if (p.options.headless) {
        const int rc = duelapp::PlayHeadless(p.options, p.botSeed);
        duel_web_bot_done(rc);
        return;
    }
    if (!eng::Window::Open()) {
        duel_web_fail("This browser gives the game no WebGL2.");
        return;
    }
    if (!p.view.Open()) {
        duel_web_fail("The game could not start its drawing.");
        return;
    }
    if (!p.options.quality.empty()) p.adapt.FixQuality(p.options.quality == "low" ? eng::Quality::Low : eng::Quality::High);
    if (p.options.scale > 0.f) p.adapt.FixScale(p.options.scale);
    p.view.renderer().sceneScale = p.adapt.scale();
    eng::Graphics::quality = p.adapt.quality();
    if (p.audio.Open()) eng::Audio::SetOutput(&p.audio);
    eng::Window::SetPressFilter(AdTakesPress);
    eng::SceneManager::LoadScene(content::kStartupScene);
    p.last = emscripten_get_now();
    // 0: the browser's own rate (requestAnimationFrame).
    emscripten_set_main_loop(Frame, 0, 0);
}

}  // namespace

// What the page's checks read from outside (the game's phase and shots), as
// "phase shots": menu, duel, end or none.
// The scene's resolution and the quality the page draws at now, as "0.75 high".
extern "C" EMSCRIPTEN_KEEPALIVE const char* duel_page_look() {
    static char text[32];
    std::snprintf(text, sizeof text, "%.2g %s", g_page != nullptr ? g_page->adapt.scale() : 1.f,
                  eng::Graphics::Low() ? "low" : "high");
    return text;
}

extern "C" EMSCRIPTEN_KEEPALIVE const char* duel_page_probe() {
    static std::string text;
    const char* phase = "none";
    int shots = 0;
    if (game::StateMachine* sm = eng::FindObjectOfType<game::StateMachine>();
        sm != nullptr && sm->CurrentState != nullptr && !sm->InTransition) {
        if (sm->CurrentState == sm->MenuState.get()) phase = "menu";
        if (sm->CurrentState == sm->GameState.get()) phase = "duel";
        if (sm->CurrentState == sm->EndState.get()) phase = "end";
        shots = sm->GameState->ShotsFired;
    }
    text = std::string(phase) + " " + std::to_string(shots);
    return text.c_str();
}

int main() {
    char* query = duel_web_query_args();
    std::vector<std::string> words{"duel"};
    for (std::string rest = query; !rest.empty();) {
        const std::size_t nl = rest.find('\n');
        words.push_back(rest.substr(0, nl));
        rest = nl == std::string::npos ? "" : rest.substr(nl + 1);
    }
    std::free(query);
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());

    std::string error;
    std::optional<duelapp::Options> parsed = duelapp::ParseOptions(static_cast<int>(argv.size()), argv.data(), error);
    if (!parsed) {
        std::fprintf(stderr, "%s\n", error.c_str());
        duel_web_fail(("The page's address asks for something the game does not know: " + error).c_str());
        return 0;
    }

    g_page = new Page();  // lives as long as the page
    g_page->options = *parsed;
    g_page->botSeed = duelapp::SeedRandom(g_page->options);
    if (g_page->options.headless) {
        eng::DataDir::SetPath(kBotDataDir);
        Start();
        return 0;
    }
    eng::DataDir::SetPath(eng::web::kDataDir);
    eng::SetAfterWriteHook(eng::web::FlushAfterWrite);
    // The game starts once the stored files are back from IndexedDB.
    eng::web::MountStorage(Start);
    return 0;
}
// clang-format on
