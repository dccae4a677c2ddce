/*
 * Reads player profiles from JSON, checks them strictly and keeps the list for the rest of the
 * run. Profiles finds the file's path, loads it on first use and falls back to the built-in list
 * when there is no file or it is refused. ReadProfiles does the checking for both sources; the
 * helpers throw a Fault that it turns into an error text. The override path and the cached list
 * are shared state, and SetProfilesFile changes both together.
 */
#include "content/PlayerProfile.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>

#include <nlohmann/json.hpp>

#include "platform/log/Log.h"
#include "platform/storage/AtomicFile.h"

namespace content {

namespace {

// Carries a message from the field readers up to ReadProfiles, which catches it; callers see an
// empty optional and a text instead.
struct Fault {
    std::string message;
};

// Serves both directions, parsing and ToString. A new enum value needs a row here, or no file can
// name it and it prints as "?".
const std::pair<PlayerProfile::Aim, std::string_view> kAims[] = {
    {PlayerProfile::Aim::Any, "any"},
    {PlayerProfile::Aim::Body, "body"},
    {PlayerProfile::Aim::Vital, "vital"},
    {PlayerProfile::Aim::Head, "head"},
};
const std::pair<PlayerProfile::Purchase, std::string_view> kPurchases[] = {
    {PlayerProfile::Purchase::None, "none"},         {PlayerProfile::Purchase::Random, "random"},
    {PlayerProfile::Purchase::Damage, "damage"},     {PlayerProfile::Purchase::Health, "health"},
    {PlayerProfile::Purchase::Cheapest, "cheapest"},
};

// Matches exactly, case included, so "Head" is refused. A value that is no string ends in the same
// error, which lists the names: "any, body, vital, head".
template <typename E, size_t N>
E ReadChoice(const nlohmann::json& v, const std::pair<E, std::string_view> (&choices)[N], const std::string& where) {
    if (v.is_string()) {
        for (const auto& [value, name] : choices) {
            if (v.get<std::string>() == name) return value;
        }
    }
    std::string names;
    for (const auto& c : choices) names += (names.empty() ? "" : ", ") + std::string(c.second);
    throw Fault{where + ": expected one of " + names};
}

float ReadNumber(const nlohmann::json& v, float lo, float hi, const std::string& where) {
    if (!v.is_number()) throw Fault{where + ": expected a number"};
    const double d = v.get<double>();
    // Both limits are allowed. The check runs on the double, before narrowing to float could round
    // a value just outside onto the limit.
    if (!std::isfinite(d) || d < lo || d > hi) {
        throw Fault{where + ": expected a number from " + std::to_string(lo) + " to " + std::to_string(hi)};
    }
    return static_cast<float>(d);
}

std::string& OverridePath() {
    static std::string path;
    return path;
}

std::optional<std::vector<PlayerProfile>>& Cache() {
    static std::optional<std::vector<PlayerProfile>> profiles;
    return profiles;
}

}  // namespace

std::string_view ToString(PlayerProfile::Aim aim) {
    for (const auto& [value, name] : kAims) {
        if (value == aim) return name;
    }
    return "?";
}

std::string_view ToString(PlayerProfile::Purchase purchase) {
    for (const auto& [value, name] : kPurchases) {
        if (value == purchase) return name;
    }
    return "?";
}

// All or nothing: the first fault drops the profiles read so far. The error text is set just on
// failure. Fields left out keep the defaults of PlayerProfile; Name alone is required.
std::optional<std::vector<PlayerProfile>> ReadProfiles(std::string_view json, std::string_view source, std::string& error) {
    const std::string src(source);
    const nlohmann::json doc = nlohmann::json::parse(json, nullptr, /*allow_exceptions=*/false);
    if (doc.is_discarded()) {
        error = src + ": not valid JSON";
        return std::nullopt;
    }
    if (!doc.is_array()) {
        error = src + ": expected an array of profiles";
        return std::nullopt;
    }
    // An empty list would leave a run with nobody to play.
    if (doc.empty()) {
        error = "no profiles in " + src;
        return std::nullopt;
    }
    std::vector<PlayerProfile> out;
    std::set<std::string> names;
    try {
        for (size_t i = 0; i < doc.size(); ++i) {
            const nlohmann::json& entry = doc[i];
            const std::string at = "profile " + std::to_string(i);
            if (!entry.is_object()) throw Fault{at + ": expected an object"};
            PlayerProfile p;
            bool named = false;
            // The library keeps an object's keys sorted, so with several faults in a profile the
            // one reported first goes by key, not by place in the file.
            for (const auto& [key, v] : entry.items()) {
                const std::string where = at + " \"" + key + "\"";
                if (key == "Name") {
                    if (!v.is_string() || v.get<std::string>().empty()) throw Fault{where + ": expected a name"};
                    p.name = v.get<std::string>();
                    // The name goes into file names and CSV cells.
                    for (char c : p.name) {
                        // The cast matters: a byte of a non-ASCII letter can be negative as a
                        // char, which isalnum must not be given.
                        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_')
                            throw Fault{where + ": letters, digits, '-' and '_' only"};
                    }
                    named = true;
                } else if (key == "About") {
                    if (!v.is_string()) throw Fault{where + ": expected a text"};
                    p.about = v.get<std::string>();
                } else if (key == "Aim") {
                    p.aim = ReadChoice(v, kAims, where);
                } else if (key == "ReactionSeconds") {
                    p.reactionSeconds = ReadNumber(v, 0.f, 10.f, where);
                } else if (key == "ReactionSpread") {
                    p.reactionSpread = ReadNumber(v, 0.f, 10.f, where);
                } else if (key == "EarlyShotChance") {
                    p.earlyShotChance = ReadNumber(v, 0.f, 1.f, where);
                } else if (key == "BonusShotChance") {
                    p.bonusShotChance = ReadNumber(v, 0.f, 1.f, where);
                } else if (key == "Purchase") {
                    p.purchase = ReadChoice(v, kPurchases, where);
                } else if (key == "UpgradeChance") {
                    p.upgradeChance = ReadNumber(v, 0.f, 1.f, where);
                } else if (key == "PurchasesPerVisit") {
                    // The type test must come first, so 3.0 is refused as not whole. An unsigned
                    // value too big for int64_t turns negative and fails the range test.
                    if (!v.is_number_integer() || v.get<int64_t>() < 0 || v.get<int64_t>() > 100)
                        throw Fault{where + ": expected a whole number from 0 to 100"};
                    p.purchasesPerVisit = static_cast<int>(v.get<int64_t>());
                } else if (key == "SkinChance") {
                    p.skinChance = ReadNumber(v, 0.f, 1.f, where);
                } else if (key == "RewardedAds") {
                    if (!v.is_boolean()) throw Fault{where + ": expected true or false"};
                    p.rewardedAds = v.get<bool>();
                } else if (key == "QuitAfterLosses") {
                    if (!v.is_number_integer() || v.get<int64_t>() < 0 || v.get<int64_t>() > 1000)
                        throw Fault{where + ": expected a whole number from 0 to 1000"};
                    p.quitAfterLosses = static_cast<int>(v.get<int64_t>());
                } else if (key == "QuitChance") {
                    p.quitChance = ReadNumber(v, 0.f, 1.f, where);
                } else {
                    // Refusing unknown keys catches a misspelt field, which would otherwise leave
                    // its default in force unnoticed.
                    throw Fault{at + ": unknown field \"" + key + "\""};
                }
            }
            if (!named) throw Fault{at + ": no \"Name\""};
            // Unique names let FindProfile stop at the first match.
            if (!names.insert(p.name).second) throw Fault{at + ": the name \"" + p.name + "\" is used twice"};
            out.push_back(std::move(p));
        }
    } catch (const Fault& f) {
        error = src + ": " + f.message;
        return std::nullopt;
    }
    return out;
}

std::optional<std::vector<PlayerProfile>> ParseProfiles(std::string_view json, std::string_view source) {
    std::string error;
    std::optional<std::vector<PlayerProfile>> read = ReadProfiles(json, source, error);
    if (!read) eng::Log::Error("Could not read the player profiles from " + error);
    return read;
}

// Leaves logging to the caller, unlike ParseProfiles. The view points into the loaded bytes, which
// outlive the parse.
std::optional<std::vector<PlayerProfile>> LoadProfilesFile(const std::string& path, std::string& error) {
    eng::Result<std::vector<uint8_t>> bytes = eng::ReadWholeFile(path, 1u << 20);
    if (!bytes) {
        error = path + ": " + bytes.error();
        return std::nullopt;
    }
    const std::vector<uint8_t>& b = *bytes;
    return ReadProfiles(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()), path, error);
}

