// The JavaScript inside EM_JS and EM_ASM would be laid out as C++ and break, so this file keeps
// its own layout.
// clang-format off
#include "platform/web/WebSocial.h"

#include <emscripten/emscripten.h>

#include <string_view>

#include "platform/web/WebStorage.h"
#include "platform/web/WebTabs.h"

EM_JS(void, duel_web_event, (const char* key, const char* line), {
    var text = UTF8ToString(line);
    console.log('Analytics event: ' + text);
    try {
        var k = UTF8ToString(key);
        var old = localStorage.getItem(k);
        localStorage.setItem(k, old ? old + '\n' + text : text);
    } catch (e) {}
});

namespace eng::web {

void WebSocial::LogAppEvent(std::string_view name, std::optional<float> valueToSum,
                            const std::optional<sdk::EventParameters>& parameters) {
    DesktopSocial::LogAppEvent(name, valueToSum, parameters);
    // The player's events are kept by the tab that has the game (the bot's are its own).
    if (std::string_view(storageKey_) == kStorageKey && !HoldsGame()) return;
    duel_web_event(storageKey_, EventLine(name, valueToSum, parameters).c_str());
    FlushStorage();  // the appended events.jsonl line
}

}  // namespace eng::web
// clang-format on
