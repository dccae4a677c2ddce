#pragma once
// How the build's platform opens a link the game allows. Each platform links exactly one
// definition: the desktop's (DesktopLauncher.cpp, xdg-open) or the web page's (WebLauncher.cpp).
#include <string>

namespace eng {

void PlatformOpenLink(const std::string& url);

}  // namespace eng
