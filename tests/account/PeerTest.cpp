// The save file against the platform's own binary formatter (Mono's), with C# classes
// equivalent to the game's compiled at test time from tests/peer/.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Samples.h"
#include "account/AccountCodec.h"
#include "account/AccountMgr.h"
#include "platform/storage/DataDir.h"

using namespace game;
namespace fs = std::filesystem;

namespace {

// Tries each PATH entry in order and returns the first candidate that access() reports as
// executable. An empty entry counts as the current directory, as shells treat it. An unset PATH or
// no match gives an empty string, which the fixture reads as "tool missing".
std::string FindOnPath(const std::string& tool) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        fs::path candidate = fs::path(dir.empty() ? "." : dir) / tool;
        if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return {};
}

struct ShellRun {
    // Stays -1 when popen fails, and Shell also sets -1 for a command that a signal ended, so a
    // check against 0 fails in both cases.
    int status = -1;
    std::string out;
};

// The redirection is added at the very end of the command, so error text lands in `out` with the
// normal output. A test that compares `out` as a whole therefore also demands a silent stderr.
ShellRun Shell(const std::string& command) {
    ShellRun r;
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p) return r;
    char buf[4096];
    // The pipe is read to its end before pclose, which closes this side; a command still printing
    // at that point would lose its output.
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
    int rc = pclose(p);
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return r;
}

// Wraps the text in single quotes for the shell. A quote inside closes the string, adds an escaped
// quote and opens it again: it's becomes 'it'\''s'.
std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Streaming a bool directly would print 1 or 0, and the peer's form uses words.
std::string Bool(bool b) { return b ? "true" : "false"; }

