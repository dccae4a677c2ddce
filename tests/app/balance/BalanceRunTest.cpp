// A small run of the balance tool, checked against what the game itself kept: each player's
// save file and analytics events must tell the same story as levels.csv (the coins to the
// coin), summary.csv and funnel.csv must follow from levels.csv, and every chart must be a
// real picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include <nlohmann/json.hpp>

#include "BalanceSupport.h"
#include "account/AccountCodec.h"
#include "platform/storage/AtomicFile.h"

namespace {

using namespace balancetest;

// The price of reaching a level, not of leaving it: 100 for level 1, 150 for level 2, 200 for
// level 3.
int Cost(int levelBought) { return 100 + 50 * (levelBought - 1); }

// An upgrade that the map does not hold counts as level 0; at() is called only once the key is
// known to exist.
int Level(const game::AccountData& a, game::UpgradeType t) { return a.Upgrades.contains(t) ? a.Upgrades.at(t) : 0; }

TEST(BalanceRun, EveryPlayersRowsAgreeWithHisSaveFileAndEvents) {
    const fs::path out = Runs::Get().Main();
    const Table levels = ReadCsv(out / "levels.csv");
    const Table players = ReadCsv(out / "players.csv");
    ASSERT_EQ(players.size(), static_cast<size_t>(kPlayers));
    int quitters = 0, quits = 0, bottles = 0;
    for (const auto& p : players) {
        SCOPED_TRACE("player " + p.at("player") + " " + p.at("profile"));
        EXPECT_EQ(p.at("failure"), "");
        Table rows;
        // The player's rows are kept in file order. The checks below read them as his duels in the
        // order he played them.
        for (const auto& r : levels) {
            if (r.at("player") == p.at("player")) rows.push_back(r);
        }
        // The quitter leaves after his second loss in a row, and not before; the others play
        // every duel.
        if (p.at("profile") == "quitter") {
            ++quitters;
            int inRow = 0;
            for (size_t k = 0; k < rows.size(); ++k) {
                // A win sets the count back to 0. Loss, win, loss, loss counts 1, 0, 1, 2, so
                // `quit` must be set on the fourth duel and on no other.
                inRow = I(rows[k], "won") ? 0 : inRow + 1;
                EXPECT_EQ(I(rows[k], "quit"), inRow == 2 ? 1 : 0) << "duel " << k;
                if (inRow == 2) {
                    EXPECT_EQ(k + 1, rows.size()) << "he played on after giving up";
                    EXPECT_EQ(p.at("quit_level"), rows[k].at("level"));
                    ++quits;
                }
            }
            // A quitter who never lost twice in a row has no quit row, and must have played as
            // many duels as the others.
            if (I(rows.back(), "quit") == 0) {
                EXPECT_EQ(rows.size(), static_cast<size_t>(kLevels));
            }
        } else {
            ASSERT_EQ(rows.size(), static_cast<size_t>(kLevels));
            EXPECT_EQ(p.at("quit_level"), "");
        }
        const fs::path data = out / p.at("data_dir");

        // The save at the end: the level reached, the coins in hand and the upgrade levels.
        eng::Result<std::vector<uint8_t>> bytes = eng::ReadWholeFile((data / "SaveData.nak").string());
        ASSERT_TRUE(bytes) << bytes.error();
        eng::Result<game::AccountData> save = game::DecodeAccount(*bytes);
        ASSERT_TRUE(save) << save.error();
        int wins = 0, earned = 0, spent = 0;
        for (const auto& r : rows) {
            wins += I(r, "won");
            earned += I(r, "coins_earned");
            spent += I(r, "coins_spent");
        }
        // The saved level starts at 0 and rises by one with each win, so it equals the number of
        // wins.
        EXPECT_EQ(save->Level, wins);
        // The rows number levels from 1. After five wins the last duel was at level 5 if it was
        // won, and at level 6 if it was lost.
        EXPECT_EQ(save->Level + 1 - (I(rows.back(), "won") ? 1 : 0), I(rows.back(), "level"));
        // A new account starts with no coins: what came in less what went out is what he holds.
        EXPECT_EQ(earned - spent, save->Currency);
        EXPECT_EQ(save->Currency, I(rows.back(), "coins_after"));
        EXPECT_EQ(Level(*save, game::UpgradeType::Health), I(rows.back(), "health_level"));
        EXPECT_EQ(Level(*save, game::UpgradeType::Damage), I(rows.back(), "damage_level"));

        // The events, in order: purchases before a duel, then its outcome. The coins follow:
        // what the last duel left, less the purchases, plus what this one paid.
        std::ifstream events(data / "events.jsonl");
        std::string line;
        size_t duel = 0;
        // health, damage and coins carry over from duel to duel, while `bought` collects the
        // purchases since the last duel and goes back to 0 after each one.
        int coins = 0, health = 0, damage = 0, bought = 0;
        while (std::getline(events, line)) {
            const nlohmann::json e = nlohmann::json::parse(line);
            const std::string name = e.at("name");
            if (name == "Upgrade Purchased") {
                const int level = e.at("parameters").at("Upgrade Level");
                // The event gives the level reached by the purchase, so an event with level 2 adds
                // 150.
                bought += Cost(level);
                (e.at("parameters").at("Name") == "Health" ? health : damage) = level;
            } else if (name == "Level Completed") {
                // Guards the index: more outcome events than rows would otherwise read past the
                // end.
                ASSERT_LT(duel, rows.size());
                const auto& r = rows[duel];
                SCOPED_TRACE("duel " + std::to_string(duel));
                // The event counts levels from 0 and the row from 1.
                EXPECT_EQ(e.at("parameters").at("Level").get<int>() + 1, I(r, "level"));
                EXPECT_EQ(e.at("parameters").at("Outcome").get<bool>(), I(r, "won") == 1);
                EXPECT_EQ(health, I(r, "health_level"));
                EXPECT_EQ(damage, I(r, "damage_level"));
                // Upgrade level 0 means 35 health and 10 damage; level 2 means 85 health and 40
                // damage.
                EXPECT_EQ(I(r, "player_health"), 35 + 25 * health);
                EXPECT_EQ(I(r, "player_damage"), 10 + 15 * damage);
                // Spent: the purchases of the menu before this duel, by the events' prices.
                EXPECT_EQ(I(r, "coins_spent"), bought);
                // With 200 coins left over, an upgrade bought for 150 and 300 earned, the player
                // must hold 350.
                coins += I(r, "coins_earned") - bought;
                bought = 0;
                EXPECT_EQ(coins, I(r, "coins_after"));
                // Earned, by source: a won duel's pay is 100 x the new level + 100 plus the
                // bottles; a lost one 35 % of 100 x the level + 100.
                const int lv = I(r, "level");
                EXPECT_EQ(I(r, "coins_earned"),
                          I(r, "earned_win") + I(r, "earned_loss") + I(r, "earned_bonus") + I(r, "earned_skin"));
                if (I(r, "won") == 1) {
                    // A win at level 2 pays 300, and a win at level 3 pays 400.
                    EXPECT_EQ(I(r, "earned_win"), lv * 100 + 100);
                    EXPECT_EQ(I(r, "earned_loss"), 0);
                } else {
                    // In the row's numbering a loss pays 35 % of 100 x the level: 35 at level 1,
                    // 105 at level 3. The product is a floating-point number that may fall just
                    // under the whole one, so it is rounded and not cut off.
                    EXPECT_EQ(I(r, "earned_loss"), static_cast<int>(std::nearbyint((lv * 100) * 0.35)));
                    EXPECT_EQ(I(r, "earned_win"), 0);
                }
                if (I(r, "bonus") == 0 || I(r, "won") == 0) {
                    EXPECT_EQ(I(r, "earned_bonus"), 0) << "bottles only on a won bonus level";
                }
                // Added up over all players. The check after the loop needs the sum to be above
                // zero, so the rule for bottles cannot pass merely because none were ever paid.
                bottles += I(r, "earned_bonus");
                EXPECT_EQ(I(r, "earned_skin"), 0);
                EXPECT_GE(I(r, "damage_taken"), 0);
                EXPECT_LE(I(r, "damage_taken"), I(r, "player_health"));
                EXPECT_LE(I(r, "headshots"), I(r, "shots"));
                EXPECT_GT(D(r, "duel_seconds"), 0.0);
                EXPECT_GT(D(r, "scene_seconds"), D(r, "duel_seconds"));
                ++duel;
            }
        }
        // Fewer events than rows would end the loop quietly, so the count is checked as well.
        EXPECT_EQ(duel, rows.size());

        // The profiles' purchase rules, seen in the rows: the miser has only the tutorial's
        // upgrade; the spender leaves the menu unable to pay for either upgrade.
        if (p.at("profile") == "miser") {
            EXPECT_EQ(I(rows.back(), "health_level") + I(rows.back(), "damage_level"), 1);
        } else if (p.at("profile") == "spender") {
            for (size_t k = 1; k < rows.size(); ++k) {
                const auto& r = rows[k];
                // Taking the duel's pay off the coins after it gives what the player held when he
                // left the menu.
                const int inHand = I(r, "coins_after") - I(r, "coins_earned");
                // The cheaper of the two next upgrades sets the limit. With health 2 and damage 3
                // the next prices are 200 and 250, so he must hold less than 200.
                EXPECT_LT(inHand, std::min(Cost(I(r, "health_level") + 1), Cost(I(r, "damage_level") + 1))) << "duel " << k;
            }
            EXPECT_GT(I(rows.back(), "damage_level"), I(rows.back(), "health_level"));
        }
    }
    // Every third player must be a quitter; this also shows that the quitter's checks above were
    // reached at all.
    EXPECT_EQ(quitters, kPlayers / 3);
    EXPECT_GE(quits, 1) << "the level whose one shot kills made nobody give up";
    EXPECT_GT(bottles, 0) << "the bonus level's bottles paid nobody";
}

TEST(BalanceRun, SummaryFollowsFromTheRows) {
    const fs::path out = Runs::Get().Main();
    const Table levels = ReadCsv(out / "levels.csv");
    const Table summary = ReadCsv(out / "summary.csv");
    struct Cell {
        int duels = 0, wins = 0;
        std::vector<double> seconds, earned, after, spent;
    };
    // One cell for each profile and level. Repeated duels on a level add to the same cell, so a
    // player who lost there counts more than once.
    std::map<std::pair<std::string, int>, Cell> cells;
    for (const auto& r : levels) {
        Cell& c = cells[{r.at("profile"), I(r, "level")}];
        ++c.duels;
        c.wins += I(r, "won");
        c.seconds.push_back(D(r, "duel_seconds"));
        c.earned.push_back(I(r, "coins_earned"));
        c.after.push_back(I(r, "coins_after"));
        c.spent.push_back(I(r, "coins_spent"));
    }
    // Linear between neighbours, as numpy's default.
    auto quantile = [](std::vector<double> v, double q) {
        std::sort(v.begin(), v.end());
        // The position may fall between two values. For 10, 20, 40 and q = 0.9 it is 1.8, which
        // gives 20 + 20 x 0.8 = 36. The upper index stops at the last value, so a single value is
        // its own quantile. The list must not be empty, and a cell has at least the row that
        // created it.
        const double at = q * static_cast<double>(v.size() - 1);
        const size_t lo = static_cast<size_t>(at);
        const size_t hi = std::min(lo + 1, v.size() - 1);
        return v[lo] + (v[hi] - v[lo]) * (at - static_cast<double>(lo));
    };
    // Together with at() below, which throws for an unknown key, this ties each summary row to a
    // cell worked out from the duels.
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
        const double centre = (p + z * z / (2 * n)) / (1 + z * z / n);
        const double half = z / (1 + z * z / n) * std::sqrt(p * (1 - p) / n + z * z / (4 * n * n));
        EXPECT_NEAR(D(s, "win_low"), std::max(0.0, centre - half), 2e-4);
        EXPECT_NEAR(D(s, "win_high"), std::min(1.0, centre + half), 2e-4);
        EXPECT_NEAR(D(s, "median_duel_seconds"), quantile(c.seconds, 0.5), 1e-3);
        // Each pair gives the stem of three column names: coins_earned leads to
        // median_coins_earned, coins_earned_p10 and coins_earned_p90.
        for (const auto& [name, values] : {std::pair{"coins_earned", c.earned}, {"coins_spent", c.spent}}) {
            EXPECT_NEAR(D(s, std::string("median_") + name), quantile(values, 0.5), 0.05) << name;
            EXPECT_NEAR(D(s, std::string(name) + "_p10"), quantile(values, 0.1), 0.05) << name;
            EXPECT_NEAR(D(s, std::string(name) + "_p90"), quantile(values, 0.9), 0.05) << name;
        }
        EXPECT_NEAR(D(s, "median_coins_after"), quantile(c.after, 0.5), 0.05);
        EXPECT_NEAR(D(s, "coins_after_p10"), quantile(c.after, 0.1), 0.05);
        EXPECT_NEAR(D(s, "coins_after_p90"), quantile(c.after, 0.9), 0.05);
    }
}

