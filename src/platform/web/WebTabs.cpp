// The JavaScript inside EM_JS and EM_ASM would be laid out as C++ and break, so this file keeps
// its own layout.
// clang-format off
#include "platform/web/WebTabs.h"

#include <emscripten/emscripten.h>

#include "platform/log/Log.h"

namespace {
bool g_holds = false;
void (*g_answered)() = nullptr;
void (*g_lost)() = nullptr;
void (*g_regained)() = nullptr;
}  // namespace

// A granted lock is held by a promise that never settles: until the tab goes away, or another
// tab steals it, which rejects the request that held it. A waiting request (queued behind the
// tab that plays) is given up before a steal of this tab's own.
EM_JS(void, duel_web_tabs_claim, (), {
    var t = Module.duelTabs = {have: false, wait: null, lost: 0, got: 0};
    var forever = function() { return new Promise(function() {}); };
    var gained = function(first) {
        t.have = true;
        t.got++;
        Module._duel_web_tab_changed(1, first ? 1 : 0);
    };
    var lost = function() {
        if (!t.have) return;
        t.have = false;
        t.lost++;
        Module._duel_web_tab_changed(0, 0);
        t.queue();
    };
    if (navigator.locks && navigator.locks.request) {
        // A request whose lock, once granted, is kept; its promise fails when stolen.
        var ask = function(options, first) {
            var held = false;
            navigator.locks.request('duel-game', options, function(lock) {
                if (!lock) { if (first) { Module._duel_web_tab_changed(0, 1); t.queue(); } return; }
                held = true;
                t.wait = null;
                gained(first);
                return forever();
            }).catch(function() { if (held) lost(); });
        };
        t.queue = function() {
            if (t.wait) return;
            t.wait = new AbortController();
            ask({signal: t.wait.signal}, false);
        };
        t.takeOver = function() {
            if (t.wait) { t.wait.abort(); t.wait = null; }
            ask({steal: true}, false);
        };
        ask({ifAvailable: true}, true);
        return;
    }
    // No locks (an address that is not secure): the tab that claimed the game last plays.
    t.queue = function() {};
    var channel = typeof BroadcastChannel === 'function' ? new BroadcastChannel('duel-game') : null;
    var me = Math.random().toString(36).slice(2);
    t.takeOver = function() {
        if (channel) channel.postMessage({claim: me});
        gained(false);
    };
    if (channel) {
        channel.onmessage = function(e) { if (e.data && e.data.claim && e.data.claim !== me) lost(); };
        channel.postMessage({claim: me});
    }
    setTimeout(function() { gained(true); }, 0);
});

EM_JS(void, duel_web_tabs_take_over, (), {
    if (Module.duelTabs) Module.duelTabs.takeOver();
});

// have: whether this tab has the game now; first: the answer to ClaimGame.
extern "C" EMSCRIPTEN_KEEPALIVE void duel_web_tab_changed(int have, int first) {
    g_holds = have != 0;
    if (first) {
        if (!g_holds) eng::Log::Info("Tabs: the game is open in another tab; this one waits");
        if (void (*answered)() = g_answered) {
            g_answered = nullptr;
            answered();
        }
        return;
    }
    eng::Log::Info(g_holds ? "Tabs: this tab has the game" : "Tabs: another tab took the game");
    if (g_holds && g_regained != nullptr) g_regained();
    if (!g_holds && g_lost != nullptr) g_lost();
}

namespace eng::web {

void ClaimGame(void (*answered)()) {
    g_answered = answered;
    duel_web_tabs_claim();
}

bool HoldsGame() { return g_holds; }

void TakeGameOver() { duel_web_tabs_take_over(); }

void SetGameHandlers(void (*lost)(), void (*regained)()) {
    g_lost = lost;
    g_regained = regained;
}

}  // namespace eng::web
// clang-format on