// The record in the peer's key=value form.
std::string PeerText(const AccountData& a) {
    // The text serves in both directions: PeerWrite feeds it to the peer, and the read test
    // compares the peer's whole output with it. Key spelling, line order and the final newline are
    // therefore all part of the format.
    std::ostringstream o;
    o << "Level=" << a.Level << "\nCurrency=" << a.Currency << "\nLost=" << a.Lost << "\nSkin=" << a.Skin << "\nRank=" << a.Rank
      << "\nVibrate=" << Bool(a.Vibrate) << "\nSound=" << Bool(a.Sound) << "\nRewardLevel=" << a.RewardLevel << "\n";
    // A missing level is a single null line with no SavedLevel.* lines after it; a missing variety
    // inside a level is shown in the same way further down.
    if (!a.SavedLevel) {
        o << "SavedLevel=null\n";
    } else {
        const Level& l = *a.SavedLevel;
        o << "SavedLevel.SkinId=" << l.SkinId << "\nSavedLevel.Health=" << l.Health << "\nSavedLevel.Damage=" << l.Damage << "\n";
        if (!l.Variety) {
            o << "SavedLevel.Variety=null\n";
        } else {
            const Variety& v = *l.Variety;
            o << "SavedLevel.Variety.LegArmor=" << Bool(v.LegArmor) << "\nSavedLevel.Variety.ChestArmor=" << Bool(v.ChestArmor)
              << "\nSavedLevel.Variety.HeadArmor=" << Bool(v.HeadArmor)
              << "\nSavedLevel.Variety.LeftBarrel=" << Bool(v.LeftBarrel)
              << "\nSavedLevel.Variety.MiddleBarrel=" << Bool(v.MiddleBarrel)
              << "\nSavedLevel.Variety.RightBarrel=" << Bool(v.RightBarrel) << "\n";
        }
    }
    // The pairs are listed in the map's own order and not sorted here, so a map that comes back in
    // another order fails the comparison. Health 6 and Damage 9 give "Upgrades=Health:6,Damage:9";
    // an empty map leaves nothing after the equals sign.
    o << "Upgrades=";
    bool first = true;
    for (const auto& [type, level] : a.Upgrades) {
        o << (first ? "" : ",") << ToString(type) << ":" << level;
        first = false;
    }
    o << "\n";
    return o.str();
}

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened comes back as an
// empty string, not as an error.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Compiles the C# peer once for the whole suite and keeps its path in static members, since the
// compiler run is needed only once. Each test then starts the peer as a separate process through
// PeerRead, PeerWrite or PeerBuy, and exchanges files with it in a scratch folder of its own.
class PeerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        mcs_ = FindOnPath("mcs");
        mono_ = FindOnPath("mono");
        // Leaves dir_ null and exe_ empty. Nothing is reported here; SetUp turns the empty paths
        // into a failure in each test.
        if (mcs_.empty() || mono_.empty()) return;
        dir_ = new accounttest::TempDir();
        // The assembly's name is the library name the save file gives the game's classes.
        exe_ = dir_->path() + "/DuelGame.exe";
        ShellRun r =
            Shell(Quote(mcs_) + " -nologo -out:" + Quote(exe_) + " " + Quote(std::string(DUEL_TEST_DIR) + "/peer/Peer.cs"));
        compileLog_ = r.out;
        // An empty exe_ is the sign SetUp looks for, and compileLog_ keeps the compiler's messages
        // to print with that failure.
        if (r.status != 0) exe_.clear();
    }
    static void TearDownTestSuite() {
        // dir_ is still null if the tools were not found, and deleting a null pointer does
        // nothing.
        delete dir_;
        dir_ = nullptr;
    }
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so a machine without Mono
        // gets failed tests with this hint, not skipped ones.
        ASSERT_FALSE(mcs_.empty() || mono_.empty())
            << "mcs and mono must be on PATH for the save file's interop tests (./test installs mono-mcs and mono-runtime)";
        ASSERT_FALSE(exe_.empty()) << "the C# peer did not compile:\n" << compileLog_;
    }

    // The peer reads the file and prints the record it found.
    static ShellRun PeerRead(const std::string& file) { return Shell(Quote(mono_) + " " + Quote(exe_) + " read " + Quote(file)); }
    // The peer writes a file from the record's fields.
    static ShellRun PeerWrite(const AccountData& a, const std::string& file) {
        const std::string fields = file + ".fields";
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before the shell opens it as the peer's input.
        std::ofstream(fields) << PeerText(a);
        return Shell(Quote(mono_) + " " + Quote(exe_) + " write " + Quote(file) + " < " + Quote(fields));
    }
    // The peer buys upgrades on the record in `in` and writes the result to `out`.
    static ShellRun PeerBuy(const std::string& in, const std::string& out, const std::vector<std::string>& kinds) {
        std::string command = Quote(mono_) + " " + Quote(exe_) + " buy " + Quote(in) + " " + Quote(out);
        // The kinds go into the command unquoted, so they must be plain words such as Health and
        // Damage.
        for (const std::string& k : kinds) command += " " + k;
        return Shell(command);
    }
    std::string Scratch(const std::string& name) const { return scratch_.path() + "/" + name; }

    static inline std::string mcs_, mono_, exe_, compileLog_;
    static inline accounttest::TempDir* dir_ = nullptr;
    // GoogleTest builds a new fixture object for each test, so tests can reuse a file name without
    // meeting each other's files.
    accounttest::TempDir scratch_;
};

}  // namespace

TEST_F(PeerTest, FilesThisGameWritesDeserializeThereWithEveryField) {
    for (const auto& [name, account] : accounttest::Samples()) {
        const std::string file = Scratch("ours.nak");
        std::vector<uint8_t> bytes = EncodeAccount(account);
        // Opening the stream truncates the file left by the sample before, and the end of the
        // statement closes it before the peer reads it.
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
        ShellRun r = PeerRead(file);
        // Stops the test here because after a failed run `out` holds error text and not a record
        // to compare.
        ASSERT_EQ(r.status, 0) << name << ": " << r.out;
        EXPECT_EQ(r.out, PeerText(account)) << name;
    }
}

