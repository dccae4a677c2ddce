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
    int coinsEarned = 0;  // every coin this level paid, and where it came from:
    int coinsSpent = 0;   // spent on upgrades in the menu before the duel
    int earnedWin = 0;    // a won duel's pay, without the bottles
    int earnedLoss = 0;   // a lost duel's pay
    int earnedBonus = 0;  // the bottles of a bonus level
    int earnedSkin = 0;   // coins that came with a skin offer (the game pays none today)
    int coinsAfter = 0;
    int healthLevel = 0;
    int damageLevel = 0;
    int playerHealth = 0;  // the fighters' full health and damage per hit in this duel
    int playerDamage = 0;
    int enemyHealth = 0;
    int enemyDamage = 0;
    int interstitials = 0;
    double sceneSeconds = 0.0;  // the whole level: menu, duel, end screen and ads
    int adOffers = 0;           // menu looks with an upgrade offered for a rewarded ad
    bool quit = false;          // the player gave up after this duel
};

// The header of levels.csv and one line of it (no newline).
std::string CsvHeader();
std::string ToCsv(const LevelRow& row);
// Reads a line written by ToCsv; empty on a malformed line.
std::optional<LevelRow> FromCsv(const std::string& line);

// The p-th quantile (0..1) of `values`, interpolated between neighbours; 0 when empty.
double Quantile(std::vector<double> values, double p);

// The 95% Wilson interval of `wins` out of `n`.
struct Interval {
    double low = 0.0;
    double high = 0.0;
};
Interval Wilson(int wins, int n);
double Median(std::vector<double> values);

}  // namespace balance
