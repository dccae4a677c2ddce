// Links in the web build. The page will open them in a new tab; until it does, a link is only
// logged (it is always one the game built: Application::OpenURL checks it first).
#include "platform/app/PlatformLink.h"
#include "platform/log/Log.h"

namespace eng {

void PlatformOpenLink(const std::string& url) { Log::Info("Open link (web, no page yet): " + url); }

}  // namespace eng