TEST(BalanceRun, TheFunnelCountsFollowFromTheRows) {
    const fs::path out = Runs::Get().Main();
    const Table levels = ReadCsv(out / "levels.csv");
    const Table funnel = ReadCsv(out / "funnel.csv");
    struct Cell {
        // Sets, because a player who loses plays the same level again: he counts once as having
        // reached it, while `duels` counts each try.
        std::set<std::string> reached, passed, quit;
        int duels = 0;
    };
    std::map<std::pair<std::string, int>, Cell> cells;
    std::map<std::string, std::set<std::string>> players;
    for (const auto& r : levels) {
        Cell& c = cells[{r.at("profile"), I(r, "level")}];
        c.reached.insert(r.at("player"));
        if (I(r, "won")) c.passed.insert(r.at("player"));
        if (I(r, "quit")) c.quit.insert(r.at("player"));
        ++c.duels;
        players[r.at("profile")].insert(r.at("player"));
    }
    ASSERT_EQ(funnel.size(), cells.size());
    for (const auto& f : funnel) {
        SCOPED_TRACE(f.at("profile") + " level " + f.at("level"));
        const Cell& c = cells.at({f.at("profile"), I(f, "level")});
        // The share is taken of all players of the profile, including those who never came as far
        // as this level.
        const int n = static_cast<int>(players[f.at("profile")].size());
        EXPECT_EQ(I(f, "players"), n);
        EXPECT_EQ(I(f, "reached"), static_cast<int>(c.reached.size()));
        EXPECT_NEAR(D(f, "share_reached"), static_cast<double>(c.reached.size()) / n, 1e-4);
        EXPECT_EQ(I(f, "passed"), static_cast<int>(c.passed.size()));
        EXPECT_EQ(I(f, "quit"), static_cast<int>(c.quit.size()));
        // Each player who reached a level ends there in exactly one way: he passed it, gave up on
        // it, or had no duels left.
        EXPECT_EQ(I(f, "passed") + I(f, "quit") + I(f, "ran_out"), I(f, "reached"));
        // Five duels by three players make a mean of 1.667 tries.
        EXPECT_NEAR(D(f, "attempts_mean"), static_cast<double>(c.duels) / c.reached.size(), 1e-3);
    }
    // Everyone who gave up did so at one level, and is counted there.
    int quitAt = 0, quitters = 0;
    for (const auto& f : funnel) quitAt += I(f, "quit");
    for (const auto& p : ReadCsv(out / "players.csv")) quitters += p.at("quit_level").empty() ? 0 : 1;
    // Compares two tables written by the tool: the funnel's quits over all levels against the
    // players who have a quit level.
    EXPECT_EQ(quitAt, quitters);
    EXPECT_GE(quitters, 1);
}

