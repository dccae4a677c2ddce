/*
 * Works out the data directory afresh on each call from the explicit path and the environment, so
 * a later SetPath takes effect at the next call; Path also creates the directory, which Resolve
 * does not.
 */
#include "platform/storage/DataDir.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "BuildConfig.h"
#include "platform/log/Log.h"

namespace eng {

namespace {

std::string& Explicit() {
    static std::string path;
    return path;
}

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    // getenv gives null for an unset variable; here that counts the same as an empty one, and the
    // next choice is tried.
    return v ? std::string(v) : std::string();
}

std::string Home() {
    std::string home = Env("HOME");
    if (!home.empty()) return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return ".";
}

// "/data/game//" becomes "/data/game", while "/" alone is kept.
std::string Trim(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

void DataDir::SetPath(std::string path) { Explicit() = std::move(path); }

std::string DataDir::Resolve() {
    if (!Explicit().empty()) return Trim(Explicit());
    if (std::string dir = Env(kEnvironmentVariable); !dir.empty()) return Trim(dir);
    // The folder name is added only to the shared locations below; the two choices above are used
    // without it.
    const std::string folder = buildconfig::kAppIdentifier;
    // Only an absolute XDG_DATA_HOME counts; a relative one is to be ignored.
    if (std::string xdg = Env("XDG_DATA_HOME"); !xdg.empty() && xdg.front() == '/') return Trim(xdg) + "/" + folder;
    return Trim(Home()) + "/.local/share/" + folder;
}

std::string DataDir::Path() {
    std::string dir = Resolve();
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) Log::Error("Could not create the data directory " + dir + ": " + ec.message());
    return dir;
}

}  // namespace eng
