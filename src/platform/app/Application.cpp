#include "platform/app/Application.h"

#include <SDL.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "BuildConfig.h"
#include "platform/log/Log.h"

extern char** environ;

namespace eng {

namespace {

std::function<void(const std::string&)>& UrlHandler() {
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
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_';
        if (!ok) return false;
    }
    return s.front() != '.' && s.back() != '.';
}

void Launch(const std::string& url) {
    // argv of its own: the link is one argument and nothing in it is interpreted.
    std::string program = "xdg-open";
    std::string arg = url;
    char* argv[] = {program.data(), arg.data(), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ);
    if (rc != 0) {
        Log::Warning(std::string("Could not open the link: ") + std::strerror(rc));
        return;
    }
    // Reap it in the background so that no zombie is left behind.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

}  // namespace

std::string Application::identifier() { return buildconfig::kAppIdentifier; }

bool Application::IsAllowedLink(std::string_view url) {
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
    Launch(std::string(url));
}

void Application::SetOpenURLHandler(std::function<void(const std::string&)> handler) { UrlHandler() = std::move(handler); }

void Device::Vibrate() {
    if (VibrateHandler()) {
        VibrateHandler()();
        return;
    }
    // Only where the window code brought up controllers; headless runs never touch devices.
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0) return;
    // The controller stays open: closing it would cut the rumble short.
    static SDL_GameController* pad = nullptr;
    if (pad != nullptr && SDL_GameControllerGetAttached(pad) == SDL_FALSE) {
        SDL_GameControllerClose(pad);
        pad = nullptr;
    }
    for (int i = 0; pad == nullptr && i < SDL_NumJoysticks(); ++i) {
        if (SDL_IsGameController(i)) pad = SDL_GameControllerOpen(i);
    }
    if (pad != nullptr) SDL_GameControllerRumble(pad, 0xFFFF, 0xFFFF, 400);
}

void Device::SetVibrateHandler(std::function<void()> handler) { VibrateHandler() = std::move(handler); }

LinkRecorder::LinkRecorder() {
    Application::SetOpenURLHandler([this](const std::string& url) { links.push_back(url); });
}
LinkRecorder::~LinkRecorder() { Application::SetOpenURLHandler(nullptr); }

VibrationRecorder::VibrationRecorder() {
    Device::SetVibrateHandler([this] { ++count; });
}
VibrationRecorder::~VibrationRecorder() { Device::SetVibrateHandler(nullptr); }

}  // namespace eng
