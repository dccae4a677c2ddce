#include "app/duel/LostDisplay.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>

namespace duelapp {

namespace {

constexpr char kLost[] = "duel: the display was lost; the game ends (the save is as it was after the last change)\n";

// Xlib's handler of a broken connection; it must not return. The log is flushed and the
// process ends without the exit handlers, which would tear down a scene still in use.
int OnIoError(void* /*display*/) {
    std::fflush(nullptr);
    [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, kLost, sizeof kLost - 1);
    ::_exit(1);
}

}  // namespace

void EndCleanlyOnLostDisplay() {
    // SDL loads Xlib itself when it talks to an X server; the game does not link it. Only an
    // Xlib that is already loaded is looked at.
    void* xlib = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (xlib == nullptr) return;
    using Handler = int (*)(void*);
    using SetHandler = Handler (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(::dlsym(xlib, "XSetIOErrorHandler"))) set(OnIoError);
    ::dlclose(xlib);  // SDL keeps its own reference
}

}  // namespace duelapp
