#include "account/AccountMgr.h"

#include <vector>

#include "account/AccountCodec.h"
#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
#include "platform/storage/AtomicFile.h"
#include "platform/storage/DataDir.h"

namespace game {

std::string AccountMgr::FilePath() { return eng::DataDir::Path() + std::string(SavePath()); }

void AccountMgr::Save() {
    // A save that could not be read is the player's still: never replaced by this run.
    if (!unreadable_.empty()) return;
    if (!eng::Engine::InFrame()) {
        pending_ = false;
        Write();
        return;
    }
    static const bool hooked = [] {
        eng::Engine::AddFrameEndHook(&AccountMgr::Flush);
        return true;
    }();
    (void)hooked;
    pending_ = true;
}

void AccountMgr::Flush() {
    if (!pending_) return;
    pending_ = false;
    if (unreadable_.empty()) Write();
}

void AccountMgr::Write() {
    std::vector<uint8_t> bytes;
    bytes.reserve(2048);
    EncodeAccount(AccountData, bytes);
    const std::string path = FilePath();
    // Written a few times a level: through a kept spare, swapped into place, not a new file each time.
    if (eng::Status s = eng::WriteFileAtomic(path, bytes, eng::Reuse::Spare); !s)
        eng::Log::Error("Could not save the account: " + s.error());
}

std::string AccountMgr::ReadProblem() {
    const std::string path = FilePath();
    if (!eng::FileExists(path)) return {};
    eng::ReadFailure failure = eng::ReadFailure::None;
    eng::Result<std::vector<uint8_t>> bytes = eng::ReadWholeFile(path, kMaxFileBytes, &failure);
    if (bytes || failure == eng::ReadFailure::TooLarge) return {};
    return bytes.error();
}

void AccountMgr::StartFirstRun(bool save) {
    // Lost and RewardLevel are left as they are on purpose: a new record holds 0 there.
    AccountData.Level = 0;
    AccountData.Currency = 0;
    AccountData.Skin = 0;
    AccountData.Rank = 0;
    AccountData.SavedLevel.reset();
    AccountData.Vibrate = true;
    AccountData.Sound = true;
    // A new map: its count of changes starts again, as a new account's does.
    AccountData.Upgrades = UpgradeMap{};
    AccountData.Upgrades.insert(UpgradeType::Health, 0);
    AccountData.Upgrades.insert(UpgradeType::Damage, 0);
    if (save) Save();
}

void AccountMgr::Load(const AccountLimits& limits) {
    // The file must hold the live record before it is read back.
    Flush();
    const std::string path = FilePath();
    const bool wasUnreadable = !unreadable_.empty();
    unreadable_.clear();
    if (!eng::FileExists(path)) {
        StartFirstRun(true);
        return;
    }

    std::string problem;
    eng::ReadFailure failure = eng::ReadFailure::None;
    eng::Result<std::vector<uint8_t>> bytes = eng::ReadWholeFile(path, kMaxFileBytes, &failure);
    if (bytes) {
        eng::Result<game::AccountData> read = DecodeAccount(*bytes);
        if (read) {
            game::AccountData loaded = std::move(read).value();
            // Other parts use these values unchecked (both upgrade keys, skin ids as child
            // indices, the level in the growth formula).
            for (const std::string& fix : FixAccount(loaded, limits)) eng::Log::Warning("The save file " + path + ": " + fix);
            AccountData = std::move(loaded);
            return;
        }
        problem = read.error();
    } else if (failure == eng::ReadFailure::TooLarge) {
        problem = bytes.error();
    } else {
        // Not damage: the bytes may be whole and the player's. They stay where they are, and
        // nothing of this run is written over them.
        unreadable_ = bytes.error();
        if (wasUnreadable) return;  // the record of this run goes on from level to level
        eng::Log::Error(unreadable_ + "; the save file is left as it is, and this run plays a new account without saving");
        AccountData = game::AccountData{};
        StartFirstRun(false);
        return;
    }

    // Keep the player's old bytes: move the file aside before starting over.
    eng::Result<std::string> moved = eng::MoveAside(path);
    if (moved) {
        eng::Log::Warning("The save file " + path + " could not be read (" + problem + "); it was moved to " + *moved +
                          " and a new account was started");
    } else {
        eng::Log::Error("The save file " + path + " could not be read (" + problem + ") nor moved aside (" + moved.error() +
                        "); a new account was started");
    }
    AccountData = game::AccountData{};
    // A file that stayed in place is not overwritten by this load.
    StartFirstRun(moved.ok());
}

}  // namespace game
