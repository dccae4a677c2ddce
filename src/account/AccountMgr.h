#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "account/AccountCheck.h"
#include "account/AccountData.h"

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
    // logged as an error; the live record stays as it is and the game goes on. Asked during a
    // frame, the write is made once at the frame's end for every save of that frame (a purchase
    // changes the coins and the upgrade, one after the other); outside a frame, at once.
    static void Save();
    // Makes the write a frame asked for now, if there is one (Load does it first).
    static void Flush();

    // Makes the file's record the live record. Without a file (the first run) sets up and
    // saves the new account. A file that reads but does not decode as an account is moved
    // aside ("SaveData.nak.bad", ".bad.1", ...), logged, and the run starts as a first run.
    // A file that cannot be read (permission denied, not a regular file, an I/O error) is not
    // damage: it stays where it is, the error is logged once, and the run plays a new account
    // that is never saved (Save() does nothing while the file stays unreadable).
    // Values the game cannot use are brought into range with one warning each (FixAccount);
    // skin ids are checked against `limits`, the skins of the scene being built.
    static void Load(const AccountLimits& limits);
    // As above, for a caller without fighters: skin ids are not checked.
    static void Load() { Load(AccountLimits{}); }

    // Why the save file, which exists, cannot be read ("cannot read F: permission denied",
    // "F is not a regular file"); empty when it reads or there is none. The desktop game asks
    // before it starts, and stops rather than play over a save it cannot see.
    static std::string ReadProblem();

    // Larger files are no save of the game's: they count as damaged.
    static constexpr size_t kMaxFileBytes = 64u << 20;

    // As a fresh process: no unreadable file seen.
    static void ResetForTests() {
        unreadable_.clear();
        pending_ = false;
    }

private:
    static void StartFirstRun(bool save);
    static void Write();

    // Set by Load while the file exists and cannot be read; Save() then writes nothing.
    static inline std::string unreadable_;
    // A save asked for during the running frame, not yet written.
    static inline bool pending_ = false;
};

}  // namespace game
