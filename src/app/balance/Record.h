#pragma once
// One row of levels.csv: a finished duel of one simulated player, as the game saw it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace balance {

struct LevelRow {
    int player = 0;
    std::string profile;
    int level = 0;    // the duel's number as the HUD shows it (account level + 1)
    int attempt = 1;  // a lost duel is played again: 2, 3, ... for the retries
    bool bonus = false;
    bool won = false;
    double duelSeconds = 0.0;  // from the duel's start to its end, unscaled (as the player waits)
    int shots = 0;
    int headshots = 0;
    int disarms = 0;
    int damageTaken = 0;
    int coinsEarned = 0;
    int coinsAfter = 0;
    int healthLevel = 0;
    int damageLevel = 0;
    int playerHealth = 0;  // the fighters' full health and damage per hit in this duel
    int playerDamage = 0;
    int enemyHealth = 0;
    int enemyDamage = 0;
    int interstitials = 0;
};

// The header of levels.csv and one line of it (no newline).
std::string CsvHeader();
std::string ToCsv(const LevelRow& row);
// Reads a line written by ToCsv; empty on a malformed line.
std::optional<LevelRow> FromCsv(const std::string& line);

// The 95% Wilson interval of `wins` out of `n`.
struct Interval {
    double low = 0.0;
    double high = 0.0;
};
Interval Wilson(int wins, int n);
double Median(std::vector<double> values);

}  // namespace balance