bool IsPng(const fs::path& file) {
    // The first eight bytes are the signature every PNG file starts with. A shorter file gives a
    // shorter string and so does not match.
    const std::string head = Read(file).substr(0, 8);
    return head == std::string("\x89PNG\r\n\x1a\n", 8);
}

TEST(BalanceRun, EveryChartIsAPictureInTheReportAndInAComparison) {
    const fs::path out = Runs::Get().Main();
    const char* charts[] = {"winrate.png", "funnel.png",   "coins.png",   "sources.png",
                            "balance.png", "duration.png", "strength.png"};
    const std::string html = Read(out / "report.html");
    EXPECT_NE(html.find("sha256"), std::string::npos);
    EXPECT_NE(html.find("never offered in this run"), std::string::npos);
    for (const char* chart : charts) {
        SCOPED_TRACE(chart);
        EXPECT_TRUE(IsPng(out / chart));
        // The signature alone would also accept a picture with next to nothing in it, so a minimum
        // size is asked for too.
        EXPECT_GT(fs::file_size(out / chart), 10000u);
        EXPECT_NE(html.find(chart), std::string::npos);
    }
    // A run against itself: the same players and seeds, so the paired test; no difference.
    const fs::path compare = Runs::Get().dir() / "self";
    ASSERT_EQ(Shell(std::string(DUEL_BALANCE) + " --compare '" + out.string() + "' '" + out.string() + "' --out '" +
                    compare.string() + "' > /dev/null 2>&1"),
              0);
    for (const char* chart : charts) {
        SCOPED_TRACE(std::string("compare ") + chart);
        EXPECT_TRUE(IsPng(compare / chart));
    }
    EXPECT_TRUE(IsPng(compare / "delta.png"));
    const Table delta = ReadCsv(compare / "delta.csv");
    ASSERT_FALSE(delta.empty());
    for (const auto& d : delta) {
        EXPECT_EQ(d.at("significant"), "false");
        // Exact equality is right here: both sides come from the same files, and a number less
        // itself is exactly 0.
        EXPECT_EQ(D(d, "delta"), 0.0);
        // Levels with few duels are left out, as only the others must name the paired test.
        if (d.at("few_duels") == "false") {
            EXPECT_NE(d.at("test").find("paired"), std::string::npos);
        }
    }
    EXPECT_NE(Read(compare / "report.html").find("same settings"), std::string::npos);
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
    // The game gets the player's own seed from players.csv; the 3 above is the seed of the whole
    // run. Both play four levels.
    ASSERT_EQ(Shell(std::string(DUEL_GAME) + " --headless --levels 4 --seed " + players[0].at("seed") + " --data-dir '" +
                    game.string() + "' > '" + dir.path() + "/game.txt' 2>/dev/null"),
              0);
    const std::string lines = Read(fs::path(dir.path()) / "game.txt");
    EXPECT_NE(lines.find("done after 4 levels"), std::string::npos);
    // The whole output must match, so one differing duel line fails the test. The game's stderr
    // was thrown away and takes no part.
    EXPECT_EQ(Read(out / players[0].at("data_dir") / "bot.txt"), lines);
}

