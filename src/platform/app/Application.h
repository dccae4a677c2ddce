#pragma once
// The application's identity and the few things it asks of the device.
//
// OpenURL hands a link to the desktop (xdg-open, started directly with the link as its one
// argument, never through a shell) or, in the page, to a new tab. Only the links the game
// builds are handed on: the store page "market://details?id=" followed by a package name, or
// the store page of this platform (StorePageLink). Anything else is refused and logged.
// While a LinkRecorder lives, links are recorded instead of opened (tests).
//
// Vibrate is the platform's (app/PlatformVibration.h): on the desktop the first game controller
// that can rumble gives a short rumble; without one it does nothing. While a VibrationRecorder lives, vibrations are only counted
// (tests).
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

class Application {
public:
    // The package name from the build settings.
    static std::string identifier();
    static constexpr std::string_view kStoreLinkPrefix = "market://details?id=";

    // The store page the rating prompt opens. The desktop: "market://details?id=" and the
    // identifier. The page: market:// leads nowhere in a browser, so the https address of the
    // remote configuration (SetStorePageAddress), else the page's own address.
    static std::string StorePageLink();
    // The page's store address from the remote configuration: only an https address is taken
    // (false otherwise, the one before kept); "" forgets it. The desktop keeps its link.
    static bool SetStorePageAddress(std::string_view url);
    static const std::string& storePageAddress();
    // "https://" with a host, no blanks, quotes, controls or backslashes, at most 2048 bytes.
    static bool IsHttpsAddress(std::string_view url);

    // True if `url` is one of the links the game may open.
    static bool IsAllowedLink(std::string_view url);
    static void OpenURL(std::string_view url);

    // Test hooks: while set, called instead of the real action.
    static void SetOpenURLHandler(std::function<void(const std::string&)> handler);
};

class Device {
public:
    static void Vibrate();
    static void SetVibrateHandler(std::function<void()> handler);
};

// Records opened links for as long as it lives.
class LinkRecorder {
public:
    LinkRecorder();
    ~LinkRecorder();
    LinkRecorder(const LinkRecorder&) = delete;
    LinkRecorder& operator=(const LinkRecorder&) = delete;
    std::vector<std::string> links;
};

// Counts vibrations for as long as it lives.
class VibrationRecorder {
public:
    VibrationRecorder();
    ~VibrationRecorder();
    VibrationRecorder(const VibrationRecorder&) = delete;
    VibrationRecorder& operator=(const VibrationRecorder&) = delete;
    int count = 0;
};

}  // namespace eng
