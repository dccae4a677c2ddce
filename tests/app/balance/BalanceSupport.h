#pragma once
// What the balance tool's tests share: running the tool, reading its CSVs, and the runs they
// look at, each made once per test process and only when a test asks for it.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../account/Samples.h"

namespace balancetest {

namespace fs = std::filesystem;

inline int Shell(const std::string& command) {
    const int rc = std::system(command.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

inline std::string Read(const fs::path& f) {
    std::ifstream in(f, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

using Row = std::map<std::string, std::string>;
using Table = std::vector<Row>;

inline std::vector<std::string> SplitCsv(const std::string& l) {
    std::vector<std::string> cells;
    std::string cell;
    std::istringstream s(l);
    while (std::getline(s, cell, ',')) cells.push_back(cell);
    if (!l.empty() && l.back() == ',') cells.emplace_back();
    return cells;
}

inline Table ReadCsv(const fs::path& file) {
    Table t;
    std::ifstream in(file);
    std::string line;
    std::vector<std::string> head;
    if (std::getline(in, line)) head = SplitCsv(line);
    while (std::getline(in, line)) {
        const std::vector<std::string> cells = SplitCsv(line);
        EXPECT_EQ(cells.size(), head.size()) << file << ": " << line;
        Row row;
        for (size_t i = 0; i < head.size() && i < cells.size(); ++i) row[head[i]] = cells[i];
        t.push_back(row);
    }
    return t;
}

inline int I(const Row& row, const std::string& key) { return std::stoi(row.at(key)); }
inline double D(const Row& row, const std::string& key) { return std::stod(row.at(key)); }

// The test's own profiles: one who never buys but the tutorial's upgrade, one who spends every
// coin, damage first, and one who gives up after two lost duels in a row.
constexpr const char* kProfiles = R"([
  {"Name": "miser", "Aim": "vital", "Purchase": "none", "UpgradeChance": 1.0},
  {"Name": "spender", "Aim": "body", "ReactionSeconds": 0.2, "ReactionSpread": 0.05,
   "Purchase": "damage", "UpgradeChance": 1.0, "PurchasesPerVisit": 0, "SkinChance": 1.0},
  {"Name": "quitter", "Aim": "head", "Purchase": "health", "UpgradeChance": 1.0, "QuitAfterLosses": 2}
])";
// A player who waits for the head: he loses where one enemy shot kills him.
constexpr const char* kHeadProfile = R"([{"Name": "sharpie", "Aim": "head", "Purchase": "none"}])";

// Five authored levels as the game's first (the fifth duel is the bonus level), then a sixth
// whose one shot kills: the players who wait for the head lose it nearly always.
constexpr const char* kHardLevels = R"([
  {"SkinId": 1, "Health": 30, "Damage": 5}, {"SkinId": 2, "Health": 40, "Damage": 6},
  {"SkinId": 3, "Health": 50, "Damage": 7}, {"SkinId": 4, "Health": 60, "Damage": 8},
  {"SkinId": 5, "Health": 60, "Damage": 8}, {"SkinId": 6, "Health": 300, "Damage": 200}
])";
// For the comparisons: a third level that the head-waiter wins most of the time, and the same
// made much harder.
constexpr const char* kFairLevels = R"([
  {"SkinId": 1, "Health": 30, "Damage": 5}, {"SkinId": 2, "Health": 40, "Damage": 6},
  {"SkinId": 3, "Health": 40, "Damage": 40}
])";
constexpr const char* kHarshLevels = R"([
  {"SkinId": 1, "Health": 30, "Damage": 5}, {"SkinId": 2, "Health": 40, "Damage": 6},
  {"SkinId": 3, "Health": 300, "Damage": 60}
])";

constexpr int kPlayers = 6;
constexpr int kLevels = 8;

// The runs, in one temporary folder per test process.
class Runs {
public:
    static Runs& Get() {
        static Runs runs;
        return runs;
    }
    const fs::path& dir() const { return dirPath_; }
    // A run; `levels` and `profiles` name the files above; made on first use.
    const fs::path& Run(const std::string& name, const std::string& levels, int seed, bool charts = true,
                        const std::string& profiles = "profiles.json", int players = kPlayers, int duels = kLevels) {
        auto it = runs_.find(name);
        if (it != runs_.end()) return it->second;
        const fs::path out = dirPath_ / name;
        const std::string cmd = std::string(DUEL_BALANCE) + " --players " + std::to_string(players) + " --levels " +
                                std::to_string(duels) + " --seed " + std::to_string(seed) + " --jobs 0 --profiles-file '" +
                                (dirPath_ / profiles).string() + "' --levels-file '" + (dirPath_ / levels).string() + "'" +
                                (charts ? "" : " --no-charts") + " --out '" + out.string() + "' > '" +
                                (dirPath_ / (name + ".txt")).string() + "' 2>&1";
        const int rc = Shell(cmd);
        EXPECT_EQ(rc, 0) << "the run " << name << " failed: " << Read(dirPath_ / (name + ".txt"));
        return runs_.emplace(name, out).first->second;
    }
    // The test's standard run: the hard levels, seed 7.
    const fs::path& Main() { return Run("main", "hard.json", 7); }

private:
    Runs() : dirPath_(tmp_.path()) {
        std::ofstream(dirPath_ / "profiles.json") << kProfiles;
        std::ofstream(dirPath_ / "hard.json") << kHardLevels;
        std::ofstream(dirPath_ / "head.json") << kHeadProfile;
        std::ofstream(dirPath_ / "fair.json") << kFairLevels;
        std::ofstream(dirPath_ / "harsh.json") << kHarshLevels;
    }
    accounttest::TempDir tmp_;
    fs::path dirPath_;
    std::map<std::string, fs::path> runs_;
};

}  // namespace balancetest
