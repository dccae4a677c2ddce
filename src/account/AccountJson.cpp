/*
 * Converts an account record to JSON with a fixed member order, and reads it back strictly.
 * Reading refuses unknown members and wrong types, and a member may not be left out: an absent
 * saved level or variety is written as null. One Reader gathers the faults of the whole record,
 * and its closing ok() call decides between the record and a single message. The upgrade map's
 * version count is not carried over, so a record read back counts only its own inserts.
 */
#include "account/AccountJson.h"

#include <limits>
#include <string>

namespace game {

using json = nlohmann::ordered_json;
using nlohmann::ordered_json;

ordered_json AccountToJson(const AccountData& a) {
    // An ordered_json keeps members in the order they are added, so the assignments below set the
    // order of the text.
    ordered_json j;
    j["Level"] = a.Level;
    j["Currency"] = a.Currency;
    j["Lost"] = a.Lost;
    j["Skin"] = a.Skin;
    j["Rank"] = a.Rank;
    j["Vibrate"] = a.Vibrate;
    j["Sound"] = a.Sound;
    j["RewardLevel"] = a.RewardLevel;
    if (a.SavedLevel) {
        ordered_json l;
        l["SkinId"] = a.SavedLevel->SkinId;
        l["Health"] = a.SavedLevel->Health;
        l["Damage"] = a.SavedLevel->Damage;
        if (const auto& v = a.SavedLevel->Variety) {
            l["Variety"] =
                ordered_json{{"LegArmor", v->LegArmor},     {"ChestArmor", v->ChestArmor},     {"HeadArmor", v->HeadArmor},
                             {"LeftBarrel", v->LeftBarrel}, {"MiddleBarrel", v->MiddleBarrel}, {"RightBarrel", v->RightBarrel}};
        } else {
            l["Variety"] = nullptr;
        }
        j["SavedLevel"] = l;
    } else {
        // Written as null rather than left out, because AccountFromJson reports an absent member
        // as missing.
        j["SavedLevel"] = nullptr;
    }
    // Made an object explicitly: a default value is null, and an empty map would then be refused
    // on reading.
    ordered_json u = ordered_json::object();
    for (const auto& [type, level] : a.Upgrades) u[ToString(type)] = level;
    j["Upgrades"] = u;
    return j;
}

namespace {

// Checks members one at a time and keeps two faults apart, the first wrong value and the first
// gap. Values are stored only when they pass, so after a fault the target keeps what it had.
class Reader {
public:
    explicit Reader(std::string& error) : error_(error) {}

