/*
 * Gathers and checks what a run plays. For each of three inputs LoadInputs takes the path from the
 * options, else the one the content functions give, and Take fills in the text, from the file or,
 * for an empty path, from the built-in copy. The readers then parse that same kept text, so the
 * hash and the checks concern the same bytes. The first failure ends the load with `error` set and
 * may leave `in` partly filled.
 */
#include "app/balance/Inputs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "app/balance/Sha256.h"
#include "content/Scenes.h"
#include "progression/LevelMgr.h"

namespace balance {

bool ReadRegularFile(const std::string& path, std::string& bytes, std::string& error) {
    constexpr size_t kMax = 16u << 20;
    // O_NONBLOCK makes the open of a FIFO without a writer return at once; the type check below
    // then turns it away.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    // Asked of the open descriptor, not the path, so the file checked is the one that is read.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        error = path + " is not a regular file";
        return false;
    }
    if (static_cast<size_t>(st.st_size) > kMax) {
        close(fd);
        error = path + " is larger than 16 MB";
        return false;
    }
    bytes.clear();
    char buf[65536];
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = path + ": " + std::strerror(errno);
            close(fd);
            return false;
        }
        if (n == 0) break;
        bytes.append(buf, static_cast<size_t>(n));
        // Checked again while reading, since a file can grow after fstat or report a size smaller
        // than what it yields.
        if (bytes.size() > kMax) {
            close(fd);
            error = path + " is larger than 16 MB";
            return false;
        }
    }
    close(fd);
    return true;
}

namespace {

// The file named (or found where the game looks), else the built-in text.
bool Take(const std::string& path, std::string_view builtIn, const char* name, InputFile& f, std::string& error) {
    f.path = path;
    if (path.empty()) {
        f.label = std::string("built-in ") + name;
        f.text = std::string(builtIn);
    } else {
        f.label = path;
        if (!ReadRegularFile(path, f.text, error)) return false;
    }
    f.sha256 = Sha256Hex(f.text);
    return true;
}

}  // namespace

bool LoadInputs(const Options& o, Inputs& in, std::string& error) {
    const std::string profilesPath = !o.profilesFile.empty() ? o.profilesFile : content::ProfilesFilePath();
    if (!Take(profilesPath, content::BuiltInProfilesJson(), "data/profiles.json", in.profilesFile, error)) return false;
    std::optional<std::vector<content::PlayerProfile>> profiles =
        content::ReadProfiles(in.profilesFile.text, in.profilesFile.label, error);
    if (!profiles) return false;
    in.profiles = std::move(*profiles);
    in.names = o.profiles;
    // No profile asked for means all of them, in the file's order; names from the options keep
    // their own order and are looked up below.
    if (in.names.empty()) {
        for (const content::PlayerProfile& p : in.profiles) in.names.push_back(p.name);
    }
    for (const std::string& n : in.names) {
        bool found = false;
        for (const content::PlayerProfile& p : in.profiles) found = found || p.name == n;
        if (!found) {
            error = "no player profile \"" + n + "\" in " + in.profilesFile.label;
            return false;
        }
    }

    const std::string levelsPath = !o.levelsFile.empty() ? o.levelsFile : content::LevelsFilePath();
    if (!Take(levelsPath, content::BuiltInLevelsJson(), "data/levels.json", in.levels, error)) return false;
    {
        // The game's own check of a levels file, with the skins the scene has.
        eng::Result<std::vector<game::Level>> levels = game::ReadLevels(in.levels.text, in.levels.label, content::kSkinCount);
        if (!levels) {
            error = levels.error();
            return false;
        }
        in.authoredLevels = static_cast<int>(levels->size());
    }

    const std::string generatorPath = !o.generatorFile.empty() ? o.generatorFile : content::GeneratorFilePath();
    if (!Take(generatorPath, content::BuiltInGeneratorJson(), "data/generator.json", in.generator, error)) return false;
    if (!game::ReadGenerator(in.generator.text, in.generator.label, error)) return false;
    return true;
}

}  // namespace balance
