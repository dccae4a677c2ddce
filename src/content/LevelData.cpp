// Where the authored levels come from, read once per process (every level reloads the scene).

#include <cstdlib>
#include <filesystem>
#include <optional>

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

game::Level L(int skin, int health, int damage, std::optional<game::Variety> variety = std::nullopt) {
    return game::Level{skin, health, damage, variety};
}

}  // namespace

void SetLevelsFile(std::string path) {
    OverridePath() = std::move(path);
    Cache().reset();
}

std::string LevelsFilePath() {
    if (!OverridePath().empty()) return OverridePath();
    if (const char* env = std::getenv("DUEL_LEVELS_FILE"); env != nullptr && *env != '\0') return env;
    const std::string exeDir = ExecutableDir();
    if (!exeDir.empty()) {
        const std::filesystem::path beside = std::filesystem::path(exeDir) / "data" / "levels.json";
        std::error_code ec;
        if (std::filesystem::exists(beside, ec)) return beside.string();
    }
    return std::string(DUEL_SOURCE_DIR) + "/data/levels.json";
}

std::vector<game::Level> BuiltInLevels() {
    game::Variety chest;
    chest.ChestArmor = true;
    game::Variety barrel;
    barrel.MiddleBarrel = true;
    return {L(1, 40, 5), L(2, 50, 6), L(3, 60, 7, barrel), L(4, 70, 8, chest), L(5, 80, 9)};
}

const std::vector<game::Level>& AuthoredLevels() {
    if (!Cache()) {
        const std::string path = LevelsFilePath();
        std::error_code ec;
        std::optional<std::vector<game::Level>> read;
        if (!std::filesystem::exists(path, ec)) {
            eng::Log::Error("Levels: no authored levels at " + path + "; using the built-in list");
        } else {
            // LoadLevels logs what is wrong with a file it refuses.
            read = game::LoadLevels(path);
            if (!read) eng::Log::Error("Levels: could not read " + path + "; using the built-in list");
        }
        Cache() = read ? std::move(*read) : BuiltInLevels();
    }
    return *Cache();
}

void ReloadAuthoredLevels() { Cache().reset(); }

}  // namespace content
