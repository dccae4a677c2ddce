#pragma once
// How the build's platform opens a link the game allows. Each platform links exactly one
// definition: the desktop's (DesktopLauncher.cpp, xdg-open) or the web page's (WebLauncher.cpp).
#include <string>

namespace eng {

void PlatformOpenLink(const std::string& url);

// The store page the rating prompt opens, given the address of the remote configuration ("" if
// none): the desktop's market link, or the page's (see Application::StorePageLink).
std::string PlatformStorePageLink(const std::string& configured);

}  // namespace eng
