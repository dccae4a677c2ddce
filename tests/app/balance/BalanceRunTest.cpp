// A small run of the balance tool, checked against what the game itself kept: each player's
// save file and analytics events must tell the same story as levels.csv, summary.csv must
// follow from levels.csv, and every chart must be a real picture.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../../progression/account/Samples.h"
#include "platform/storage/AtomicFile.h"
#include "progression/account/AccountCodec.h"

namespace {

namespace fs = std::filesystem;

// Together these fix the table sizes the tests assert: 4 rows in players.csv and 4 * 10 = 40 in
// levels.csv.
constexpr int kPlayers = 4;
constexpr int kLevels = 10;

// Returns the command's exit status, or -1 if it did not exit normally, for instance when a signal
// ended it. A program the shell cannot find gives 127, which no check here accepts.
int Shell(const std::string& command) {
    const int rc = std::system(command.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

using Table = std::vector<std::map<std::string, std::string>>;

// Reads a table whose first line names the columns; each later line becomes a map from column name
// to cell. Cells are split at every comma, with no quoting, so a value must not contain one. A
// file that cannot be opened gives an empty table.
Table ReadCsv(const fs::path& file) {
    Table t;
    std::ifstream in(file);
    std::string line;
    std::vector<std::string> head;
    auto split = [](const std::string& l) {
        std::vector<std::string> cells;
        std::string cell;
        std::istringstream s(l);
        while (std::getline(s, cell, ',')) cells.push_back(cell);
        // getline yields nothing after a final comma, so "a,b," would give two cells; the empty
        // third one is added here to keep the count equal to the header's.
        if (!l.empty() && l.back() == ',') cells.emplace_back();
        return cells;
    };
    if (std::getline(in, line)) head = split(line);
    while (std::getline(in, line)) {
        const std::vector<std::string> cells = split(line);
        // EXPECT rather than ASSERT, because gtest's fatal assertions only work in functions that
        // return void.
        EXPECT_EQ(cells.size(), head.size()) << file << ": " << line;
        std::map<std::string, std::string> row;
        for (size_t i = 0; i < head.size() && i < cells.size(); ++i) row[head[i]] = cells[i];
        t.push_back(row);
    }
    return t;
}

// Both readers throw on a missing column or a cell that does not start with a number, and gtest
// reports the exception as a failure of the test.
int I(const std::map<std::string, std::string>& row, const std::string& key) { return std::stoi(row.at(key)); }
double D(const std::map<std::string, std::string>& row, const std::string& key) { return std::stod(row.at(key)); }

// Price of reaching the given upgrade level, the same for health and damage: level 1 costs 100,
// level 2 costs 150, level 3 costs 200.
int Cost(int levelBought) { return 100 + 50 * (levelBought - 1); }

// Two profiles of the test's own: one who never buys but the tutorial's upgrade, one who
// spends every coin, damage first.
constexpr const char* kProfiles = R"([
  {"Name": "miser", "Aim": "vital", "Purchase": "none", "UpgradeChance": 1.0},
  {"Name": "spender", "Aim": "body", "ReactionSeconds": 0.2, "ReactionSpread": 0.05,
   "Purchase": "damage", "UpgradeChance": 1.0, "PurchasesPerVisit": 0, "SkinChance": 1.0}
])";

// Runs the tool once for the whole suite and shares its output directory between the tests, which
// is why the state is static. Tests may read that output but should not change it, since their
// order must not matter.
class BalanceRun : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new accounttest::TempDir();
        out_ = fs::path(dir_->path()) / "run";
        const fs::path profiles = fs::path(dir_->path()) / "profiles.json";
        std::ofstream(profiles) << kProfiles;
        // The fixed seed is part of the command, and both output streams go to console.txt, the
        // file that SetUp names when the run has failed.
        const std::string cmd = std::string(DUEL_BALANCE) + " --players " + std::to_string(kPlayers) + " --levels " +
                                std::to_string(kLevels) + " --seed 7 --jobs 0 --profiles-file '" + profiles.string() +
                                "' --out '" + out_.string() + "' > '" + dir_->path() + "/console.txt' 2>&1";
        rc_ = Shell(cmd);
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    // A fatal failure in SetUp keeps the test's body from running, so no test reads the tables of
    // a failed run.
    void SetUp() override { ASSERT_EQ(rc_, 0) << "the run failed; its console: " << dir_->path() << "/console.txt"; }

    static accounttest::TempDir* dir_;
    static fs::path out_;
    static int rc_;
};

accounttest::TempDir* BalanceRun::dir_ = nullptr;
fs::path BalanceRun::out_;
// Starts at a value other than 0, so a run that never took place counts as failed.
int BalanceRun::rc_ = -1;

