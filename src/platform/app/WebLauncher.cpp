// The JavaScript inside EM_JS and EM_ASM would be laid out as C++ and break, so this file keeps
// its own layout.
// clang-format off
// Links in the web build open in a new tab (it is always one the game built:
// Application::OpenURL checks it first). Under node there is no tab: the link is logged.
#include <emscripten/emscripten.h>

#include "platform/app/PlatformLink.h"
#include "platform/log/Log.h"

EM_JS(int, duel_web_open_link, (const char* url), {
    if (typeof window === 'undefined' || typeof window.open !== 'function') return 0;
    window.open(UTF8ToString(url), '_blank', 'noopener');
    return 1;
});

namespace eng {

void PlatformOpenLink(const std::string& url) {
    if (duel_web_open_link(url.c_str()) != 0) {
        Log::Info("Open link in a new tab: " + url);
        return;
    }
    Log::Info("Open link (web, no page): " + url);
}

}  // namespace eng
// clang-format on
