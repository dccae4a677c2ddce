/*
 * Turns the players' rows into the CSV files and settings.json of a run. The level table copies
 * each row out, while the summary and the funnel first gather rows into cells keyed by profile and
 * level, then print one line per cell. The summary counts single duels; the funnel counts a
 * player's whole stay at a level, retries included. The players' table also returns the number of
 * failures, which the settings can take in through RunFacts. The functions share no state, and
 * each one writes its file anew.
 */
#include "app/balance/Tables.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>

#include <nlohmann/json.hpp>

#include "app/balance/Record.h"

namespace balance {

namespace fs = std::filesystem;

namespace {

// Profile numbers are floats; 0.01 is shown as 0.01 and not as 0.009999999776.
double Round4(float v) { return std::round(static_cast<double>(v) * 1e4) / 1e4; }

// Fixed(0.5, 4) gives "0.5000". The buffer holds 63 characters and snprintf cuts off what goes
// beyond them.
std::string Fixed(double v, int digits) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", digits, v);
    return buf;
}

// Median, 10th and 90th percentile, as three cells.
std::string Spread(const std::vector<double>& v) {
    // The order is median, 10th, 90th, and the header of WriteSummary has to name the three
    // columns in the same order.
    return Fixed(Median(v), 1) + ',' + Fixed(Quantile(v, 0.1), 1) + ',' + Fixed(Quantile(v, 0.9), 1);
}

using Key = std::pair<std::string, int>;  // profile, level

}  // namespace

// The header and the lines both come from Record.h, so a new column has to be added to CsvHeader
// and ToCsv alike.
void WriteLevels(const std::vector<Player>& players, const fs::path& file) {
    std::ofstream f(file);
    f << CsvHeader() << '\n';
    for (const Player& p : players) {
        for (const LevelRow& r : p.rows) f << ToCsv(r) << '\n';
    }
}

void WriteSummary(const std::vector<Player>& players, const fs::path& file) {
    // The duels of one profile at one level. Each vector of numbers gets one entry per duel,
    // retries included, so a player who needed three attempts weighs three times in the medians.
    struct Cell {
        int duels = 0;
        int wins = 0;
        std::vector<double> seconds, earned, spent, after;
        std::vector<int> who;
    };
    // The map sorts by profile name and then by level number, which is also the order of the lines
    // in the file.
    std::map<Key, Cell> cells;
    for (const Player& p : players) {
        for (const LevelRow& r : p.rows) {
            Cell& c = cells[{r.profile, r.level}];
            ++c.duels;
            c.wins += r.won ? 1 : 0;
            c.seconds.push_back(r.duelSeconds);
            c.earned.push_back(r.coinsEarned);
            c.spent.push_back(r.coinsSpent);
            c.after.push_back(r.coinsAfter);
            // One player's rows come one after another, so comparing with the last entry is enough
            // to count a retrying player once: rows of players 4, 4, 5 leave 4 and 5.
            if (c.who.empty() || c.who.back() != r.player) c.who.push_back(r.player);
        }
    }
    std::ofstream f(file);
    f << "profile,level,players,duels,wins,win_rate,win_low,win_high,median_duel_seconds,median_coins_earned,"
         "median_coins_after,coins_earned_p10,coins_earned_p90,median_coins_spent,coins_spent_p10,coins_spent_p90,"
         "coins_after_p10,coins_after_p90\n";
    for (const auto& [key, c] : cells) {
        // A cell comes into being together with its first duel, so duels is at least 1 here and in
        // the division for the win rate.
        const Interval ci = Wilson(c.wins, c.duels);
        f << key.first << ',' << key.second << ',' << c.who.size() << ',' << c.duels << ',' << c.wins << ','
          << Fixed(static_cast<double>(c.wins) / c.duels, 4) << ',' << Fixed(ci.low, 4) << ',' << Fixed(ci.high, 4) << ','
          << Fixed(Median(c.seconds), 3) << ',' << Fixed(Median(c.earned), 1) << ',' << Fixed(Median(c.after), 1) << ','
          << Fixed(Quantile(c.earned, 0.1), 1) << ',' << Fixed(Quantile(c.earned, 0.9), 1) << ',' << Spread(c.spent) << ','
          << Fixed(Quantile(c.after, 0.1), 1) << ',' << Fixed(Quantile(c.after, 0.9), 1) << '\n';
    }
}

// Cuts each player's rows into stays, a stay being the neighbouring rows with the same level. Each
// stay adds one to reached and exactly one to passed, quit or ranOut, so these three add up to
// reached.
void WriteFunnel(const std::vector<Player>& players, const fs::path& file) {
    struct Cell {
        int reached = 0, passed = 0, quit = 0, ranOut = 0;
        std::vector<double> attempts, passSeconds;
    };
    // Counts players before looking at their rows, so one who failed without finishing a duel
    // still lowers share_reached.
    std::map<std::string, int> started;
    std::map<Key, Cell> cells;
    for (const Player& p : players) {
        ++started[p.profile];
        // The player's road, level by level: attempts in a row at one level.
        for (size_t i = 0; i < p.rows.size();) {
            const int level = p.rows[i].level;
            Cell& c = cells[{p.profile, level}];
            int attempts = 0;
            double seconds = 0;
            bool won = false;
            // The inner loop moves the outer index. Levels 1, 2, 2, 3 give three stays, with 2
            // attempts in the second; the first row of a stay always matches its own level, so the
            // outer loop cannot stand still.
            for (; i < p.rows.size() && p.rows[i].level == level; ++i) {
                ++attempts;
                seconds += p.rows[i].sceneSeconds;
                won = won || p.rows[i].won;
            }
            ++c.reached;
            c.attempts.push_back(attempts);
            // A won stay counts as passed whatever followed. Giving up counts only for the stay
            // that holds the player's last row.
            if (won) {
                ++c.passed;
                c.passSeconds.push_back(seconds);
            } else if (p.quit() && i == p.rows.size()) {
                ++c.quit;
            } else {
                ++c.ranOut;  // his duels ran out here (or he failed)
            }
        }
    }
    std::ofstream f(file);
    f << "profile,level,players,reached,share_reached,passed,quit,ran_out,attempts_mean,attempts_median,"
         "pass_seconds_median\n";
    for (const auto& [key, c] : cells) {
        double mean = 0;
        for (double a : c.attempts) mean += a;
        mean /= static_cast<double>(c.attempts.size());
        // The entry is there already and at least 1, because a cell is made only after its profile
        // was counted.
        const int n = started[key.first];
        f << key.first << ',' << key.second << ',' << n << ',' << c.reached << ',' << Fixed(static_cast<double>(c.reached) / n, 4)
          << ',' << c.passed << ',' << c.quit << ',' << c.ranOut << ',' << Fixed(mean, 3) << ',' << Fixed(Median(c.attempts), 1)
          << ',' << (c.passSeconds.empty() ? std::string() : Fixed(Median(c.passSeconds), 2)) << '\n';
    }
}