// Checks three records of each player against one another: his rows in levels.csv, the final save
// file and the event log. The save is compared with the last row, then the events are replayed in
// order, keeping coins and upgrade levels by hand and comparing them at each finished duel.
TEST_F(BalanceRun, EveryPlayersRowsAgreeWithHisSaveFileAndEvents) {
    const Table levels = ReadCsv(out_ / "levels.csv");
    const Table players = ReadCsv(out_ / "players.csv");
    ASSERT_EQ(players.size(), static_cast<size_t>(kPlayers));
    ASSERT_EQ(levels.size(), static_cast<size_t>(kPlayers * kLevels));
    for (const auto& p : players) {
        SCOPED_TRACE("player " + p.at("player"));
        EXPECT_EQ(p.at("failure"), "");
        std::vector<std::map<std::string, std::string>> rows;
        for (const auto& r : levels) {
            // Rows keep their order in the file, and the replay below relies on it: the n-th
            // finished duel in the events is matched with the n-th row.
            if (r.at("player") == p.at("player")) rows.push_back(r);
        }
        ASSERT_EQ(rows.size(), static_cast<size_t>(kLevels));
        const fs::path data = out_ / p.at("data_dir");

        // The save at the end: the level reached, the coins in hand and the upgrade levels.
        eng::Result<std::vector<uint8_t>> bytes = eng::ReadWholeFile((data / "SaveData.nak").string());
        ASSERT_TRUE(bytes) << bytes.error();
        eng::Result<game::AccountData> save = game::DecodeAccount(*bytes);
        ASSERT_TRUE(save) << save.error();
        int wins = 0;
        for (const auto& r : rows) wins += I(r, "won");
        // Only a won duel raises the level, so the final Level equals the number of wins.
        EXPECT_EQ(save->Level, wins);
        // A row's level counts from 1 and is the one played, while the save already points past a
        // win. With 7 wins, Level + 1 is 8: the last row must say 7 if that duel was won, 8 if it
        // was lost.
        EXPECT_EQ(save->Level + 1 - (I(rows.back(), "won") ? 1 : 0), I(rows.back(), "level"));
        EXPECT_EQ(save->Currency, I(rows.back(), "coins_after"));
        // An upgrade never bought may have no entry in the map, which counts as level 0.
        EXPECT_EQ(save->Upgrades.contains(game::UpgradeType::Health) ? save->Upgrades.at(game::UpgradeType::Health) : 0,
                  I(rows.back(), "health_level"));
        EXPECT_EQ(save->Upgrades.contains(game::UpgradeType::Damage) ? save->Upgrades.at(game::UpgradeType::Damage) : 0,
                  I(rows.back(), "damage_level"));

        // The events, in order: purchases before a duel, then its outcome. The coins follow:
        // what the last duel left, less the purchases, plus what this one paid.
        std::ifstream events(data / "events.jsonl");
        std::string line;
        size_t duel = 0;
        // The replay starts from a new account: no coins and no upgrades. Nothing is reset between
        // duels, so one wrong price or payout shows in every later balance.
        int coins = 0, health = 0, damage = 0;
        while (std::getline(events, line)) {
            const nlohmann::json e = nlohmann::json::parse(line);
            const std::string name = e.at("name");
            if (name == "Upgrade Purchased") {
                const int bought = e.at("parameters").at("Upgrade Level");
                // The event carries the level reached by the purchase, which is what Cost expects:
                // the first purchase says 1 and takes 100 coins.
                coins -= Cost(bought);
                (e.at("parameters").at("Name") == "Health" ? health : damage) = bought;
            } else if (name == "Level Completed") {
                // Stops before rows[duel] would read past the end, if the log holds more finished
                // duels than the table.
                ASSERT_LT(duel, rows.size());
                const auto& r = rows[duel];
                // The event's level counts from 0 and the row's from 1.
                EXPECT_EQ(e.at("parameters").at("Level").get<int>() + 1, I(r, "level")) << "duel " << duel;
                EXPECT_EQ(e.at("parameters").at("Outcome").get<bool>(), I(r, "won") == 1) << "duel " << duel;
                EXPECT_EQ(health, I(r, "health_level")) << "duel " << duel;
                EXPECT_EQ(damage, I(r, "damage_level")) << "duel " << duel;
                // Full health and damage per hit from the upgrades.
                EXPECT_EQ(I(r, "player_health"), 35 + 25 * health);
                EXPECT_EQ(I(r, "player_damage"), 10 + 15 * damage);
                coins += I(r, "coins_earned");
                EXPECT_EQ(coins, I(r, "coins_after")) << "duel " << duel;
                // A lost duel pays too, so this holds whatever the outcome.
                EXPECT_GT(I(r, "coins_earned"), 0);
                EXPECT_GE(I(r, "damage_taken"), 0);
                EXPECT_LE(I(r, "damage_taken"), I(r, "player_health"));
                EXPECT_LE(I(r, "headshots"), I(r, "shots"));
                EXPECT_GT(D(r, "duel_seconds"), 0.0);
                ++duel;
            }
        }
        // Catches a log with too few finished duels, which the loop alone would let pass.
        EXPECT_EQ(duel, rows.size());

        // The profiles' purchase rules, seen in the rows: the miser has only the tutorial's
        // upgrade; the spender leaves the menu unable to pay for either upgrade.
        if (p.at("profile") == "miser") {
            EXPECT_EQ(I(rows.back(), "health_level") + I(rows.back(), "damage_level"), 1);
        } else {
            // The first duel is left out: the account starts with no coins, so there was nothing
            // to spend before it.
            for (size_t k = 1; k < rows.size(); ++k) {
                const auto& r = rows[k];
                // Taking this duel's pay off the final balance gives what he carried out of the
                // menu: 120 after earning 80 means 40 in hand.
                const int inHand = I(r, "coins_after") - I(r, "coins_earned");
                // The limit is the cheaper of the two next upgrades. At health 1 and damage 3 they
                // cost 150 and 250, so he must hold fewer than 150 coins.
                EXPECT_LT(inHand, std::min(Cost(I(r, "health_level") + 1), Cost(I(r, "damage_level") + 1))) << "duel " << k;
            }
            EXPECT_GT(I(rows.back(), "damage_level"), I(rows.back(), "health_level"));
        }
    }
}

