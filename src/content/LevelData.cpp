// Where the authored levels come from, read once per process (every level reloads the scene):
// a file named for the run, else a file installed beside the executable, else the copy of
// data/levels.json built into the game. There is no other list.

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string_view>

#include "content/Scenes.h"
#include "platform/log/Log.h"
#include "platform/storage/AtomicFile.h"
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

std::string& GeneratorOverride() {
    static std::string path;
    return path;
}

std::optional<game::LevelGenerator>& GeneratorCache() {
    static std::optional<game::LevelGenerator> generator;
    return generator;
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
void SetGeneratorFile(std::string path) {
    GeneratorOverride() = std::move(path);
    GeneratorCache().reset();
}

std::string GeneratorFilePath() {
    if (!GeneratorOverride().empty()) return GeneratorOverride();
    if (const char* env = std::getenv("DUEL_GENERATOR_FILE"); env != nullptr && *env != '\0') return env;
    const std::string exeDir = ExecutableDir();
    if (!exeDir.empty()) {
        const std::filesystem::path beside = std::filesystem::path(exeDir) / "data" / "generator.json";
        std::error_code ec;
        if (std::filesystem::exists(beside, ec)) return beside.string();
    }
    return {};
}

game::LevelGenerator BuiltInGenerator() {
    std::string error;
    std::optional<game::LevelGenerator> g = game::ReadGenerator(BuiltInGeneratorJson(), "the built-in generator", error);
    if (!g) eng::Log::Error("Could not read the level generator from " + error);
    return g.value_or(game::LevelGenerator{});
}

const game::LevelGenerator& Generator() {
    if (!GeneratorCache()) {
        const std::string path = GeneratorFilePath();
        std::optional<game::LevelGenerator> read;
        if (!path.empty()) {
            std::string error;
            eng::Result<std::vector<uint8_t>> bytes = eng::ReadWholeFile(path, 1u << 20);
            if (!bytes) {
                error = path + ": " + bytes.error();
            } else {
                const std::vector<uint8_t>& b = *bytes;
                read = game::ReadGenerator(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()), path, error);
            }
            if (!read) {
                eng::Log::Error("Could not read the level generator from " + error);
                eng::Log::Error("Levels: could not use " + path + "; generating levels with the built-in numbers");
            }
        }
        GeneratorCache() = read ? *read : BuiltInGenerator();
    }
    return *GeneratorCache();
}

}  // namespace content