std::vector<PlayerProfile> BuiltInProfiles() {
    std::optional<std::vector<PlayerProfile>> p = ParseProfiles(BuiltInProfilesJson(), "the built-in profiles");
    // A single default profile stands in if the built-in text is refused, so the list is not
    // empty.
    return p ? std::move(*p) : std::vector<PlayerProfile>{PlayerProfile{}};
}

// Dropping the cache makes the next Profiles call read again, but it also ends the life of any
// reference that call gave earlier. An empty path brings back the usual search.
void SetProfilesFile(std::string path) {
    OverridePath() = std::move(path);
    Cache().reset();
}

// The override wins, then the environment variable, then data/profiles.json beside the executable.
// Just the last is checked for existence; a wrong path in the first two shows up as a load error
// in Profiles.
std::string ProfilesFilePath() {
    if (!OverridePath().empty()) return OverridePath();
    if (const char* env = std::getenv("DUEL_PROFILES_FILE"); env != nullptr && *env != '\0') return env;
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const std::filesystem::path beside = exe.parent_path() / "data" / "profiles.json";
        if (std::filesystem::exists(beside, ec)) return beside.string();
    }
    return {};
}

const std::vector<PlayerProfile>& Profiles() {
    if (!Cache()) {
        const std::string path = ProfilesFilePath();
        std::optional<std::vector<PlayerProfile>> read;
        if (!path.empty()) {
            std::string error;
            read = LoadProfilesFile(path, error);
            if (!read) {
                eng::Log::Error("Could not read the player profiles from " + error);
                eng::Log::Error("Profiles: could not use " + path + "; playing the built-in profiles");
            }
        }
        // The fallback is cached too, so a bad file is reported once and not tried again until
        // SetProfilesFile is called.
        Cache() = read ? std::move(*read) : BuiltInProfiles();
    }
    return *Cache();
}

// Returns a copy, which stays valid when the cache is dropped.
std::optional<PlayerProfile> FindProfile(std::string_view name) {
    for (const PlayerProfile& p : Profiles()) {
        if (p.name == name) return p;
    }
    return std::nullopt;
}

}  // namespace content