// Recomputes each summary row from levels.csv, without using the tool's own arithmetic.
TEST_F(BalanceRun, SummaryFollowsFromTheRows) {
    const Table levels = ReadCsv(out_ / "levels.csv");
    const Table summary = ReadCsv(out_ / "summary.csv");
    struct Cell {
        int duels = 0, wins = 0;
        std::vector<double> seconds, earned, after;
    };
    // Duels are grouped by profile and level. A lost level is played again, so one player can add
    // several duels to a cell, and later levels may have fewer.
    std::map<std::pair<std::string, int>, Cell> cells;
    for (const auto& r : levels) {
        Cell& c = cells[{r.at("profile"), I(r, "level")}];
        ++c.duels;
        c.wins += I(r, "won");
        c.seconds.push_back(D(r, "duel_seconds"));
        c.earned.push_back(I(r, "coins_earned"));
        c.after.push_back(I(r, "coins_after"));
    }
    // Takes its list by value because it sorts it. An odd count gives the middle value, an even
    // one the mean of the middle two: 1, 3, 4, 10 gives 3.5. The list must not be empty, and each
    // cell holds at least one duel.
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        const size_t m = v.size() / 2;
        return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
    };
    // Equal sizes, together with the throwing lookup below, show up a summary row without duels
    // behind it.
    ASSERT_EQ(summary.size(), cells.size());
    for (const auto& s : summary) {
        SCOPED_TRACE(s.at("profile") + " level " + s.at("level"));
        const Cell& c = cells.at({s.at("profile"), I(s, "level")});
        EXPECT_EQ(I(s, "duels"), c.duels);
        EXPECT_EQ(I(s, "wins"), c.wins);
        const double p = static_cast<double>(c.wins) / c.duels;
        EXPECT_NEAR(D(s, "win_rate"), p, 1e-4);
        // Wilson's 95% interval.
        const double z = 1.96, n = c.duels;
        // For 4 wins in 4 duels, p is 1, centre about 0.755 and half about 0.245, so the interval
        // is 0.51 to 1. It keeps its width even when every duel was won, where one based on p * (1
        // - p) alone would shrink to a point.
        const double centre = (p + z * z / (2 * n)) / (1 + z * z / n);
        const double half = z / (1 + z * z / n) * std::sqrt(p * (1 - p) / n + z * z / (4 * n * n));
        EXPECT_NEAR(D(s, "win_low"), std::max(0.0, centre - half), 2e-4);
        EXPECT_NEAR(D(s, "win_high"), std::min(1.0, centre + half), 2e-4);
        EXPECT_LE(D(s, "win_low"), D(s, "win_rate"));
        EXPECT_GE(D(s, "win_high"), D(s, "win_rate"));
        EXPECT_NEAR(D(s, "median_duel_seconds"), median(c.seconds), 1e-3);
        EXPECT_NEAR(D(s, "median_coins_earned"), median(c.earned), 0.05);
        EXPECT_NEAR(D(s, "median_coins_after"), median(c.after), 0.05);
    }
}

