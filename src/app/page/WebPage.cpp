// The JavaScript inside EM_JS and EM_ASM would be laid out as C++ and break, so this file keeps
// its own layout.
// clang-format off
// The game in a web page: the canvas is the window, one engine frame per animation frame of
// the browser, a tap is a touch or a click, sound through Web Audio, the data directory in
// IndexedDB. With "?bot=1" (and "levels", "seed") the bot plays headless instead, printing the
// lines the desktop bot prints to the console and its progress on the page, in a data folder of
// its own (in memory) and with its events apart, so the player's account is not touched.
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
#include "content/Bot.h"
#include "world/GameMgr.h"
#include "flow/StateMachine.h"
#include "duel/GameState.h"
#include "fighters/Player.h"
#include "fighters/PlayerController.h"
#include "platform/app/Application.h"
#include "platform/app/Pause.h"
#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
#include "platform/render/AdaptiveScale.h"
#include "platform/scene/SceneManager.h"
#include "platform/sdk/Ads.h"
#include "platform/sdk/Services.h"
#include "platform/storage/AtomicFile.h"
#include "platform/storage/DataDir.h"
#include "platform/storage/Settings.h"
#include "platform/time/Time.h"
#include "platform/web/WebAudio.h"
#include "platform/web/WebSocial.h"
#include "platform/web/WebStorage.h"
#include "platform/web/WebTabs.h"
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

