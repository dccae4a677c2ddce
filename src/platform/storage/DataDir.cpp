/*
 * Picks the folder for per-user files from an explicit path, then the environment, then the home
 * directory, and makes it on request. Path() and Problem() both start from Resolve(), which
 * creates nothing and remembers nothing, so a later SetPath() or a changed variable shows in the
 * next call. Path() logs a failure and still returns the folder, while Problem() returns the
 * reason as text after trying a real write.
 */
#include "platform/storage/DataDir.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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

// Unset and empty variables look the same to the callers: both mean no choice was made.
std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::string Home() {
    std::string home = Env("HOME");
    if (!home.empty()) return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return ".";
}

// The size test keeps the root whole: "/data//" becomes "/data", but "///" stops at "/".
std::string Trim(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

void DataDir::SetPath(std::string path) { Explicit() = std::move(path); }

std::string DataDir::Resolve() {
    if (!Explicit().empty()) return Trim(Explicit());
    if (std::string dir = Env(kEnvironmentVariable); !dir.empty()) return Trim(dir);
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

std::string DataDir::Problem() {
    const std::string dir = Resolve();
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (!std::filesystem::is_directory(dir)) {
        if (std::filesystem::exists(dir)) return "the data folder " + dir + " is not a folder";
        return "cannot make the data folder " + dir + (ec ? ": " + ec.message() : std::string());
    }
    // The one sure test of a folder's permissions (and of a read-only mount) is to write in it.
    const std::string probe = dir + "/.write-test-" + std::to_string(::getpid());
    // O_EXCL and O_NOFOLLOW make the probe either a new file or a failure, so nothing already in
    // the folder is opened or written over.
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::string why = std::strerror(errno);
        if (!why.empty() && why[0] >= 'A' && why[0] <= 'Z') why[0] = static_cast<char>(why[0] - 'A' + 'a');
        return "cannot write in the data folder " + dir + ": " + why;
    }
    ::close(fd);
    ::unlink(probe.c_str());
    return {};
}

}  // namespace eng
