// The save tool's check reports what the game's load would bring into range, in the same words.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../../account/Samples.h"
#include "account/AccountCodec.h"
#include "account/AccountJson.h"
#include "account/AccountMgr.h"
#include "content/Scenes.h"
#include "platform/log/Log.h"
#include "platform/storage/DataDir.h"

namespace {

// Runs the save tool as a child process and compares its exit status and output with the game's
// own account code. The fixture points the data folder at a temporary directory, and Write and
// Check both use the path that AccountMgr gives. One test loads a damaged save in this process,
// collects the logged warnings and expects the tool to print the same ones. Another feeds the tool
// bad input through shell commands and ends by reading back a good record.
struct ToolRun {
    // Stays -1 when the command could not be started or did not exit normally, so it never matches
    // an expected status.
    int status = -1;
    std::string out;
};

// Captures stdout only, so callers redirect stderr themselves. The pipe is read to its end before
// pclose, so a child with much output cannot block on a full pipe while we wait for it.
ToolRun Shell(const std::string& command) {
    ToolRun r;
    FILE* p = popen(command.c_str(), "r");
    if (p == nullptr) return r;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
    const int rc = pclose(p);
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return r;
}

// Text after the last newline is dropped: "a\nb" gives one line, "a".
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t from = 0;
    for (size_t nl; (nl = text.find('\n', from)) != std::string::npos; from = nl + 1)
        lines.push_back(text.substr(from, nl - from));
    return lines;
}

struct SaveToolTest : ::testing::Test {
    void SetUp() override { eng::DataDir::SetPath(dir.path()); }
    void TearDown() override { eng::DataDir::SetPath(""); }

    void Write(const game::AccountData& a) {
        const std::vector<uint8_t> bytes = game::EncodeAccount(a);
        std::ofstream(game::AccountMgr::FilePath(), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // stdout and stderr apart: findings go to stderr, the verdict to stdout.
    ToolRun Check(bool findings) {
        const std::string file = game::AccountMgr::FilePath();
        // The order of redirections matters: stderr is first sent to the pipe, then stdout alone
        // is discarded. The other way round, both would be lost.
        return Shell(std::string(DUEL_SAVETOOL) + " check '" + file + "' " + (findings ? "2>&1 >/dev/null" : "2>/dev/null"));
    }

    accounttest::TempDir dir;
};

TEST_F(SaveToolTest, CheckReportsTheLoadsFindingsLineForLine) {
    game::AccountData a = accounttest::Samples()[1].account;
    // Five values are spoiled here, one for each warning counted below. The sample must have a
    // saved level, as it is dereferenced.
    a.Level = -7;
    a.Skin = content::kSkinCount;
    a.SavedLevel->SkinId = -1;
    a.Upgrades[game::UpgradeType::Damage] = -2;
    a.Upgrades.insert(static_cast<game::UpgradeType>(5), 1);
    Write(a);

    // Must exist before Load, whose warnings it collects.
    eng::LogCapture log;
    // The level scene's fighters, as the game's load sees them.
    game::AccountMgr::Load(game::AccountLimits{content::kSkinCount, content::kSkinCount});
    std::vector<std::string> loads;
    const std::string prefix = "The save file " + game::AccountMgr::FilePath() + ": ";
    for (const auto& e : log.Entries()) {
        if (e.level == eng::LogLevel::Warning && e.message.starts_with(prefix)) loads.push_back(e.message.substr(prefix.size()));
    }
    // Stops here if warnings are lacking, as two empty lists would compare equal below.
    ASSERT_EQ(loads.size(), 5u);

    const ToolRun verdict = Check(false);
    // Findings are only warnings: the verdict is still ok, with status 0.
    EXPECT_EQ(verdict.status, 0);
    EXPECT_EQ(verdict.out, game::AccountMgr::FilePath() + ": ok\n");
    const ToolRun findings = Check(true);
    std::vector<std::string> expected;
    for (const std::string& l : loads) expected.push_back(game::AccountMgr::FilePath() + ": warning: " + l);
    EXPECT_EQ(Lines(findings.out), expected);
}

TEST_F(SaveToolTest, CheckOfAFileTheGameWritesFindsNothing) {
    Write(accounttest::Samples()[1].account);
    EXPECT_EQ(Check(true).out, "");
    // Empty output alone would also come from a tool that never started; the status rules that
    // out.
    EXPECT_EQ(Check(false).status, 0);
}

// Bad input to the tool: one line saying what is wrong, a status of 2 (1 where the file itself
// cannot be read), and nothing written or changed; nothing waits for ever or fills the memory.
TEST_F(SaveToolTest, BadInputIsRefusedWithOneLineAndNothingWritten) {
    const std::string file = dir.path() + "/out.nak";
    const std::string fifo = dir.path() + "/fifo";
    // Nobody writes to this FIFO, so a plain blocking open for reading would hang.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string whole = game::AccountToJson(accounttest::Samples()[1].account).dump();
    const std::string input = dir.path() + "/input.json";
    const std::string tool = std::string(DUEL_SAVETOOL);
    struct Case {
        const char* name;
        std::string command;
        int status;
        // Empty means that the command must print nothing at all.
        std::string message;  // the first line of stderr starts so
    };
    // The cases share one output file, so their order counts: the dump of a missing file needs it
    // absent, and the one successful write comes last.
    const Case cases[] = {
        {"partial JSON", "echo '{\"Level\":3}' | " + tool + " write " + file, 2,
         "AccountData.Currency is missing; nothing was written"},
        {"not JSON", "echo '{\"Level\":' | " + tool + " write " + file, 2, "the input is not JSON; nothing was written"},
        {"endless input", "yes | " + tool + " write " + file, 2, "the input is larger than 1048576 bytes; nothing was written"},
        {"input just over the cap", "head -c 1048577 /dev/zero | " + tool + " write " + file, 2, "the input is larger than"},
        {"dump of a FIFO", tool + " dump " + fifo, 1, fifo + ": " + fifo + " is not a regular file"},
        {"check of a FIFO", tool + " check " + fifo, 1, fifo + ": " + fifo + " is not a regular file"},
        {"dump of a missing file", tool + " dump " + file, 1, file + ": cannot read " + file + ": no such file or directory"},
        {"a whole record is written", tool + " write " + file + " < " + input, 0, ""},
    };
    // The temporary stream closes at the end of this statement, so the file is complete before a
    // command reads it.
    std::ofstream(input) << whole;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The parentheses make 2>&1 cover the whole pipeline. Its status is that of the last
        // command, the tool, whatever becomes of yes or head.
        const ToolRun run = Shell("(" + c.command + ") 2>&1");
        EXPECT_EQ(run.status, c.status) << run.out;
        const std::vector<std::string> lines = Lines(run.out);
        if (c.message.empty()) {
            EXPECT_EQ(run.out, "");
        } else {
            ASSERT_EQ(lines.size(), 1u) << run.out;
            EXPECT_TRUE(lines[0].starts_with(c.message)) << lines[0];
        }
        EXPECT_EQ(std::filesystem::exists(file), c.status == 0) << "written only when whole";
    }
    const ToolRun dumped = Shell(tool + " dump " + file);
    // Parsing and dumping again evens out whitespace, while ordered_json keeps the key order, so
    // that is compared too.
    EXPECT_EQ(nlohmann::ordered_json::parse(dumped.out).dump(), whole);
}

}  // namespace
