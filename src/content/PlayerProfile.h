#pragma once
// How a simulated player plays: a few numbers a designer can change in data/profiles.json.
// The headless bot is the profile "bot"; the balance tool plays any of them.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace content {

struct PlayerProfile {
    // What the player waits for before he decides to tap in a duel.
    enum class Aim {
        Any,    // nothing: the gun is ready
        Body,   // the red crosshair over any part of the enemy
        Vital,  // the red crosshair over the head or the gun arm
        Head,   // the red crosshair over the head
    };
    // Which upgrade he buys when he buys one.
    enum class Purchase {
        None,      // never
        Random,    // any affordable one
        Damage,    // damage when affordable, else health
        Health,    // health when affordable, else damage
        Cheapest,  // the lower level of the two (health on a tie); waits while it is dear
    };

    // The defaults are the headless bot's.
    std::string name = "bot";
    std::string about;
    Aim aim = Aim::Vital;
    // Seconds from seeing what he waits for to the tap (mean and standard deviation of a
    // normal draw, never below 0). While he reacts the crosshair moves on.
    float reactionSeconds = 0.f;
    float reactionSpread = 0.f;
    // Chance, per frame with the gun ready, of a tap without a good aim.
    float earlyShotChance = 0.01f;
    // On a bonus level, per frame: there is no enemy to wait for.
    float bonusShotChance = 0.06f;
    Purchase purchase = Purchase::Random;
    // Chance, per menu visit, that he buys at all (the tutorial's purchase is always made).
    float upgradeChance = 0.5f;
    // Upgrades bought in one menu visit at most; 0: as many as the coins pay for.
    int purchasesPerVisit = 1;
    // Chance of claiming an offered skin rather than closing the offer.
    float skinChance = 0.6f;
    // Whether he takes an upgrade offered for watching a rewarded ad.
    bool rewardedAds = false;
    // When he gives up for good: after this many lost duels in a row (0: never), and a chance of
    // leaving after any lost duel. The balance tool applies them; the headless bot plays on.
    int quitAfterLosses = 0;
    float quitChance = 0.f;
};

std::string_view ToString(PlayerProfile::Aim aim);
std::string_view ToString(PlayerProfile::Purchase purchase);

// Reads a list of profiles (a JSON array of objects); empty, with the fault logged, when the
// text is not valid JSON, a field is unknown or of the wrong kind, a number is out of range, a
// name is missing or repeated. Fields left out keep the bot's values.
std::optional<std::vector<PlayerProfile>> ParseProfiles(std::string_view json, std::string_view source);
// The same without the log: what is wrong (naming `source`, the profile and the field) goes to
// `error`. An empty list is refused ("no profiles in SOURCE").
std::optional<std::vector<PlayerProfile>> ReadProfiles(std::string_view json, std::string_view source, std::string& error);
// A file read with ReadProfiles; a file that cannot be read is an error naming it.
std::optional<std::vector<PlayerProfile>> LoadProfilesFile(const std::string& path, std::string& error);

// The profiles of this process: the file named by SetProfilesFile() or DUEL_PROFILES_FILE, else
// data/profiles.json beside the executable, else the copy built in. A file that cannot be used
// is logged and the built-in copy is played.
const std::vector<PlayerProfile>& Profiles();
void SetProfilesFile(std::string path);
// The file Profiles() reads; empty for the built-in copy.
std::string ProfilesFilePath();
std::vector<PlayerProfile> BuiltInProfiles();
// The text of the built-in data/profiles.json.
std::string_view BuiltInProfilesJson();
// The profile of that name in Profiles(); empty when there is none.
std::optional<PlayerProfile> FindProfile(std::string_view name);

}  // namespace content
