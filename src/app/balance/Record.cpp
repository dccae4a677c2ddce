/*
 * Converts a finished duel's row to one comma-separated line and back, and computes the interval
 * and the median for the summary. A worker writes its rows with ToCsv; the parent process reads
 * them from a pipe with FromCsv and writes them again. The header, the writer and the reader must
 * therefore keep the same twenty columns in the same order. Nothing is quoted, so a profile name
 * must hold no comma or newline.
 */
#include "app/balance/Record.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace balance {

std::string CsvHeader() {
    return "player,profile,level,attempt,bonus,won,duel_seconds,shots,headshots,disarms,damage_taken,"
           "coins_earned,coins_after,health_level,damage_level,player_health,player_damage,enemy_health,"
           "enemy_damage,interstitials";
}

std::string ToCsv(const LevelRow& r) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.3f", r.duelSeconds);
    std::ostringstream o;
    o << r.player << ',' << r.profile << ',' << r.level << ',' << r.attempt << ',' << (r.bonus ? 1 : 0) << ',' << (r.won ? 1 : 0)
      << ',' << seconds << ',' << r.shots << ',' << r.headshots << ',' << r.disarms << ',' << r.damageTaken << ','
      << r.coinsEarned << ',' << r.coinsAfter << ',' << r.healthLevel << ',' << r.damageLevel << ',' << r.playerHealth << ','
      << r.playerDamage << ',' << r.enemyHealth << ',' << r.enemyDamage << ',' << r.interstitials;
    return o.str();
}

std::optional<LevelRow> FromCsv(const std::string& line) {
    std::vector<std::string> cells;
    std::string cell;
    std::istringstream in(line);
    while (std::getline(in, cell, ',')) cells.push_back(cell);
    if (cells.size() != 20) return std::nullopt;
    LevelRow r;
    try {
        size_t i = 0;
        // stoi stops at the first character that is no digit, so "12x" reports 2 of 3 characters
        // used and is refused. The exceptions for bad text and for overflow both end in the catch
        // below.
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
        r.coinsAfter = num();
        r.healthLevel = num();
        r.damageLevel = num();
        r.playerHealth = num();
        r.playerDamage = num();
        r.enemyHealth = num();
        r.enemyDamage = num();
        r.interstitials = num();
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (r.profile.empty()) return std::nullopt;
    return r;
}

Interval Wilson(int wins, int n) {
    // Without duels nothing is known, so the interval is the whole range; this also keeps n out of
    // the divisions.
    if (n <= 0) return {0.0, 1.0};
    constexpr double z = 1.959963984540054;
    const double p = static_cast<double>(wins) / n;
    const double z2n = z * z / n;
    // For 5 wins of 10 the centre is 0.5 and the half width 0.263, giving 0.237 to 0.763.
    const double centre = (p + z2n / 2.0) / (1.0 + z2n);
    const double half = z * std::sqrt(p * (1.0 - p) / n + z2n / (4.0 * n)) / (1.0 + z2n);
    return {std::max(0.0, centre - half), std::min(1.0, centre + half)};
}

// Sorts its own copy, so the caller's order stays. {20, 1, 10, 2} gives (2 + 10) / 2 = 6.
double Median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 == 1 ? v[m] : (v[m - 1] + v[m]) / 2.0;
}

}  // namespace balance
