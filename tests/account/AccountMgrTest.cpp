/*
 * Exercises loading and saving of the player's account through the static functions of AccountMgr,
 * against a real file in a temporary folder. A test plants bytes or sets the live record, calls
 * Load or Save, and then compares the live record, the decoded file or the captured log. The live
 * record, data folder, engine and write hooks are shared by the whole process, so the fixture sets
 * or resets them around each test. The last two tests save inside an engine frame, where writing
 * waits for the frame's end.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "Samples.h"
#include "account/AccountCodec.h"
#include "account/AccountMgr.h"
#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
#include "platform/scene/SceneManager.h"
#include "platform/storage/AtomicFile.h"
#include "platform/storage/DataDir.h"
#include "support/Unprivileged.h"

using namespace game;
namespace fs = std::filesystem;

namespace {

class AccountMgrTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::DataDir::SetPath(dir_.path());
        AccountMgr::AccountData = AccountData{};
    }
    // Runs even when an ASSERT ends a test early. A rename hook left in place, such as the one
    // that returns false to play a crash, would otherwise cut off the saves of later tests.
    void TearDown() override {
        eng::Engine::Reset();
        eng::SetAfterWriteHook(nullptr);
        eng::SetBeforeRenameHook(nullptr);
        eng::DataDir::SetPath("");
    }

    std::string File() const { return dir_.path() + "/SaveData.nak"; }

    static std::string Slurp(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // the next call reads it.
    static void Spit(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
    static std::string Encoded(const AccountData& a) {
        std::vector<uint8_t> b = EncodeAccount(a);
        return std::string(b.begin(), b.end());
    }
    // Decodes the file without touching the live record, so the two can be compared. Bytes that do
    // not decode fail the test but still return a default record, so the caller runs on to its own
    // checks.
    AccountData FileRecord(const std::string& suffix = "") const {
        std::string bytes = Slurp(File() + suffix);
        eng::Result<AccountData> a =
            DecodeAccount(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
        EXPECT_TRUE(a.ok()) << a.error();
        return a.ok() ? *a : AccountData{};
    }
    // Tests lean on the order of the samples: the first is the account of a first run, the second
    // has a saved level that the tests dereference.
    static AccountData FirstRun() { return accounttest::Samples()[0].account; }
    // Temporary files of the save's writes in the folder.
    int Temporaries() const {
        int n = 0;
        // Each match adds 1, as the bool converts to int. The prefix leaves out the kept spare and
        // the copies moved aside, which are named .spare and .bad.
        for (const auto& e : fs::directory_iterator(dir_.path()))
            n += e.path().filename().string().starts_with("SaveData.nak.tmp");
        return n;
    }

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
    live.Level = 5;
    live.Currency = 90;
    live.Skin = 2;
    live.Rank = 4;
    live.SavedLevel = Level{1, 2, 3, std::nullopt};
    live.Upgrades.insert(UpgradeType::Damage, 7);
    // Kind 9 is unknown to the game and must vanish. Damage goes in before Health, so the order
    // check below would notice a map that was merely zeroed and not built anew.
    live.Upgrades.insert(static_cast<UpgradeType>(9), 1);
    live.Upgrades.insert(UpgradeType::Health, 3);

    AccountMgr::Load();

    EXPECT_EQ(AccountMgr::AccountData, FirstRun());
    ASSERT_TRUE(fs::exists(File()));
    EXPECT_EQ(FileRecord(), FirstRun());
    std::vector<UpgradeMap::Entry> order(AccountMgr::AccountData.Upgrades.begin(), AccountMgr::AccountData.Upgrades.end());
    EXPECT_EQ(order, (std::vector<UpgradeMap::Entry>{{UpgradeType::Health, 0}, {UpgradeType::Damage, 0}}));
    EXPECT_TRUE(log_.Entries().empty()) << "a first run logs nothing";
}

// Load does not touch Lost and RewardLevel when it finds no file, and it writes the record as it
// then stands, so the 8 reaches the file too.
TEST_F(AccountMgrTest, FirstRunLeavesLostAndRewardLevelAsTheyWere) {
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
    // A different file put in this place would show as another inode, and a write into the same
    // file as a changed time.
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
        // The load adds a missing kind and drops the ones the game does not know.
        AccountData expected = account;
        expected.Upgrades.insert(UpgradeType::Health, 0);
        expected.Upgrades.insert(UpgradeType::Damage, 0);
        for (int k = 2; k < 6; ++k) expected.Upgrades.erase(static_cast<UpgradeType>(k));
        EXPECT_EQ(AccountMgr::AccountData, expected) << name;
        for (const auto& e : fs::directory_iterator(dir_.path()))
            EXPECT_FALSE(e.path().filename().string().starts_with("SaveData.nak.tmp")) << name;
    }
}

TEST_F(AccountMgrTest, MissingMapKeyStartsAtZeroAndTheRestIsKept) {
    AccountData partial = accounttest::Samples()[2].account;
    partial.Upgrades.clear();
    partial.Upgrades.insert(UpgradeType::Damage, 4);
    Spit(File(), Encoded(partial));

    AccountMgr::Load();

    AccountData expected = partial;
    expected.Upgrades.insert(UpgradeType::Health, 0);
    EXPECT_EQ(AccountMgr::AccountData, expected);
    EXPECT_TRUE(log_.ContainsSubstring("has no Health upgrade; it starts at 0")) << "the repair is logged";
}

// A save written by another program or by hand: each value the game cannot use is brought into
// range with one warning naming the field and the value; everything else is kept.
TEST_F(AccountMgrTest, ValuesTheGameCannotUseAreBroughtIntoRangeWithOneWarningEach) {
    // Spoil makes the record that goes into the file, and mend, applied to that spoiled record,
    // makes the one Load should leave in memory. For a skin of 8, the file holds 8, the expected
    // record 0, and one warning names both.
    struct Case {
        const char* name;
        std::function<void(AccountData&)> spoil;
        std::function<void(AccountData&)> mend;
        std::vector<std::string> warnings;
    };
    const auto health = UpgradeType::Health;
    const auto damage = UpgradeType::Damage;
    const Case cases[] = {
        {"negative level",
         [](AccountData& a) { a.Level = -1; },
         [](AccountData& a) { a.Level = 0; },
         {"Level = -1 is below 0; it is set to 0"}},
        {"lowest level",
         [](AccountData& a) { a.Level = INT_MIN; },
         [](AccountData& a) { a.Level = 0; },
         {"Level = -2147483648 is below 0; it is set to 0"}},
        {"skin past the last",
         [](AccountData& a) { a.Skin = 8; },
         [](AccountData& a) { a.Skin = 0; },
         {"Skin = 8 is not a skin of the scene (0 to 7); it is set to 0"}},
        {"negative skin",
         [](AccountData& a) { a.Skin = -1; },
         [](AccountData& a) { a.Skin = 0; },
         {"Skin = -1 is not a skin of the scene (0 to 7); it is set to 0"}},
        {"enemy skin",
         [](AccountData& a) { a.SavedLevel->SkinId = 42; },
         [](AccountData& a) { a.SavedLevel->SkinId = 0; },
         {"SavedLevel.SkinId = 42 is not a skin of the scene (0 to 7); it is set to 0"}},
        {"negative upgrade",
         [&](AccountData& a) { a.Upgrades[health] = -3; },
         [&](AccountData& a) { a.Upgrades[health] = 0; },
         {"Upgrades[Health] = -3 is below 0; it is set to 0"}},
        {"unknown kind",
         [](AccountData& a) { a.Upgrades.insert(static_cast<UpgradeType>(7), 2); },
         [](AccountData& a) { a.Upgrades.erase(static_cast<UpgradeType>(7)); },
         {"Upgrades[7] = 2 is not an upgrade of the game; it is dropped"}},
        {"all at once",
         [&](AccountData& a) {
             a.Level = -5;
             a.Skin = 99;
             a.SavedLevel->SkinId = -2;
             // An empty map given only an unknown kind and Damage brings out three repairs at
             // once. Their warnings come in a fixed order: the missing Health, the dropped kind 3,
             // then Damage at -1.
             a.Upgrades = UpgradeMap{};
             a.Upgrades.insert(static_cast<UpgradeType>(3), 1);
             a.Upgrades.insert(damage, -1);
         },
         [&](AccountData& a) {
             a.Level = 0;
             a.Skin = 0;
             a.SavedLevel->SkinId = 0;
             a.Upgrades.insert(health, 0);
             a.Upgrades.erase(static_cast<UpgradeType>(3));
             a.Upgrades[damage] = 0;
         },
         {"Level = -5 is below 0; it is set to 0", "Skin = 99 is not a skin of the scene (0 to 7); it is set to 0",
          "SavedLevel.SkinId = -2 is not a skin of the scene (0 to 7); it is set to 0",
          "Upgrades has no Health upgrade; it starts at 0", "Upgrades[3] = 1 is not an upgrade of the game; it is dropped",
          "Upgrades[Damage] = -1 is below 0; it is set to 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log_.Clear();
        // This sample has a saved level, which the SkinId cases dereference, and gives no warning
        // by itself, so each warning counted below comes from the spoiling.
        AccountData spoiled = accounttest::Samples()[1].account;
        c.spoil(spoiled);
        Spit(File(), Encoded(spoiled));

        // Limits are counts, not highest ids: 8 allows 0 to 7, so the case with skin 8 uses the
        // first value out of range.
        AccountMgr::Load(AccountLimits{8, 8});

        AccountData expected = spoiled;
        c.mend(expected);
        EXPECT_EQ(AccountMgr::AccountData, expected);
        std::vector<UpgradeMap::Entry> order(AccountMgr::AccountData.Upgrades.begin(), AccountMgr::AccountData.Upgrades.end());
        EXPECT_EQ(order.size(), 2u);
        std::vector<std::string> warnings;
        for (const auto& e : log_.Entries()) {
            if (e.level == eng::LogLevel::Warning) warnings.push_back(e.message);
        }
        ASSERT_EQ(warnings.size(), c.warnings.size()) << testing::PrintToString(warnings);
        for (size_t i = 0; i < warnings.size(); ++i) EXPECT_EQ(warnings[i], "The save file " + File() + ": " + c.warnings[i]);
        EXPECT_EQ(log_.Count(eng::LogLevel::Error), 0);
        // The repair lives in memory alone; the file keeps the spoiled values until a save.
        EXPECT_EQ(Slurp(File()), Encoded(spoiled)) << "a load writes nothing";
    }
}

TEST_F(AccountMgrTest, SkinIdsAreCheckedOnlyAgainstTheSkinsOfTheScene) {
    AccountData a = accounttest::Samples()[1].account;  // skin 3, enemy skin 4
    Spit(File(), Encoded(a));
    // The first limit is for the player's skin and the second for the enemy's. With 4 and 5, the
    // ids 3 and 4 are the highest allowed; with 3 and 4, each is one past the last and becomes 0.
    AccountMgr::Load(AccountLimits{4, 5});
    EXPECT_EQ(AccountMgr::AccountData, a);
    AccountMgr::Load(AccountLimits{3, 4});
    EXPECT_EQ(AccountMgr::AccountData.Skin, 0);
    EXPECT_EQ(AccountMgr::AccountData.SavedLevel->SkinId, 0);
    EXPECT_TRUE(log_.ContainsSubstring("Skin = 3 is not a skin of the scene (0 to 2)"));
    EXPECT_TRUE(log_.ContainsSubstring("SavedLevel.SkinId = 4 is not a skin of the scene (0 to 3)"));
    // Without fighters to check against, ids stay as they are.
    log_.Clear();
    // This can bring back 3 and 4 only because the previous Load left its repair out of the file.
    AccountMgr::Load();
    EXPECT_EQ(AccountMgr::AccountData, a);
    EXPECT_EQ(log_.Count(eng::LogLevel::Warning), 0);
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
        log_.Clear();
        Spit(File(), c.bytes);
        AccountMgr::AccountData.Currency = 1234;

        AccountMgr::Load();

        // The copies are named in turn .bad, .bad.1, .bad.2 and .bad.3, as each name already taken
        // is passed over.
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
    EXPECT_EQ(Slurp(File() + ".bad"), "") << "earlier copies are never replaced";
}

// A save that cannot be read is not a damaged one: it may be whole and the player's. It stays
// where it is, untouched, and the run plays a new account that is never written over it.
TEST_F(AccountMgrTest, ASaveThatCannotBeReadIsLeftInPlaceAndNeverWrittenOver) {
    // One case runs as an ordinary user. Opening the folder to everyone leaves the mode of the
    // save itself as the thing that denies the read.
    ASSERT_EQ(::chmod(dir_.path().c_str(), 0777), 0);
    const std::string good = Encoded(accounttest::Samples()[1].account);
    struct Case {
        const char* name;
        std::function<void()> plant;
        bool unprivileged;  // permission denied binds only an ordinary user
        std::string error;
    };
    // The FIFO has no writer, and an ordinary open for reading would wait for one, so the kind of
    // the file has to be noticed first.
    const Case cases[] = {
        {"permission denied",
         [&] {
             Spit(File(), good);
             ::chmod(File().c_str(), 0);
         },
         true, "cannot read " + File() + ": permission denied"},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(File().c_str(), 0666), 0); }, false, File() + " is not a regular file"},
        {"a folder", [&] { fs::create_directory(File()); }, false, File() + " is not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case leaves its own object at this path, and mkfifo and create_directory
        // need the name to be free.
        fs::remove_all(File());
        c.plant();
        // Gives a number instead of using gtest checks: 0 when all holds, or 1 to 6 for the first
        // step that failed, which the comparison below then prints.
        const auto check = [&]() -> int {
            AccountMgr::ResetForTests();  // a new run of the game
            eng::LogCapture log;
            AccountMgr::AccountData.Currency = 1234;
            if (AccountMgr::ReadProblem() != c.error) return 1;
            AccountMgr::Load();
            if (!(AccountMgr::AccountData == FirstRun())) return 2;
            if (log.Count(eng::LogLevel::Error) != 1 || !log.ContainsSubstring(c.error + "; the save file is left as it is"))
                return 3;
            // Play goes on in memory, from level to level, and nothing is written.
            AccountMgr::AccountData.Level = 3;
            // Neither call may add a second error to the log. Load has to keep the record in
            // memory, since starting anew would put Level back from 3.
            AccountMgr::Save();
            AccountMgr::Load();
            if (AccountMgr::AccountData.Level != 3 || log.Count(eng::LogLevel::Error) != 1) return 4;
            if (fs::exists(File() + ".bad")) return 5;
            for (const auto& e : fs::directory_iterator(dir_.path()))
                if (e.path().filename().string().starts_with("SaveData.nak.")) return 6;
            return 0;
        };
        EXPECT_EQ(c.unprivileged ? duel_test::RunUnprivileged(check) : check(), 0);
        if (c.unprivileged) {
            ::chmod(File().c_str(), 0600);
            EXPECT_EQ(Slurp(File()), good) << "the bytes are as they were";
        } else {
            EXPECT_FALSE(fs::is_regular_file(File())) << "it is still what it was, where it was";
        }
    }
    // Once the file reads again, it is loaded, and saving goes on.
    fs::remove_all(File());
    Spit(File(), good);
    // There is no ResetForTests here: the folder case has just left the manager refusing to write,
    // and a Load that succeeds must end that by itself, or the Save below would leave 77 out of
    // the file.
    AccountMgr::Load();
    EXPECT_EQ(AccountMgr::AccountData, accounttest::Samples()[1].account);
    AccountMgr::AccountData.Currency = 77;
    AccountMgr::Save();
    EXPECT_EQ(FileRecord().Currency, 77);
}

TEST_F(AccountMgrTest, AnUnwritableSaveIsLoggedAndTheRecordKept) {
    // A plain file in the middle of the path stops the folder from being made even for a
    // privileged user, which a permission bit would not.
    const std::string blocker = dir_.path() + "/blocker";
    Spit(blocker, "a file where the data directory should be");
    eng::DataDir::SetPath(blocker + "/data");

    AccountData changed = accounttest::Samples()[1].account;
    AccountMgr::AccountData = changed;
    AccountMgr::Save();
    EXPECT_EQ(AccountMgr::AccountData, changed);
    EXPECT_GE(log_.Count(eng::LogLevel::Error), 1);
    EXPECT_TRUE(log_.ContainsSubstring("Could not save the account: cannot create " + blocker + "/data/SaveData.nak.tmp"));

    // A first run that cannot write goes on with the new account.
    log_.Clear();
    // A path below a plain file holds no save, so Load takes it for a first run, prepares the
    // account and fails only at writing it.
    AccountMgr::Load();
    EXPECT_EQ(AccountMgr::AccountData.Upgrades.size(), 2u);
    EXPECT_TRUE(AccountMgr::AccountData.Sound);
    EXPECT_TRUE(log_.ContainsSubstring("Could not save the account"));
}

TEST_F(AccountMgrTest, ASaveCutOffBeforeTheRenameLeavesTheOldRecordWhole) {
    AccountData old = accounttest::Samples()[1].account;
    AccountMgr::AccountData = old;
    AccountMgr::Save();

    // The write stops after the new bytes are in the spare and before the swap, so the file itself
    // still holds the old record.
    eng::SetBeforeRenameHook([](const std::string&) { return false; });  // the "crash"
    AccountMgr::AccountData.Currency = 1;
    AccountMgr::AccountData.SavedLevel.reset();
    AccountMgr::Save();
    eng::SetBeforeRenameHook(nullptr);

    // The save goes through a kept spare that swaps places with the file.
    EXPECT_EQ(FileRecord(".spare").Currency, 1) << "the half-done write is left as a crash would leave it";
    EXPECT_EQ(FileRecord(), old);
    AccountMgr::Load();  // the next start
    EXPECT_EQ(AccountMgr::AccountData, old);
    EXPECT_EQ(log_.Count(eng::LogLevel::Warning), 0);

    AccountMgr::AccountData.Currency = 2;
    // This save writes over the half-done spare and then swaps: Currency 2 becomes the file, and
    // the old record becomes the spare. The 1 is gone from both.
    AccountMgr::Save();
    EXPECT_EQ(FileRecord().Currency, 2);
    EXPECT_EQ(FileRecord(".spare"), old) << "the file and its spare swapped places";
    EXPECT_EQ(Temporaries(), 0);
}

namespace {

int g_writes = 0;

// Runs `during` in its Update, inside a frame, as the game's parts save.
class SavesInUpdate : public eng::Component {
public:
    void Update() override {
        if (during) during();
        // Cleared after the call, not during it, since that would destroy the lambda while it
        // runs. Its captures refer to a test's locals, so a later frame must not run it again.
        during = nullptr;
    }
    std::function<void()> during;
};

SavesInUpdate& SceneWithSaver() {
    // Static, because the scene's builder uses it without a capture and may run again after this
    // function has returned. LoadScene has to build the scene before it returns, or the last line
    // would dereference null.
    static SavesInUpdate* saver = nullptr;
    eng::SceneManager::RegisterScene("Saves",
                                     [](eng::Scene& s) { saver = &s.CreateGameObject("Saver").AddComponent<SavesInUpdate>(); });
    eng::SceneManager::LoadScene("Saves");
    return *saver;
}

}  // namespace

TEST_F(AccountMgrTest, SavesAskedInOneFrameAreWrittenOnceAtItsEndWithTheLastRecord) {
    eng::Engine::Reset();
    AccountMgr::AccountData = accounttest::Samples()[1].account;
    AccountMgr::Save();
    const AccountData before = AccountMgr::AccountData;
    SavesInUpdate& saver = SceneWithSaver();
    g_writes = 0;
    eng::SetAfterWriteHook([](const std::string&) { ++g_writes; });
    AccountData inFrame;
    saver.during = [&] {
        // A purchase: the coins, then the upgrade, each saved.
        AccountMgr::AccountData.Currency -= 100;
        AccountMgr::Save();
        ++AccountMgr::AccountData.Upgrades[UpgradeType::Damage];
        AccountMgr::Save();
        inFrame = FileRecord();
    };
    // The frame's end writes the record as it is by then, so the coins and the upgrade they paid
    // for reach the file together, in one write.
    eng::Engine::Step();
    EXPECT_EQ(inFrame, before) << "nothing is written while the frame runs";
    EXPECT_EQ(g_writes, 1) << "one write for the frame's two saves";
    EXPECT_EQ(FileRecord(), AccountMgr::AccountData) << "the file holds the frame's last record";
    EXPECT_EQ(FileRecord().Currency, before.Currency - 100);

    eng::Engine::Step();
    EXPECT_EQ(g_writes, 1) << "a frame without a save writes nothing";
    AccountMgr::AccountData.Level += 1;
    AccountMgr::Save();  // outside a frame: at once
    EXPECT_EQ(g_writes, 2);
    EXPECT_EQ(FileRecord().Level, AccountMgr::AccountData.Level);
}

TEST_F(AccountMgrTest, ASceneBuiltInTheFrameOfASaveReadsTheSavedRecord) {
    eng::Engine::Reset();
    AccountMgr::AccountData = accounttest::Samples()[1].account;
    AccountMgr::Save();
    SavesInUpdate& saver = SceneWithSaver();
    // Stays at -1 if the frame does not run the lambda, so a skipped update cannot pass for a good
    // load.
    int32_t levelAfterLoad = -1;
    saver.during = [&] {
        AccountMgr::AccountData.Level = 37;
        AccountMgr::Save();
        // The save is still waiting for the frame's end. Reading the file as it stands would bring
        // back the older level and lose the 37, so Load has to take the waiting save into account.
        AccountMgr::Load();  // what the next scene's game manager does when it wakes
        levelAfterLoad = AccountMgr::AccountData.Level;
    };
    eng::Engine::Step();
    EXPECT_EQ(levelAfterLoad, 37);
    EXPECT_EQ(FileRecord().Level, 37);
}
