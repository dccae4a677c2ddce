/*
 * Checks how the player's account is loaded, repaired, saved and protected against damaged files
 * and interrupted writes. AccountMgr works on one static live record and one file, so the fixture
 * gives each test its own data directory and a default record. Tests either write through Save or
 * place raw bytes with Spit, then call Load and compare the live record with FirstRun or a sample.
 * FileRecord decodes the file without going through AccountMgr, which keeps what is on disk apart
 * from what is in memory.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/log/Log.h"
#include "platform/storage/AtomicFile.h"
#include "platform/storage/DataDir.h"
#include "progression/AccountCodec.h"
#include "progression/AccountMgr.h"
#include "Samples.h"

using namespace game;
namespace fs = std::filesystem;

namespace {

class AccountMgrTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::DataDir::SetPath(dir_.path());
        AccountMgr::AccountData = AccountData{};
    }
    void TearDown() override {
        // The hook and the data directory are process-wide; left in place they would carry over
        // into later tests.
        eng::SetBeforeRenameHook(nullptr);
        eng::DataDir::SetPath("");
    }

    std::string File() const { return dir_.path() + "/SaveData.nak"; }

    // Binary mode on both sides keeps the bytes exact, which the comparison of a moved-aside file
    // with its original relies on.
    static std::string Slurp(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    static void Spit(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string Encoded(const AccountData& a) {
        std::vector<uint8_t> b = EncodeAccount(a);
        return std::string(b.begin(), b.end());
    }
    // The span only views the local string, so decoding has to happen while that string lives. A
    // file that fails to decode records a test failure and yields a default record, so the caller
    // can go on.
    AccountData FileRecord() const {
        std::string bytes = Slurp(File());
        eng::Result<AccountData> a = DecodeAccount(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
        EXPECT_TRUE(a.ok()) << a.error();
        return a.ok() ? *a : AccountData{};
    }
    static AccountData FirstRun() { return accounttest::Samples()[0].account; }

    // GoogleTest builds a new fixture object for each test, so directory and log capture both
    // start empty.
    accounttest::TempDir dir_;
    eng::LogCapture log_;
};

}  // namespace

TEST_F(AccountMgrTest, SavePathIsTheFileNameWithItsSeparator) {
    EXPECT_EQ(AccountMgr::SavePath(), "/SaveData.nak");
    EXPECT_EQ(AccountMgr::FilePath(), File());
}

TEST_F(AccountMgrTest, FirstRunCreatesTheAccountAndWritesIt) {
    // Whatever the live record held before, the map ends with each key once, at 0.
    AccountData& live = AccountMgr::AccountData;
    // Fills the live record with values a new account must not keep, including an upgrade key
    // outside the two known ones and Damage inserted ahead of Health.
    live.Level = 5;
    live.Currency = 90;
    live.Skin = 2;
    live.Rank = 4;
    live.SavedLevel = Level{1, 2, 3, std::nullopt};
    live.Upgrades.insert(UpgradeType::Damage, 7);
    live.Upgrades.insert(static_cast<UpgradeType>(9), 1);
    live.Upgrades.insert(UpgradeType::Health, 3);

    AccountMgr::Load();

    EXPECT_EQ(AccountMgr::AccountData, FirstRun());
    ASSERT_TRUE(fs::exists(File()));
    // The same record must already be on disk, without any call to Save by the test.
    EXPECT_EQ(FileRecord(), FirstRun());
    // The order is checked by itself: Health comes first although Damage was inserted first, and
    // key 9 is gone.
    std::vector<UpgradeMap::Entry> order(AccountMgr::AccountData.Upgrades.begin(), AccountMgr::AccountData.Upgrades.end());
    EXPECT_EQ(order, (std::vector<UpgradeMap::Entry>{{UpgradeType::Health, 0}, {UpgradeType::Damage, 0}}));
    EXPECT_TRUE(log_.Entries().empty()) << "a first run logs nothing";
}

TEST_F(AccountMgrTest, FirstRunLeavesLostAndRewardLevelAsTheyWere) {
    // These two fields are not part of what a first run resets, so the values from memory survive
    // and are written to the new file.
    AccountMgr::AccountData.Lost = 3;
    AccountMgr::AccountData.RewardLevel = 8;
    AccountMgr::Load();
    EXPECT_EQ(AccountMgr::AccountData.Lost, 3);
    EXPECT_EQ(AccountMgr::AccountData.RewardLevel, 8);
    EXPECT_EQ(FileRecord().RewardLevel, 8);
}

TEST_F(AccountMgrTest, SecondBuildLoadsWithoutWriting) {
    AccountMgr::Load();
    struct stat before;
    ASSERT_EQ(stat(File().c_str(), &before), 0);

    AccountMgr::AccountData.Currency = 500;  // changed but never saved: lost at the next build
    AccountMgr::Load();

    struct stat after;
    ASSERT_EQ(stat(File().c_str(), &after), 0);
    // A save that renames a temporary file over the old one gives the path a new inode; the
    // modification time covers a write into the same file.
    EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced";
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(AccountMgr::AccountData, FirstRun());
}

TEST_F(AccountMgrTest, SavedChangesComeBackAtTheNextBuild) {
    for (const auto& [name, account] : accounttest::Samples()) {
        AccountMgr::AccountData = account;
        AccountMgr::Save();
        AccountMgr::AccountData = AccountData{};
        AccountMgr::Load();
        AccountData expected = account;
        // Load adds either key at 0 when a sample lacks it, so the expected record gets both too.
        expected.Upgrades.insert(UpgradeType::Health, 0);
        expected.Upgrades.insert(UpgradeType::Damage, 0);
        EXPECT_EQ(AccountMgr::AccountData, expected) << name;
        // A completed save renames its temporary file, so none is left behind.
        EXPECT_FALSE(fs::exists(File() + ".tmp")) << name;
    }
}

TEST_F(AccountMgrTest, MissingMapKeyStartsAtZeroAndTheRestIsKept) {
    AccountData partial = accounttest::Samples()[2].account;
    // Only Damage is stored; Load has to add Health at 0 without touching Damage 4 or the other
    // fields.
    partial.Upgrades.clear();
    partial.Upgrades.insert(UpgradeType::Damage, 4);
    Spit(File(), Encoded(partial));

    AccountMgr::Load();

    AccountData expected = partial;
    expected.Upgrades.insert(UpgradeType::Health, 0);
    EXPECT_EQ(AccountMgr::AccountData, expected);
    EXPECT_TRUE(log_.ContainsSubstring("has no Health upgrade; it starts at 0")) << "the repair is logged";
}

TEST_F(AccountMgrTest, DamagedFileIsMovedAsideAndTheRunStartsAnew) {
    const std::string good = Encoded(accounttest::Samples()[1].account);
    AccountData levelRoot;  // a valid stream whose root is not an account
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"empty file", "", "the data ends early"},
        {"other content", "{\"Level\": 3}\n", "not a binary formatter stream"},
        {"truncated save", good.substr(0, good.size() / 2), "offset"},
        {"one byte missing", good.substr(0, good.size() - 1), "ends early"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Cleared for each case so that the count of one warning, and the first entry, belong to
        // this case alone.
        log_.Clear();
        Spit(File(), c.bytes);
        // A value from memory that must not leak into the new account after the damaged file is
        // set aside.
        AccountMgr::AccountData.Currency = 1234;

        AccountMgr::Load();

        // The copies are numbered from the second on: .bad, then .bad.1, .bad.2 and .bad.3 for the
        // four cases.
        const std::string aside = File() + ".bad" + (n == 0 ? std::string() : "." + std::to_string(n));
        ++n;
        ASSERT_TRUE(fs::exists(aside)) << c.name;
        EXPECT_EQ(Slurp(aside), c.bytes) << c.name << ": the old bytes are kept";
        EXPECT_EQ(AccountMgr::AccountData, FirstRun()) << c.name;
        EXPECT_EQ(FileRecord(), FirstRun()) << c.name;
        ASSERT_EQ(log_.Count(eng::LogLevel::Warning), 1) << c.name;
        const std::string& line = log_.Entries().front().message;
        EXPECT_NE(line.find("could not be read"), std::string::npos) << line;
        EXPECT_NE(line.find(c.reason), std::string::npos) << c.name << ": " << line;
        EXPECT_NE(line.find(aside), std::string::npos) << line;
    }
    // The first case was the empty file, so .bad must still be empty after three more files were
    // moved aside.
    EXPECT_EQ(Slurp(File() + ".bad"), "") << "earlier copies are never replaced";
}

TEST_F(AccountMgrTest, AFileThatIsNoAccountIsMovedAside) {
    Spit(File(), "");
    std::filesystem::remove(File());
    // A directory at the save path exists but cannot be read as a file; it too is renamed, and a
    // new account starts.
    fs::create_directory(File());  // something that is not a file at all
    AccountMgr::Load();
    EXPECT_TRUE(fs::is_directory(File() + ".bad"));
    EXPECT_EQ(AccountMgr::AccountData, FirstRun());
    EXPECT_TRUE(log_.ContainsSubstring("is not a regular file"));
}

TEST_F(AccountMgrTest, AnUnwritableSaveIsLoggedAndTheRecordKept) {
    const std::string blocker = dir_.path() + "/blocker";
    Spit(blocker, "a file where the data directory should be");
    // The data directory would have to lie below a regular file, so it cannot be created and every
    // save in this test fails.
    eng::DataDir::SetPath(blocker + "/data");

    AccountData changed = accounttest::Samples()[1].account;
    AccountMgr::AccountData = changed;
    AccountMgr::Save();
    EXPECT_EQ(AccountMgr::AccountData, changed);
    EXPECT_GE(log_.Count(eng::LogLevel::Error), 1);
    EXPECT_TRUE(log_.ContainsSubstring("Could not save the account: cannot create " + blocker + "/data/SaveData.nak.tmp"));

    // A first run that cannot write goes on with the new account.
    log_.Clear();
    AccountMgr::Load();
    // No file exists at this path, so Load takes the first-run route: both upgrades are present
    // even though writing them fails.
    EXPECT_EQ(AccountMgr::AccountData.Upgrades.size(), 2u);
    EXPECT_TRUE(AccountMgr::AccountData.Sound);
    EXPECT_TRUE(log_.ContainsSubstring("Could not save the account"));
}

TEST_F(AccountMgrTest, ASaveCutOffBeforeTheRenameLeavesTheOldRecordWhole) {
    AccountData old = accounttest::Samples()[1].account;
    AccountMgr::AccountData = old;
    AccountMgr::Save();

    // Returning false abandons the save after the temporary file is written but before it replaces
    // the real one.
    eng::SetBeforeRenameHook([](const std::string&) { return false; });  // the "crash"
    AccountMgr::AccountData.Currency = 1;
    AccountMgr::AccountData.SavedLevel.reset();
    AccountMgr::Save();
    // The hook must go before the last save below, or that one would be cut off as well.
    eng::SetBeforeRenameHook(nullptr);

    EXPECT_TRUE(fs::exists(File() + ".tmp")) << "the half-done write is left as a crash would leave it";
    EXPECT_EQ(FileRecord(), old);
    AccountMgr::Load();  // the next start
    EXPECT_EQ(AccountMgr::AccountData, old);
    // The leftover temporary file is not taken for damage: the old record loads without a warning.
    EXPECT_EQ(log_.Count(eng::LogLevel::Warning), 0);

    AccountMgr::AccountData.Currency = 2;
    AccountMgr::Save();
    EXPECT_EQ(FileRecord().Currency, 2);
    // The next full save renames its temporary file into place, so the leftover from the cut-off
    // save is gone too.
    EXPECT_FALSE(fs::exists(File() + ".tmp"));
}
