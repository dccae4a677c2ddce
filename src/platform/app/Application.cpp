/*
 * Decides which links may leave the game, and sends links and vibrations to a handler if one is
 * set, otherwise to the platform's function. OpenURL relies on IsAllowedLink, which takes a store
 * link with a well-formed package name or an exact match of StorePageLink, itself built from the
 * address SetStorePageAddress last accepted. The handlers and that address are shared by the whole
 * process.
 */
#include "platform/app/Application.h"

#include "BuildConfig.h"
#include "platform/app/PlatformLink.h"
#include "platform/app/PlatformVibration.h"
#include "platform/log/Log.h"

namespace eng {

namespace {

// Built on first use, so a static object elsewhere can set it before main starts.
std::function<void(const std::string&)>& UrlHandler() {
    static std::function<void(const std::string&)> h;
    return h;
}

std::function<void()>& VibrateHandler() {
    static std::function<void()> h;
    return h;
}

std::string& StoreAddress() {
    static std::string a;
    return a;
}

// The narrow character set keeps further query parts out of the link: "a.b&c=1" fails at '&'.
bool IsPackageName(std::string_view s) {
    if (s.empty() || s.size() > 255) return false;
    for (char c : s) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_';
        if (!ok) return false;
    }
    return s.front() != '.' && s.back() != '.';
}

}  // namespace

std::string Application::identifier() { return buildconfig::kAppIdentifier; }

std::string Application::StorePageLink() { return PlatformStorePageLink(StoreAddress()); }

bool Application::IsHttpsAddress(std::string_view url) {
    constexpr std::string_view kScheme = "https://";
    if (!url.starts_with(kScheme) || url.size() > 2048) return false;
    for (char c : url) {
        // Where char is signed, a byte such as 0xC3 would be negative and count as a control;
        // unsigned, it passes.
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7f || c == '"' || c == '\\' || c == '\'' || c == '<' || c == '>' || c == '`') return false;
    }
    const std::string_view rest = url.substr(kScheme.size());
    // Without a delimiter find_first_of gives npos and substr keeps everything; "a.b:80/c?d" gives
    // "a.b:80".
    const std::string_view host = rest.substr(0, rest.find_first_of("/?#"));
    // In "x@y" the browser would go to y, not x; a leading ':' is a port without a host.
    return !host.empty() && host.find('@') == std::string_view::npos && host.front() != ':';
}

bool Application::SetStorePageAddress(std::string_view url) {
    if (!url.empty() && !IsHttpsAddress(url)) return false;
    StoreAddress() = std::string(url);
    return true;
}

const std::string& Application::storePageAddress() { return StoreAddress(); }

bool Application::IsAllowedLink(std::string_view url) {
    if (url.starts_with(kStoreLinkPrefix)) return IsPackageName(url.substr(kStoreLinkPrefix.size()));
    return !url.empty() && url == StorePageLink();
}

void Application::OpenURL(std::string_view url) {
    if (!IsAllowedLink(url)) {
        Log::Warning("Refused to open a link the game does not build");
        return;
    }
    if (UrlHandler()) {
        UrlHandler()(std::string(url));
        return;
    }
    PlatformOpenLink(std::string(url));
}

void Application::SetOpenURLHandler(std::function<void(const std::string&)> handler) { UrlHandler() = std::move(handler); }

void Device::Vibrate() {
    if (VibrateHandler()) {
        VibrateHandler()();
        return;
    }
    PlatformVibrate();
}

void Device::SetVibrateHandler(std::function<void()> handler) { VibrateHandler() = std::move(handler); }

LinkRecorder::LinkRecorder() {
    // The handler holds this object's address, so the destructor must remove it.
    Application::SetOpenURLHandler([this](const std::string& url) { links.push_back(url); });
}
LinkRecorder::~LinkRecorder() { Application::SetOpenURLHandler(nullptr); }

VibrationRecorder::VibrationRecorder() {
    Device::SetVibrateHandler([this] { ++count; });
}
VibrationRecorder::~VibrationRecorder() { Device::SetVibrateHandler(nullptr); }

}  // namespace eng
