// Where the authored levels come from, read once per process (every level reloads the scene):
// a file named for the run, else a file installed beside the executable, else the copy of
// data/levels.json built into the game. There is no other list.

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string_view>

#include "content/Scenes.h"
#include "platform/log/Log.h"
#include "progression/LevelMgr.h"

namespace content {

namespace {

std::string& OverridePath() {
    static std::string path;
    return path;
}

std::optional<std::vector<game::Level>>& Cache() {
    static std::optional<std::vector<game::Level>> levels;
    return levels;
}

std::string ExecutableDir() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.parent_path().string();
}

// The file named for this run: SetLevelsFile(), else DUEL_LEVELS_FILE; empty for none.
std::string NamedPath() {
    if (!OverridePath().empty()) return OverridePath();
    if (const char* env = std::getenv("DUEL_LEVELS_FILE"); env != nullptr && *env != '\0') return env;
    return {};
}

}  // namespace

// data/levels.json as it was when the game was built (a generated source).
std::string_view BuiltInLevelsJson();

void SetLevelsFile(std::string path) {
    OverridePath() = std::move(path);
    Cache().reset();
}

std::string LevelsFilePath() {
    if (std::string named = NamedPath(); !named.empty()) return named;
    const std::string exeDir = ExecutableDir();
    if (!exeDir.empty()) {
        const std::filesystem::path beside = std::filesystem::path(exeDir) / "data" / "levels.json";
        std::error_code ec;
        if (std::filesystem::exists(beside, ec)) return beside.string();
    }
    return {};
}

std::vector<game::Level> BuiltInLevels() {
    // The build made this copy from the same file, which the tests read as well; a copy that
    // does not parse has been logged by ParseLevels, and every level is then a generated one.
    std::optional<std::vector<game::Level>> levels = game::ParseLevels(BuiltInLevelsJson(), "the built-in levels", kSkinCount);
    return levels ? std::move(*levels) : std::vector<game::Level>{};
}

const std::vector<game::Level>& AuthoredLevels() {
    if (!Cache()) {
        const std::string path = LevelsFilePath();
        std::optional<std::vector<game::Level>> read;
        if (!path.empty()) {
            // LoadLevels logs what is wrong with a file it cannot read or refuses.
            read = game::LoadLevels(path, kSkinCount);
            if (!read) eng::Log::Error("Levels: could not use " + path + "; playing the built-in copy of the levels");
        }
        Cache() = read ? std::move(*read) : BuiltInLevels();
    }
    return *Cache();
}

void ReloadAuthoredLevels() { Cache().reset(); }

eng::Result<std::vector<game::Level>> CheckLevelsFile(const std::string& path) { return game::ReadLevelsFile(path, kSkinCount); }

}  // namespace content
