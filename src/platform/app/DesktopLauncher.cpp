// Links on the desktop: handed to xdg-open, started directly (no shell) with the link as its
// one argument.
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/app/Application.h"
#include "platform/app/PlatformLink.h"
#include "platform/log/Log.h"

extern char** environ;

namespace eng {

// The desktop keeps the store's own link, whatever a remote configuration names for the page.
std::string PlatformStorePageLink(const std::string&) {
    return std::string(Application::kStoreLinkPrefix) + Application::identifier();
}

void PlatformOpenLink(const std::string& url) {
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

}  // namespace eng
