/*
 * Writes and reads the lines of levels.csv and works out an interval, a quantile and a median. The
 * column order is spelled out separately in CsvHeader, ToCsv and FromCsv, so a column added or
 * moved in one must change in the others, along with the cell count that FromCsv checks. The pool
 * reads the workers' pipes with FromCsv too, so this is also the format in which rows travel
 * between processes.
 */
#include "app/balance/Record.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace balance {

std::string CsvHeader() {
    return "player,profile,level,attempt,bonus,won,duel_seconds,shots,headshots,disarms,damage_taken,"
           "coins_earned,coins_spent,earned_win,earned_loss,earned_bonus,earned_skin,coins_after,health_level,"
           "damage_level,player_health,player_damage,enemy_health,enemy_damage,interstitials,scene_seconds,ad_offers,quit";
}

std::string ToCsv(const LevelRow& r) {
    char seconds[32], scene[32];
    std::snprintf(seconds, sizeof seconds, "%.3f", r.duelSeconds);
    std::snprintf(scene, sizeof scene, "%.3f", r.sceneSeconds);
    std::ostringstream o;
    // Nothing is quoted, so a profile name must hold no comma: one would make 29 cells, which
    // FromCsv turns down.
    o << r.player << ',' << r.profile << ',' << r.level << ',' << r.attempt << ',' << (r.bonus ? 1 : 0) << ',' << (r.won ? 1 : 0)
      << ',' << seconds << ',' << r.shots << ',' << r.headshots << ',' << r.disarms << ',' << r.damageTaken << ','
      << r.coinsEarned << ',' << r.coinsSpent << ',' << r.earnedWin << ',' << r.earnedLoss << ',' << r.earnedBonus << ','
      << r.earnedSkin << ',' << r.coinsAfter << ',' << r.healthLevel << ',' << r.damageLevel << ',' << r.playerHealth << ','
      << r.playerDamage << ',' << r.enemyHealth << ',' << r.enemyDamage << ',' << r.interstitials << ',' << scene << ','
      << r.adOffers << ',' << (r.quit ? 1 : 0);
    return o.str();
}

std::optional<LevelRow> FromCsv(const std::string& line) {
    std::vector<std::string> cells;
    std::string cell;
    std::istringstream in(line);
    while (std::getline(in, cell, ',')) cells.push_back(cell);
    if (cells.size() != 28) return std::nullopt;
    LevelRow r;
    try {
        size_t i = 0;
        // Reads the cell at i and moves on, so the assignments below must stay in column order.
        // stoi alone would take "12x" as 12; comparing the characters used with the cell's length
        // rejects it.
        auto num = [&cells, &i]() {
            size_t used = 0;
            const int v = std::stoi(cells[i], &used);
            if (used != cells[i].size()) throw std::invalid_argument("trailing text");
            ++i;
            return v;
        };
        r.player = num();
        r.profile = cells[i++];
        r.level = num();
        r.attempt = num();
        r.bonus = num() != 0;
        r.won = num() != 0;
        r.duelSeconds = std::stod(cells[i++]);
        r.shots = num();
        r.headshots = num();
        r.disarms = num();
        r.damageTaken = num();
        r.coinsEarned = num();
        r.coinsSpent = num();
        r.earnedWin = num();
        r.earnedLoss = num();
        r.earnedBonus = num();
        r.earnedSkin = num();
        r.coinsAfter = num();
        r.healthLevel = num();
        r.damageLevel = num();
        r.playerHealth = num();
        r.playerDamage = num();
        r.enemyHealth = num();
        r.enemyDamage = num();
        r.interstitials = num();
        r.sceneSeconds = std::stod(cells[i++]);
        r.adOffers = num();
        r.quit = num() != 0;
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (r.profile.empty()) return std::nullopt;
    return r;
}

Interval Wilson(int wins, int n) {
    // With no duels nothing is known, so the interval is the whole range; this also avoids
    // dividing by zero.
    if (n <= 0) return {0.0, 1.0};
    constexpr double z = 1.959963984540054;
    const double p = static_cast<double>(wins) / n;
    const double z2n = z * z / n;
    // The centre is pulled from p towards one half, more strongly for small n. 5 wins of 10 give
    // about 0.24 to 0.76, and 0 of 10 still give an upper end of about 0.28.
    const double centre = (p + z2n / 2.0) / (1.0 + z2n);
    const double half = z * std::sqrt(p * (1.0 - p) / n + z2n / (4.0 * n)) / (1.0 + z2n);
    return {std::max(0.0, centre - half), std::min(1.0, centre + half)};
}

double Quantile(std::vector<double> v, double p) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    // A position between sorted values: for 10, 20, 30, 40 and p 0.25 it is 0.75, giving 17.5. p
    // must lie in 0..1 to stay inside the vector.
    const double at = p * static_cast<double>(v.size() - 1);
    const size_t lo = static_cast<size_t>(std::floor(at));
    const size_t hi = std::min(lo + 1, v.size() - 1);
    return v[lo] + (v[hi] - v[lo]) * (at - static_cast<double>(lo));
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 == 1 ? v[m] : (v[m - 1] + v[m]) / 2.0;
}

}  // namespace balance
