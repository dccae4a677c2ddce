// The JavaScript inside EM_JS and EM_ASM would be laid out as C++ and break, so this file keeps
// its own layout.
// clang-format off
#include "platform/web/WebStorage.h"

#include <emscripten/emscripten.h>

#include "platform/log/Log.h"
#include "platform/web/WebTabs.h"

namespace {
void (*g_ready)() = nullptr;
void (*g_reloaded)() = nullptr;
}

EM_JS(void, duel_web_mount, (const char* dir), {
    var path = UTF8ToString(dir);
    try { FS.mkdir(path); } catch (e) {}
    // The server's answer of the remote configuration (page.js fetched it) replaces the one
    // kept from the last visit, once the kept files are back.
    var done = function(err) {
        var ready = function() { Module._duel_web_storage_ready(err ? 0 : 1); };
        if (!Module.duelRemoteConfig) { ready(); return; }
        Module.duelRemoteConfig.then(function(text) {
            if (text !== null) {
                try { FS.writeFile(path + '/remote_config.json', text); } catch (e) {}
            }
        }).then(ready, ready);
    };
    if (typeof indexedDB === 'undefined') { setTimeout(function() { done(true); }, 0); return; }
    try {
        FS.mount(IDBFS, {}, path);
        FS.syncfs(true, done);
    } catch (e) {
        setTimeout(function() { done(true); }, 0);
    }
});

// Reads the data directory back from IndexedDB, replacing what the tab holds in memory.
EM_JS(void, duel_web_reload, (), {
    var done = function(err) {
        if (err) console.warn('Storage: could not read the files back: ' + err);
        Module._duel_web_storage_reloaded();
    };
    if (typeof indexedDB === 'undefined') { setTimeout(function() { done(null); }, 0); return; }
    try { FS.syncfs(true, done); } catch (e) { setTimeout(function() { done(e); }, 0); }
});

EM_JS(void, duel_web_flush, (), {
    if (typeof indexedDB === 'undefined') return;
    if (!Module.duelFlush) {
        var s = Module.duelStorage = {busy: false, again: false, flushes: 0};
        Module.duelFlush = function() {
            // A flag, not a count: three requests during one sync lead to a single further sync,
            // which covers the changes of all three.
            if (s.busy) { s.again = true; return; }
            s.busy = true;
            FS.syncfs(false, function(err) {
                s.busy = false;
                // A failed sync is only logged; the files stay in memory and the next flush tries
                // again.
                if (err) console.warn('Storage: the browser refused to keep the files: ' + err);
                else s.flushes++;
                if (s.again) { s.again = false; Module.duelFlush(); }
            });
        };
    }
    Module.duelFlush();
});

// JavaScript calls this as Module._duel_web_storage_ready, so it needs an unmangled name and must
// survive dead-code removal. The callback runs whether or not the storage could be read.
extern "C" EMSCRIPTEN_KEEPALIVE void duel_web_storage_ready(int kept) {
    if (!kept) eng::Log::Warning("Storage: no IndexedDB here; the game keeps its files until the page closes");
    if (g_ready) g_ready();
}

extern "C" EMSCRIPTEN_KEEPALIVE void duel_web_storage_reloaded() {
    if (void (*done)() = g_reloaded) {
        g_reloaded = nullptr;
        done();
    }
}

namespace eng::web {

void MountStorage(void (*ready)()) {
    g_ready = ready;
    duel_web_mount(kDataDir);
}

// A tab without the game keeps its writes in memory: the tab that plays owns what is kept.
void FlushStorage() {
    if (HoldsGame()) duel_web_flush();
}

void ReloadStorage(void (*done)()) {
    g_reloaded = done;
    duel_web_reload();
}

void FlushAfterWrite(const std::string& path) {
    // The trailing slash keeps a sibling such as /database/x from matching, while /data/save does.
    const std::string dir = std::string(kDataDir) + "/";
    if (path.compare(0, dir.size(), dir) == 0) FlushStorage();
}

}  // namespace eng::web
// clang-format on
