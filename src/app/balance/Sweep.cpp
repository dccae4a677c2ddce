// balance --sweep FIELD=V1,V2,... --out DIR: one run per value of a profile's or the level
// generator's field, each with the same seeds, then the outcomes against the value.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "app/balance/Compare.h"
#include "app/balance/OutDir.h"
#include "app/balance/Report.h"
#include "app/balance/Run.h"
#include "content/PlayerProfile.h"
#include "progression/LevelGenerator.h"

namespace balance {

namespace fs = std::filesystem;

namespace {

// The profile fields a sweep may change, matched letter for letter, so "aim" finds nothing. Name
// is not among them: Changed and the run itself find a profile by it.
const char* const kProfileFields[] = {
    "Aim",           "ReactionSeconds",   "ReactionSpread", "EarlyShotChance", "BonusShotChance", "Purchase",
    "UpgradeChance", "PurchasesPerVisit", "SkinChance",     "RewardedAds",     "QuitAfterLosses", "QuitChance"};

// What FIELD means once it is resolved. When generator is true, profile stays empty and plays no
// part.
struct Target {
    bool generator = false;
    std::string profile;  // empty: every profile played
    std::string field;
};

// Splits the name at its first dot into scope and field, then decides which file holds the field.
// "ReactionSeconds" has no scope and goes to every profile played, "X.ReactionSeconds" only to the
// profile X, and the scope "generator" is kept for the generator's file. Returns false with error
// set when nothing fits.
bool Resolve(const std::string& name, const Inputs& in, Target& t, std::string& error) {
    const size_t dot = name.find('.');
    const std::string scope = dot == std::string::npos ? "" : name.substr(0, dot);
    t.field = dot == std::string::npos ? name : name.substr(dot + 1);
    // This parse does not throw. Text that is not JSON gives a value that is no object, and then
    // no field counts as the generator's.
    const nlohmann::json generator = nlohmann::json::parse(in.generator.text, nullptr, false);
    const bool inGenerator = generator.is_object() && generator.contains(t.field);
    bool inProfile = false;
    for (const char* f : kProfileFields) inProfile = inProfile || t.field == f;
    // Without a scope the generator is asked first, so a field name found in both files means the
    // generator's.
    if (scope == "generator" || (scope.empty() && inGenerator)) {
        t.generator = true;
        if (!inGenerator) error = "--sweep: " + in.generator.label + " has no field \"" + t.field + "\"";
        return inGenerator;
    }
    if (!inProfile) {
        error = "--sweep: \"" + t.field + "\" is neither a profile field nor one of " + in.generator.label;
        return false;
    }
    t.profile = scope;
    // A profile that no player uses would make the runs differ in nothing, so the name must be
    // among those of this run.
    if (!scope.empty() && std::find(in.names.begin(), in.names.end(), scope) == in.names.end()) {
        error = "--sweep: the profile \"" + scope + "\" is not played in this run";
        return false;
    }
    return true;
}

// The file of this value: the run's own with the one field changed, checked as the game checks it.
bool Changed(const Target& t, const Inputs& in, const std::string& value, std::string& text, std::string& error) {
    // A value that reads as JSON keeps its type: 0.3 becomes a number and true a boolean, not a
    // string.
    nlohmann::json v = nlohmann::json::parse(value, nullptr, false);
    if (v.is_discarded()) v = value;  // a word: a choice such as "head"
    nlohmann::ordered_json doc = nlohmann::ordered_json::parse(t.generator ? in.generator.text : in.profilesFile.text);
    const std::string label = t.field + "=" + value;
    if (t.generator) {
        doc[t.field] = v;
        text = doc.dump(2) + "\n";
        return game::ReadGenerator(text, "--sweep " + label, error).has_value();
    }
    for (auto& p : doc) {
        const std::string name = p.value("Name", "");
        if ((t.profile.empty() && std::find(in.names.begin(), in.names.end(), name) != in.names.end()) || name == t.profile)
            p[t.field] = v;
    }
    text = doc.dump(2) + "\n";
    return content::ReadProfiles(text, "--sweep " + label, error).has_value();
}

// The leading number keeps folders apart even when two values look alike after the replacement: "a
// b" and "a_b" at places 1 and 2 of the field Aim give values/1-Aim=a_b and values/2-Aim=a_b.
std::string Folder(size_t i, const std::string& field, const std::string& value) {
    std::string name = std::to_string(i + 1) + "-" + field + "=" + value;
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '=' && c != '_') c = '_';
    }
    return "values/" + name;
}

}  // namespace

// Returns 2 when the inputs, field, values or folder are refused, otherwise the highest code of
// the runs and the report.
int Sweep(const Options& o) {
    Inputs in;
    std::string error;
    if (!LoadInputs(o, in, error)) {
        Fail(error);
        return 2;
    }
    Target t;
    if (!Resolve(o.sweepField, in, t, error)) {
        Fail(error);
        return 2;
    }
    // Every value is checked before the first run starts.
    std::vector<std::string> texts(o.sweepValues.size()), folders;
    for (size_t i = 0; i < o.sweepValues.size(); ++i) {
        if (!Changed(t, in, o.sweepValues[i], texts[i], error)) {
            Fail(error);
            return 2;
        }
        folders.push_back(Folder(i, o.sweepField, o.sweepValues[i]));
    }
    std::optional<OutDir> dir =
        OutDir::Claim(o.out, "sweep", {"sweep.json", "sweep.csv", "sweep.png", "report.html"}, folders, error);
    if (!dir || !dir->Begin(error)) {
        Fail(error);
        return 2;
    }
    int rc = 0;
    nlohmann::ordered_json runs = nlohmann::ordered_json::array();
    for (size_t i = 0; i < o.sweepValues.size(); ++i) {
        const fs::path out = dir->path() / folders[i];
        std::error_code ec;
        fs::create_directories(out, ec);
        const fs::path file = out / (t.generator ? "generator.json" : "profiles.json");
        // The temporary stream closes at the end of this statement, so the file is complete before
        // LoadInputs opens it below.
        std::ofstream(file) << texts[i];
        // A fresh copy for each value: o keeps the original files, so one value's change never
        // carries into the next run.
        Options ov = o;
        (t.generator ? ov.generatorFile : ov.profilesFile) = file.string();
        Inputs iv;
        if (!LoadInputs(ov, iv, error)) {
            Fail(error);
            rc = 2;
            break;
        }
        std::printf("balance: sweep %s = %s\n", o.sweepField.c_str(), o.sweepValues[i].c_str());
        // The worst code wins: runs that return 0, 1 and 0 leave 1.
        rc = std::max(rc, SimulateInto(ov, iv, out, o.sweepField, o.sweepValues[i]));
        runs.push_back({{"value", o.sweepValues[i]}, {"folder", folders[i]}});
    }
    nlohmann::ordered_json sweep = {{"field", o.sweepField},
                                    {"target", t.generator         ? "generator"
                                               : t.profile.empty() ? "every profile"
                                                                   : t.profile},
                                    {"runs", runs}};
    std::ofstream(dir->path() / "sweep.json") << sweep.dump(2) << '\n';
    // The report is drawn only when each value has been run, and after sweep.json has been written
    // and closed.
    if (rc != 2 && RunReport({"sweep", dir->path().string()}) != 0) {
        Fail("the sweep's report script failed (see above)");
        rc = std::max(rc, 3);
    } else if (rc != 2) {
        std::printf("balance: sweep report in %s\n", (dir->path() / "report.html").string().c_str());
    }
    dir->Finish();
    return rc;
}

}  // namespace balance