TEST_F(PeerTest, FilesTheFormatterWritesLoadHereWithEveryField) {
    for (const auto& [name, account] : accounttest::Samples()) {
        const std::string file = Scratch("theirs.nak");
        ShellRun r = PeerWrite(account, file);
        ASSERT_EQ(r.status, 0) << name << ": " << r.out;
        std::string bytes = Slurp(file);
        eng::Result<AccountData> back =
            DecodeAccount(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
        ASSERT_TRUE(back.ok()) << name << ": " << back.error();
        EXPECT_EQ(*back, account) << name;
    }
}

// Stricter than the two tests before it: those would still pass if the two sides wrote different
// bytes that each could read.
TEST_F(PeerTest, OurBytesAreTheFormattersBytes) {
    for (const auto& [name, account] : accounttest::Samples()) {
        const std::string file = Scratch("theirs.nak");
        ShellRun r = PeerWrite(account, file);
        ASSERT_EQ(r.status, 0) << name << ": " << r.out;
        std::vector<uint8_t> ours = EncodeAccount(account);
        EXPECT_EQ(std::string(ours.begin(), ours.end()), Slurp(file)) << name;
    }
}

TEST_F(PeerTest, AccountMgrLoadsAFormatterSaveAndWritesOneItReads) {
    const std::string data = Scratch("data");
    eng::DataDir::SetPath(data);
    // Index 1 is the sample with a variety: 2450 coins, Health 6 and Damage 9. The expected texts
    // at the end rest on these numbers, so reordering Samples() breaks this test.
    AccountData account = accounttest::Samples()[1].account;
    ASSERT_EQ(PeerWrite(account, AccountMgr::FilePath()).status, 0);

    AccountMgr::Load();
    EXPECT_EQ(AccountMgr::AccountData, account);

    AccountMgr::AccountData.Currency -= 450;  // an upgrade bought with coins
    AccountMgr::AccountData.Upgrades[UpgradeType::Health] += 1;
    AccountMgr::Save();
    ShellRun r = PeerRead(AccountMgr::FilePath());
    ASSERT_EQ(r.status, 0) << r.out;
    // 2450 - 450 leaves 2000 coins, and Health goes from 6 to 7 while Damage keeps its 9 and its
    // place after Health.
    EXPECT_NE(r.out.find("Currency=2000\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Upgrades=Health:7,Damage:9\n"), std::string::npos) << r.out;
    eng::DataDir::SetPath("");
}

// The map's "Version" counts its changes, in the file as in the platform's map: a save after
// purchases, and after a load that goes on counting from the file, is the formatter's own.
TEST_F(PeerTest, SavesAfterPurchasesAreTheFormattersBytes) {
    const std::string data = Scratch("data");
    eng::DataDir::SetPath(data);
    // AccountMgr's record is static and outlives a test, so values left by an earlier test in the
    // same process are cleared before the first load.
    AccountMgr::AccountData = AccountData{};
    AccountMgr::Load();  // the first run writes the new account
    AccountMgr::AccountData.Currency = 5000;
    AccountMgr::Save();
    const std::string start = Scratch("start.nak");
    // Both sides start from the same bytes, so a difference found later comes from the purchases
    // or the reloads.
    std::ofstream(start, std::ios::binary) << Slurp(AccountMgr::FilePath());

    // Rounds of purchases, each in a new scene: ours through the live record and a reload,
    // the formatter's from its own file of the round before.
    const std::vector<std::vector<std::string>> rounds = {{"Health"}, {"Damage", "Damage"}, {"Health", "Damage", "Health"}};
    std::string previous = start;
    int round = 0;
    for (const auto& kinds : rounds) {
        SCOPED_TRACE(round);
        AccountMgr::Load();
        for (const std::string& kind : kinds) {
            const UpgradeType type = *UpgradeTypeFromName(kind);
            // The price grows with the level held: 100 at level 0, 150 at level 1, 200 at level 2.
            // The rounds buy each upgrade three times, 450 coins for each and 900 in all, so the
            // 5000 never run out.
            AccountMgr::AccountData.Currency -= AccountMgr::AccountData.Upgrades[type] * 50 + 100;
            // Saves once after the payment and once after the new level. The extra save must leave
            // no trace, since the formatter's side is compared only after the round.
            AccountMgr::Save();
            ++AccountMgr::AccountData.Upgrades[type];
            AccountMgr::Save();
        }
        const std::string next = Scratch("theirs" + std::to_string(round++) + ".nak");
        ShellRun r = PeerBuy(previous, next, kinds);
        ASSERT_EQ(r.status, 0) << r.out;
        // Whole files are compared, so the coins, the levels and the map's change count must all
        // match.
        EXPECT_EQ(Slurp(AccountMgr::FilePath()), Slurp(next));
        previous = next;
    }
    // The rounds hold 1 + 2 + 3 = 6 purchases on top of a count of 2 at the start. Each purchase
    // must count as one change, and the lookup that works out the price as none.
    EXPECT_EQ(AccountMgr::AccountData.Upgrades.Version(), 2 + 6);
    eng::DataDir::SetPath("");
}
