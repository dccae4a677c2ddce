// The designer's questions: does a change matter (a planted one is found, noise is not), and
// what does a field do when it is swept.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "BalanceSupport.h"

namespace {

using namespace balancetest;

// Runs the tool on two finished runs and returns the rows of its delta.csv. The report stays under
// `name` in the shared folder for the caller to read, so each call needs a name of its own. The
// exit code is checked with EXPECT, since ASSERT cannot be used in a function that returns a
// value.
Table Compare(const fs::path& a, const fs::path& b, const std::string& name) {
    const fs::path out = Runs::Get().dir() / name;
    EXPECT_EQ(Shell(std::string(DUEL_BALANCE) + " --compare '" + a.string() + "' '" + b.string() + "' --out '" + out.string() +
                    "' > /dev/null 2>&1"),
              0);
    return ReadCsv(out / "delta.csv");
}

TEST(BalanceCompare, APlantedDifferenceIsSignificantAndNoiseIsNot) {
    Runs& runs = Runs::Get();
    // Twelve players who wait for the head, four duels each; the runs have other seeds, so the
    // two-proportion test.
    const auto run = [&runs](const char* name, const char* levels, int seed) {
        return runs.Run(name, levels, seed, false, "head.json", 12, 4);
    };
    const fs::path fair = run("fair", "fair.json", 8);
    const Table planted = Compare(fair, run("harsh", "harsh.json", 7), "planted");
    int significant = 0;
    for (const auto& d : planted) {
        SCOPED_TRACE(d.at("profile") + " level " + d.at("level"));
        EXPECT_EQ(d.at("test"), "two-proportion z");
        // Fewer than 10 duels on either side is too few to test: 12 against 9 counts as few, 10
        // against 10 does not.
        const bool few = I(d, "n_a") < 10 || I(d, "n_b") < 10;
        EXPECT_EQ(d.at("few_duels"), few ? "true" : "false");
        if (few) {
            // Such a row has an empty adjusted p and is never significant, so the numeric checks
            // below are skipped for it.
            EXPECT_EQ(d.at("p_adjusted"), "");
            EXPECT_EQ(d.at("significant"), "false");
            continue;
        }
        EXPECT_LE(D(d, "ci_low"), D(d, "delta"));
        EXPECT_GE(D(d, "ci_high"), D(d, "delta"));
        // Holm's method multiplies the p values to make up for testing many levels at once, so an
        // adjusted value is never below the raw one.
        EXPECT_GE(D(d, "p_adjusted"), D(d, "p"));
        // The verdict rests on the adjusted value. With three tests, a smallest p of 0.02 becomes
        // 0.06 and is not significant.
        EXPECT_EQ(d.at("significant"), D(d, "p_adjusted") < 0.05 ? "true" : "false");
        if (d.at("significant") == "true") {
            ++significant;
            EXPECT_EQ(d.at("level"), "3") << "only the level made harder differs";
            // The delta is run B less run A, and B is the harsh run, so its lower win rate must
            // put the whole interval below zero.
            EXPECT_LT(D(d, "ci_high"), 0.0);
        }
    }
    // The loop would also pass if no row were significant, so the planted change must be found at
    // least once.
    EXPECT_GE(significant, 1);
    const std::string report = Read(runs.dir() / "planted" / "report.html");
    EXPECT_NE(report.find("levels tested differ"), std::string::npos);
    EXPECT_NE(report.find("Holm"), std::string::npos);
    EXPECT_NE(report.find("levels file"), std::string::npos) << "the settings table names the file that differs";

    // The same files, other seeds: nothing is significant, and the bullets say so.
    for (const auto& d : Compare(fair, run("again", "fair.json", 9), "noise")) {
        EXPECT_EQ(d.at("significant"), "false") << d.at("profile") << " level " << d.at("level");
    }
    EXPECT_NE(Read(runs.dir() / "noise" / "report.html").find("no significant difference"), std::string::npos);
}

TEST(BalanceSweep, ASweepOfTwoValuesWritesBothWithTheSameSeeds) {
    const fs::path dir = Runs::Get().dir();
    const fs::path out = dir / "sweep";
    ASSERT_EQ(Shell(std::string(DUEL_BALANCE) +
                    " --players 2 --levels 3 --seed 5 --profiles steady --sweep steady.ReactionSeconds=0.05,0.6 --out '" +
                    out.string() + "' > '" + (dir / "sweep.txt").string() + "' 2>&1"),
              0)
        << Read(dir / "sweep.txt");
    const nlohmann::json plan = nlohmann::json::parse(Read(out / "sweep.json"));
    ASSERT_EQ(plan.at("runs").size(), 2u);
    std::vector<std::string> seeds;
    for (const auto& r : plan.at("runs")) {
        const fs::path run = out / r.at("folder").get<std::string>();
        SCOPED_TRACE(run.string());
        // Two players times three levels, one duel for each.
        EXPECT_EQ(ReadCsv(run / "levels.csv").size(), 6u);
        const nlohmann::json settings = nlohmann::json::parse(Read(run / "settings.json"));
        // sweep.json keeps the value as text and settings.json as a number, so the text is parsed
        // before the two are compared.
        EXPECT_EQ(settings.at("profiles").at(0).at("ReactionSeconds").get<double>(), std::stod(r.at("value").get<std::string>()));
        EXPECT_EQ(settings.at("sweep").at("value"), r.at("value"));
        std::string s;
        // Joins the seeds in row order, so equal strings mean that the same players, in the same
        // order, met both values.
        for (const auto& p : ReadCsv(run / "players.csv")) s += p.at("seed") + ";";
        seeds.push_back(s);
    }
    EXPECT_EQ(seeds[0], seeds[1]);
    const Table sweep = ReadCsv(out / "sweep.csv");
    std::set<std::string> values;
    for (const auto& r : sweep) {
        values.insert(r.at("value"));
        EXPECT_LE(D(r, "low"), D(r, "estimate"));
        EXPECT_GE(D(r, "high"), D(r, "estimate"));
    }
    // The set drops the repeats from the many rows of a value. The extra parentheses keep the
    // comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(values, (std::set<std::string>{"0.05", "0.6"}));
    EXPECT_TRUE(fs::exists(out / "sweep.png"));
    EXPECT_NE(Read(out / "report.html").find("sweep.png"), std::string::npos);
}

}  // namespace
