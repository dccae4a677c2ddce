// The JavaScript inside EM_JS and EM_ASM would be laid out as C++ and break, so this file keeps
// its own layout.
// clang-format off
// Links in the web build open in a new tab (it is always one the game built:
// Application::OpenURL checks it first). Under node there is no tab: the link is logged.
// The store page is an https address (the remote configuration's, else the page's own): a
// browser has no store to answer market://.
#include <emscripten/emscripten.h>

#include <cstdlib>

#include "platform/app/Application.h"
#include "platform/app/PlatformLink.h"
#include "platform/log/Log.h"

EM_JS(int, duel_web_open_link, (const char* url), {
    if (typeof window === 'undefined' || typeof window.open !== 'function') return 0;
    window.open(UTF8ToString(url), '_blank', 'noopener');
    return 1;
});

// The page's own address, without its query (?bot=1...); "" under node.
EM_JS(char*, duel_web_page_address, (), {
    if (typeof location === 'undefined' || !location.origin || location.origin === 'null') return 0;
    var text = location.origin + location.pathname;
    var n = lengthBytesUTF8(text) + 1;
    var p = _malloc(n);
    stringToUTF8(text, p, n);
    return p;
});

namespace eng {

std::string PlatformStorePageLink(const std::string& configured) {
    if (!configured.empty()) return configured;
    char* page = duel_web_page_address();
    if (page == nullptr) return std::string(Application::kStoreLinkPrefix) + Application::identifier();
    std::string address = page;
    std::free(page);
    return address;
}

void PlatformOpenLink(const std::string& url) {
    if (duel_web_open_link(url.c_str()) != 0) {
        Log::Info("Open link in a new tab: " + url);
        return;
    }
    Log::Info("Open link (web, no page): " + url);
}

}  // namespace eng
// clang-format on