    // Looks only for members that do not belong; those that are absent come to light when they are
    // asked for. A false result means the fault is already noted.
    bool Object(const json& j, const std::string& where, std::initializer_list<const char*> known) {
        if (!j.is_object()) return Fail(where + " is not an object");
        for (const auto& [key, value] : j.items()) {
            bool found = false;
            for (const char* k : known) found = found || key == k;
            if (!found) return Fail(where + " has an unknown member \"" + key + "\"");
        }
        return true;
    }
    void Int(const json& j, const char* name, const std::string& where, int32_t& out) {
        auto it = j.find(name);
        if (it == j.end()) return Missing(where, name);
        // The type is tested before the value is compared. A number written as 5.0 is held as a
        // float and so is refused.
        if (!it->is_number_integer() || *it < std::numeric_limits<int32_t>::min() || *it > std::numeric_limits<int32_t>::max()) {
            Fail(where + "." + name + " is not a 32-bit integer");
            return;
        }
        out = it->get<int32_t>();
    }
    void Bool(const json& j, const char* name, const std::string& where, bool& out) {
        auto it = j.find(name);
        if (it == j.end()) return Missing(where, name);
        if (!it->is_boolean()) {
            Fail(where + "." + name + " is not true or false");
            return;
        }
        out = it->get<bool>();
    }
    // A member left out: reported only when nothing is wrong with those given, so that a wrong
    // value is named before a gap.
    void Missing(const std::string& where, const std::string& name) {
        if (missing_.empty()) missing_ = where + "." + name + " is missing";
    }
    // The member, which may be null but must be there.
    const json* Member(const json& j, const char* name, const std::string& where) {
        auto it = j.find(name);
        if (it == j.end()) {
            Missing(where, name);
            return nullptr;
        }
        // Points into the caller's JSON, so it is valid only as long as that is. A null member
        // gives a pointer to a null value, not nullptr.
        return &*it;
    }
    // Returns false so that a check can note its fault and leave in one statement.
    bool Fail(std::string message) {
        if (error_.empty()) error_ = std::move(message);
        return false;
    }
    bool ok() {
        // Call this only after the last read: it turns the gap into the error, and a wrong value
        // found later would then be ignored.
        if (error_.empty() && !missing_.empty()) error_ = missing_;
        return error_.empty();
    }

private:
    std::string& error_;
    std::string missing_;
};

}  // namespace

eng::Result<AccountData> AccountFromJson(const json& j) {
    std::string error;
    Reader r(error);
    AccountData a;
    // An unknown member at the top ends the reading at once; from here on, faults are gathered and
    // reading continues.
    if (!r.Object(j, "the record",
                  {"Level", "Currency", "Lost", "Skin", "Rank", "Vibrate", "Sound", "RewardLevel", "SavedLevel", "Upgrades"}))
        return eng::Error{error};
    // With Level left out and Sound given as 3, the message is about Sound, although Level is
    // asked for first.
    r.Int(j, "Level", "AccountData", a.Level);
    r.Int(j, "Currency", "AccountData", a.Currency);
    r.Int(j, "Lost", "AccountData", a.Lost);
    r.Int(j, "Skin", "AccountData", a.Skin);
    r.Int(j, "Rank", "AccountData", a.Rank);
    r.Bool(j, "Vibrate", "AccountData", a.Vibrate);
    r.Bool(j, "Sound", "AccountData", a.Sound);
    r.Int(j, "RewardLevel", "AccountData", a.RewardLevel);
    if (const json* it = r.Member(j, "SavedLevel", "AccountData"); it != nullptr && !it->is_null()) {
        // If this fails, the level stays empty and its members are not read, but the noted fault
        // still makes ok() refuse the record.
        if (r.Object(*it, "SavedLevel", {"SkinId", "Health", "Damage", "Variety"})) {
            Level& l = a.SavedLevel.emplace();
            r.Int(*it, "SkinId", "SavedLevel", l.SkinId);
            r.Int(*it, "Health", "SavedLevel", l.Health);
            r.Int(*it, "Damage", "SavedLevel", l.Damage);
            if (const json* v = r.Member(*it, "Variety", "SavedLevel"); v != nullptr && !v->is_null()) {
                if (r.Object(*v, "Variety",
                             {"LegArmor", "ChestArmor", "HeadArmor", "LeftBarrel", "MiddleBarrel", "RightBarrel"})) {
                    Variety& out = l.Variety.emplace();
                    r.Bool(*v, "LegArmor", "Variety", out.LegArmor);
                    r.Bool(*v, "ChestArmor", "Variety", out.ChestArmor);
                    r.Bool(*v, "HeadArmor", "Variety", out.HeadArmor);
                    r.Bool(*v, "LeftBarrel", "Variety", out.LeftBarrel);
                    r.Bool(*v, "MiddleBarrel", "Variety", out.MiddleBarrel);
                    r.Bool(*v, "RightBarrel", "Variety", out.RightBarrel);
                }
            }
        }
    }
    if (const json* it = r.Member(j, "Upgrades", "AccountData"); it != nullptr) {
        // Unlike SavedLevel, a null is refused here. An empty object is accepted, and neither kind
        // has to be present.
        if (!it->is_object()) {
            r.Fail("Upgrades is not an object");
        } else {
            for (const auto& [key, value] : it->items()) {
                std::optional<UpgradeType> type = UpgradeTypeFromName(key);
                if (!type) {
                    r.Fail("Upgrades has an unknown kind \"" + key + "\"");
                    // The record has already failed, so the remaining kinds are not looked at.
                    break;
                }
                int32_t level = 0;
                // Wraps the value in an object of one member, so that Int can find it by its key
                // and name it in a message, such as "Upgrades.Health is not a 32-bit integer".
                json holder = json::object({{key, value}});
                r.Int(holder, key.c_str(), "Upgrades", level);
                // After a fault this puts in a 0, which does no harm as the record is not
                // returned.
                a.Upgrades.insert(*type, level);
            }
        }
    }
    if (!r.ok()) return eng::Error{error};
    return a;
}

}  // namespace game