// Writes a line for failed players too, with the duels they did finish. A player counts as failed
// when his failure text is not empty.
int WritePlayers(const std::vector<Player>& players, const fs::path& file) {
    int failed = 0;
    std::ofstream f(file);
    f << "player,profile,seed,levels,wins,coins_after,quit_level,data_dir,failure\n";
    for (const Player& p : players) {
        int wins = 0;
        for (const LevelRow& r : p.rows) wins += r.won ? 1 : 0;
        // The reason goes into one cell: no commas or line ends of its own.
        std::string why = p.failure;
        for (char& ch : why) {
            // "stuck, level 4" becomes "stuck; level 4", and a line end becomes a space, so the
            // line keeps its nine columns.
            if (ch == ',' || ch == '\n' || ch == '\r') ch = ch == ',' ? ';' : ' ';
        }
        // Without rows the coins are given as 0. The quit level is read from the last row, so a
        // player who quit must have one; for the others the cell stays empty.
        f << p.index << ',' << p.profile << ',' << p.seed << ',' << p.rows.size() << ',' << wins << ','
          << (p.rows.empty() ? 0 : p.rows.back().coinsAfter) << ',' << (p.quit() ? std::to_string(p.rows.back().level) : "")
          << ',' << p.dir << ',' << why << '\n';
        if (!p.failure.empty()) ++failed;
    }
    return failed;
}

// Records what is needed to tell two runs apart or repeat one: the options, the profiles as they
// were played, and the label and hash of each input file.
void WriteSettings(const Options& o, const Inputs& in, const RunFacts& facts, const fs::path& file) {
    nlohmann::ordered_json settings;
    settings["players"] = o.players;
    settings["levels"] = o.levels;
    settings["seed"] = o.seed;
    settings["jobs"] = facts.jobs;
    settings["cores"] = facts.cores;
    nlohmann::ordered_json profiles = nlohmann::ordered_json::array();
    // Profiles are listed in the order of the run's names, not of the file, and those not played
    // are left out.
    for (const std::string& n : in.names) {
        for (const content::PlayerProfile& p : in.profiles) {
            if (p.name != n) continue;
            profiles.push_back({{"Name", p.name},
                                {"About", p.about},
                                {"Aim", std::string(content::ToString(p.aim))},
                                {"ReactionSeconds", Round4(p.reactionSeconds)},
                                {"ReactionSpread", Round4(p.reactionSpread)},
                                {"EarlyShotChance", Round4(p.earlyShotChance)},
                                {"BonusShotChance", Round4(p.bonusShotChance)},
                                {"Purchase", std::string(content::ToString(p.purchase))},
                                {"UpgradeChance", Round4(p.upgradeChance)},
                                {"PurchasesPerVisit", p.purchasesPerVisit},
                                {"SkinChance", Round4(p.skinChance)},
                                {"RewardedAds", p.rewardedAds},
                                {"QuitAfterLosses", p.quitAfterLosses},
                                {"QuitChance", Round4(p.quitChance)}});
        }
    }
    settings["profiles"] = profiles;
    settings["profiles_file"] = in.profilesFile.label;
    settings["levels_file"] = in.levels.label;
    settings["generator_file"] = in.generator.label;
    settings["files"] = {{"levels", {{"file", in.levels.label}, {"sha256", in.levels.sha256}}},
                         {"profiles", {{"file", in.profilesFile.label}, {"sha256", in.profilesFile.sha256}}},
                         {"generator", {{"file", in.generator.label}, {"sha256", in.generator.sha256}}}};
    settings["authored_levels"] = in.authoredLevels;
    settings["charts"] = o.charts;
    // The key is present only in a sweep's runs, so its absence marks a run of its own.
    if (!facts.sweepField.empty()) settings["sweep"] = {{"field", facts.sweepField}, {"value", facts.sweepValue}};
    settings["wall_seconds"] = std::round(facts.seconds * 10.0) / 10.0;
    settings["levels_played"] = facts.levelsPlayed;
    // Kept to one decimal: 600 levels in 45.2 seconds give 13.3. A time of zero gives 0 in place
    // of a division by it.
    settings["levels_per_second"] = facts.seconds > 0 ? std::round(facts.levelsPlayed / facts.seconds * 10.0) / 10.0 : 0.0;
    settings["failed_players"] = facts.failed;
    std::ofstream(file) << settings.dump(2) << '\n';
}

}  // namespace balance
