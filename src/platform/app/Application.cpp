/*
 * Filters links down to the one allowed form, then passes them, like vibration requests, to a
 * handler if one is set and otherwise to the platform. The handlers are shared by the whole
 * program, and the recorders work by occupying them while they live.
 */
#include "platform/app/Application.h"

#include "BuildConfig.h"
#include "platform/app/PlatformLink.h"
#include "platform/app/PlatformVibration.h"
#include "platform/log/Log.h"

namespace eng {

namespace {

std::function<void(const std::string&)>& UrlHandler() {
    // Created on first use, so a handler can be set even during static initialization. The
    // returned reference serves both reading and replacing it.
    static std::function<void(const std::string&)> h;
    return h;
}

std::function<void()>& VibrateHandler() {
    static std::function<void()> h;
    return h;
}

bool IsPackageName(std::string_view s) {
    if (s.empty() || s.size() > 255) return false;
    for (char c : s) {
        // Characters such as '&', '/' or a space are refused, so nothing can be appended to the
        // link after the package name.
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_';
        if (!ok) return false;
    }
    return s.front() != '.' && s.back() != '.';
}

}  // namespace

std::string Application::identifier() { return buildconfig::kAppIdentifier; }

bool Application::IsAllowedLink(std::string_view url) {
    // The prefix test must come first: substr throws when the start lies beyond the end of a short
    // link. The bare prefix leaves an empty name and is refused.
    return url.starts_with(kStoreLinkPrefix) && IsPackageName(url.substr(kStoreLinkPrefix.size()));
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
    Application::SetOpenURLHandler([this](const std::string& url) { links.push_back(url); });
}
// The handler holds `this`, so it must go before the recorder does. It is cleared, not set back to
// an earlier one, so two link recorders must not overlap.
LinkRecorder::~LinkRecorder() { Application::SetOpenURLHandler(nullptr); }

VibrationRecorder::VibrationRecorder() {
    Device::SetVibrateHandler([this] { ++count; });
}
VibrationRecorder::~VibrationRecorder() { Device::SetVibrateHandler(nullptr); }

}  // namespace eng