TEST(BalanceTool, RefusesBadArgumentsAndOtherFilesDirectories) {
    accounttest::TempDir dir;
    const std::string tool = DUEL_BALANCE;
    // The refused commands that name an output folder all use "a", and the last check of the test
    // shows that none of them created it.
    EXPECT_EQ(Shell(tool + " --players 0 --out '" + dir.path() + "/a' > /dev/null 2>&1"), 2);
    EXPECT_EQ(Shell(tool + " --levels x --out '" + dir.path() + "/a' > /dev/null 2>&1"), 2);
    EXPECT_EQ(Shell(tool + " --profiles nobody --out '" + dir.path() + "/a' > /dev/null 2>&1"), 2);
    EXPECT_EQ(Shell(tool + " --frobnicate > /dev/null 2>&1"), 2);
    EXPECT_EQ(Shell(tool + " --sweep Aim=head > /dev/null 2>&1"), 2) << "one value is no sweep";
    EXPECT_EQ(Shell(tool + " --sweep Speed=1,2 --out '" + dir.path() + "/a' > /dev/null 2>&1"), 2);
    // The folder exists but holds no run yet, so there is nothing to compare.
    EXPECT_EQ(Shell(tool + " --compare '" + dir.path() + "' '" + dir.path() + "' > /dev/null 2>&1"), 2);
    // A directory that is not an earlier run is left as it is.
    std::ofstream(fs::path(dir.path()) / "notes.txt") << "mine";
    // Here the arguments are good and only the folder is wrong: it holds a file that no run wrote,
    // so the tool must refuse and add no table to it.
    EXPECT_EQ(Shell(tool + " --players 1 --levels 1 --no-charts --out '" + dir.path() + "' > /dev/null 2>&1"), 2);
    EXPECT_TRUE(fs::exists(fs::path(dir.path()) / "notes.txt"));
    EXPECT_FALSE(fs::exists(fs::path(dir.path()) / "levels.csv"));
    EXPECT_FALSE(fs::exists(fs::path(dir.path()) / "a"));
}

}  // namespace