EM_JS(void, duel_web_bot_progress, (const char* text, int finished), {
    if (typeof Module.duelBotProgress === 'function') Module.duelBotProgress(UTF8ToString(text), !!finished);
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
    std::unique_ptr<content::Bot> bot;
    std::string botLast;  // the bot's latest line about a level
    // The scene's resolution and the quality, by the page's own frame times unless fixed.
    eng::AdaptiveScale adapt;
};

Page* g_page = nullptr;

// Frames the game has stepped, for the page's checks (a hidden page steps none).
EM_JS(void, duel_web_count_frame, (), {
    Module.duelFrames = (Module.duelFrames || 0) + 1;
});

void Frame() {
    Page& p = *g_page;
    duel_web_count_frame();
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

// "Bot: level 3, won - 2 of 3 duels (2 won, 0 lost)": the level of its latest line and what
// became of it, then the count.
std::string BotProgress(const Page& p, bool finished) {
    const content::Bot::Tally& t = p.bot->tally();
    std::string text = finished ? "The bot is done: " : "The bot is playing: ";
    if (p.botLast.rfind("level ", 0) == 0) {
        const std::size_t end = p.botLast.find(' ', 6);
        text += "level " + p.botLast.substr(6, end - 6);
        const std::string rest = end == std::string::npos ? "" : p.botLast.substr(end + 1);
        if (rest.rfind("won", 0) == 0) text += ", won";
        if (rest.rfind("lost", 0) == 0) text += ", lost";
        if (rest.rfind("stuck", 0) == 0) text += ", stuck";
        text += "\n";
    }
    text += std::to_string(t.levels);
    if (p.options.levels > 0) text += " of " + std::to_string(p.options.levels);
    text += " duels (" + std::to_string(t.wins) + " won, " + std::to_string(t.losses) + " lost)";
    return text;
}

// The bot's frames at its fixed frame time, as many as fit in about 12 ms of each of the
// browser's frames, so that the page shows its progress while it plays.
void BotFrame() {
    Page& p = *g_page;
    const double until = emscripten_get_now() + 12.0;
    do {
        p.bot->Tick();
    } while (!p.bot->Done() && emscripten_get_now() < until);
    const bool finished = p.bot->Done();
    duel_web_bot_progress(BotProgress(p, finished).c_str(), finished ? 1 : 0);
    if (!finished) return;
    emscripten_cancel_main_loop();
    const int rc = p.bot->Stuck() ? 1 : 0;
    p.bot.reset();
    eng::Engine::Quit();
    eng::Engine::Reset();
    duel_web_bot_done(rc);
}

void Start() {
    Page& p = *g_page;
    p.fileLog = std::make_unique<eng::FileLogSink>(eng::DataDir::Path() + "/" + duelapp::kLogFile);
    eng::sdk::Services::SetSocial(std::make_unique<eng::web::WebSocial>(
        p.options.headless ? eng::web::WebSocial::kBotStorageKey : eng::web::WebSocial::kStorageKey));
    content::RegisterScenes();

    if (p.options.headless) {
        content::Bot::Options bot = duelapp::HeadlessBotOptions(p.options, p.botSeed);
        bot.output = [](const std::string& line) {
            std::printf("%s\n", line.c_str());
            std::fflush(stdout);
            if (line.rfind("level ", 0) == 0) g_page->botLast = line;
        };
        p.bot = std::make_unique<content::Bot>(std::move(bot));
        eng::SceneManager::LoadScene(content::kStartupScene);
        emscripten_set_main_loop(BotFrame, 0, 0);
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
    // One tab plays (platform/web/WebTabs.h): PLAY HERE takes the game over; the game lost to
    // another tab holds behind its cover; the game got back reads the save that tab left and
    // starts the level again from it.
    eng::Pause::SetPlayHere([] { eng::web::TakeGameOver(); });
    eng::web::SetGameHandlers([] { eng::Pause::SetOtherTab(true); },
                              [] {
                                  eng::web::ReloadStorage([] {
                                      eng::Settings::Reload();
                                      eng::SceneManager::LoadScene(content::kStartupScene);
                                      eng::Pause::SetOtherTab(false);
                                  });
                              });
    if (!eng::web::HoldsGame()) eng::Pause::SetOtherTab(true);
    eng::SceneManager::LoadScene(content::kStartupScene);
    p.last = emscripten_get_now();
    // 0: the browser's own rate (requestAnimationFrame).
    emscripten_set_main_loop(Frame, 0, 0);
}

}  // namespace

// The scene's resolution and the quality the page draws at now, as "0.75 high".
extern "C" EMSCRIPTEN_KEEPALIVE const char* duel_page_look() {
    static char text[32];
    std::snprintf(text, sizeof text, "%.2g %s", g_page != nullptr ? g_page->adapt.scale() : 1.f,
                  eng::Graphics::Low() ? "low" : "high");
    return text;
}

// What the page's checks read from outside, as "phase shots enemy player cover": the game's
// phase (menu, duel, end or none), the shots fired in the duel, both fighters' health (-1 when
// there is no fighter), and the cover over the game (none, tap, upright, othertab).
extern "C" EMSCRIPTEN_KEEPALIVE const char* duel_page_probe() {
    static std::string text;
    const char* phase = "none";
    int shots = 0;
    int enemy = -1, player = -1;
    if (game::GameMgr* gm = eng::FindObjectOfType<game::GameMgr>(); gm != nullptr) {
        if (gm->Enemy != nullptr) enemy = gm->Enemy->Health;
        if (gm->Player != nullptr) player = gm->Player->Health;
    }
    if (game::StateMachine* sm = eng::FindObjectOfType<game::StateMachine>();
        sm != nullptr && sm->CurrentState != nullptr && !sm->InTransition) {
        if (sm->CurrentState == sm->MenuState.get()) phase = "menu";
        if (sm->CurrentState == sm->GameState.get()) phase = "duel";
        if (sm->CurrentState == sm->EndState.get()) phase = "end";
        shots = sm->GameState->ShotsFired;
    }
    const char* cover = "none";
    switch (eng::Pause::Cover()) {
        case eng::PauseCover::None: break;
        case eng::PauseCover::TapToContinue: cover = "tap"; break;
        case eng::PauseCover::TurnUpright: cover = "upright"; break;
        case eng::PauseCover::OtherTab: cover = "othertab"; break;
    }
    text = std::string(phase) + " " + std::to_string(shots) + " " + std::to_string(enemy) + " " + std::to_string(player) +
           " " + cover;
    return text.c_str();
}

// Frames of the game stepped so far (a held game steps none), for the page's checks.
extern "C" EMSCRIPTEN_KEEPALIVE double duel_page_game_frames() { return static_cast<double>(eng::Time::frameCount); }

// The link the rating prompt's top stars open here (the page's checks read it).
extern "C" EMSCRIPTEN_KEEPALIVE const char* duel_page_store_link() {
    static std::string link;
    link = eng::Application::StorePageLink();
    return link.c_str();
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
    // The game starts once this tab knows whether it has the game and the stored files are
    // back from IndexedDB.
    eng::web::ClaimGame([] { eng::web::MountStorage(Start); });
    return 0;
}
// clang-format on
