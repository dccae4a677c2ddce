#pragma once
#include <string>
#include <string_view>

#include "progression/account/AccountCheck.h"
#include "progression/account/AccountData.h"

namespace game {

// Holds the one live account record for the whole run and keeps it in the save file in the
// persistent data directory. Used only through its class-wide members.
class AccountMgr {
public:
    AccountMgr() = delete;

    // The live record. Every other part reads and changes it in place, then calls Save().
    static inline game::AccountData AccountData{};

    // The save file's name with its leading separator, appended to the data directory.
    static std::string_view SavePath() { return "/SaveData.nak"; }
    // The data directory followed by SavePath().
    static std::string FilePath();

    // Writes the live record to the file, replacing it atomically. A write that fails is
    // logged as an error; the live record stays as it is and the game goes on.
    static void Save();

    // Makes the file's record the live record. Without a file (the first run) sets up and
    // saves the new account. A file that does not read back as an account is moved aside
    // ("SaveData.nak.bad", ".bad.1", ...), logged, and the run starts as a first run.
    // Values the game cannot use are brought into range with one warning each (FixAccount);
    // skin ids are checked against `limits`, the skins of the scene being built.
    static void Load(const AccountLimits& limits);
    // As above, for a caller without fighters: skin ids are not checked.
    static void Load() { Load(AccountLimits{}); }

private:
    static void StartFirstRun(bool save);
};

}  // namespace game