// Compares only the eight-byte PNG signature; the callers add a size check. The lengths are given
// explicitly because sig has no terminating zero, and gcount rejects a file shorter than eight
// bytes.
bool IsPng(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    char sig[8] = {};
    in.read(sig, 8);
    return in.gcount() == 8 && std::string(sig, 8) == std::string("\x89PNG\r\n\x1a\n", 8);
}

TEST_F(BalanceRun, EveryChartIsAPictureInTheReportAndInAComparison) {
    const char* charts[] = {"winrate.png", "coins.png", "duration.png", "strength.png"};
    std::ifstream page(out_ / "report.html");
    const std::string html((std::istreambuf_iterator<char>(page)), std::istreambuf_iterator<char>());
    EXPECT_NE(html.find("seed"), std::string::npos);
    for (const char* chart : charts) {
        SCOPED_TRACE(chart);
        EXPECT_TRUE(IsPng(out_ / chart));
        EXPECT_GT(fs::file_size(out_ / chart), 10000u);
        EXPECT_NE(html.find(chart), std::string::npos);
    }
    const fs::path compare = fs::path(dir_->path()) / "compare";
    // The run is compared with itself, which is enough to show that the comparison draws every
    // chart without needing a second run.
    ASSERT_EQ(Shell(std::string(DUEL_BALANCE) + " --compare '" + out_.string() + "' '" + out_.string() + "' --out '" +
                    compare.string() + "' > /dev/null 2>&1"),
              0);
    for (const char* chart : charts) {
        SCOPED_TRACE(std::string("compare ") + chart);
        EXPECT_TRUE(IsPng(compare / chart));
        EXPECT_GT(fs::file_size(compare / chart), 10000u);
    }
    EXPECT_TRUE(fs::exists(compare / "report.html"));
}

// A player of the profile "bot" is the headless game with his seed, line for line.
TEST(BalanceTool, TheBotProfilePlaysAsTheHeadlessGame) {
    accounttest::TempDir dir;
    const fs::path out = fs::path(dir.path()) / "run";
    ASSERT_EQ(Shell(std::string(DUEL_BALANCE) + " --players 1 --levels 4 --seed 3 --profiles bot --no-charts --out '" +
                    out.string() + "' > /dev/null 2>&1"),
              0);
    const Table players = ReadCsv(out / "players.csv");
    ASSERT_EQ(players.size(), 1u);
    const fs::path game = fs::path(dir.path()) / "game";
    // The seed comes from players.csv, not from the command above, as the tool's seed is for the
    // run and this one is the player's. Only standard output is kept, since that is what bot.txt
    // is compared with.
    ASSERT_EQ(Shell(std::string(DUEL_GAME) + " --headless --levels 4 --seed " + players[0].at("seed") + " --data-dir '" +
                    game.string() + "' > '" + dir.path() + "/game.txt' 2>/dev/null"),
              0);
    auto read = [](const fs::path& f) {
        std::ifstream in(f);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const std::string lines = read(fs::path(dir.path()) / "game.txt");
    // Needed because read returns an empty string for a file it cannot open, and two empty strings
    // would compare equal.
    EXPECT_NE(lines.find("done after 4 levels"), std::string::npos);
    EXPECT_EQ(read(out / players[0].at("data_dir") / "bot.txt"), lines);
}

TEST(BalanceTool, RefusesBadArgumentsAndOtherFilesDirectories) {
    accounttest::TempDir dir;
    const std::string tool = DUEL_BALANCE;
    // Asking for exactly 2 tells a refusal from a program that was not found (127) or was ended by
    // a signal (-1).
    EXPECT_EQ(Shell(tool + " --players 0 --out '" + dir.path() + "/a' > /dev/null 2>&1"), 2);
    EXPECT_EQ(Shell(tool + " --levels x --out '" + dir.path() + "/a' > /dev/null 2>&1"), 2);
    EXPECT_EQ(Shell(tool + " --profiles nobody --out '" + dir.path() + "/a' > /dev/null 2>&1"), 2);
    EXPECT_EQ(Shell(tool + " --frobnicate > /dev/null 2>&1"), 2);
    // The directory holds no run at this point, so there is nothing to compare.
    EXPECT_EQ(Shell(tool + " --compare '" + dir.path() + "' '" + dir.path() + "' > /dev/null 2>&1"), 2);
    // A directory that is not an earlier run is left as it is.
    std::ofstream(fs::path(dir.path()) / "notes.txt") << "mine";
    EXPECT_EQ(Shell(tool + " --players 1 --levels 1 --no-charts --out '" + dir.path() + "' > /dev/null 2>&1"), 2);
    EXPECT_TRUE(fs::exists(fs::path(dir.path()) / "notes.txt"));
    // The refusal must come before any output is written, not just end in the right status.
    EXPECT_FALSE(fs::exists(fs::path(dir.path()) / "levels.csv"));
}

}  // namespace
