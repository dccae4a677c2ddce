// The save tool's check reports what the game's load would bring into range, in the same words.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "../../progression/account/Samples.h"
#include "content/Scenes.h"
#include "platform/log/Log.h"
#include "platform/storage/DataDir.h"
#include "progression/account/AccountCodec.h"
#include "progression/account/AccountMgr.h"

namespace {

struct ToolRun {
    int status = -1;
    std::string out;
};

// Runs a command and collects its standard output; the command's own redirections decide what else
// arrives there. The status stays -1 if the command cannot be started or does not exit normally.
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

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t from = 0;
    // Only text closed by a newline counts as a line: "a\nb\n" gives a and b, while an unfinished
    // last line is dropped.
    for (size_t nl; (nl = text.find('\n', from)) != std::string::npos; from = nl + 1)
        lines.push_back(text.substr(from, nl - from));
    return lines;
}

struct SaveToolTest : ::testing::Test {
    void SetUp() override { eng::DataDir::SetPath(dir.path()); }
    void TearDown() override { eng::DataDir::SetPath(""); }

    void Write(const game::AccountData& a) {
        const std::vector<uint8_t> bytes = game::EncodeAccount(a);
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before the tool or the load opens it.
        std::ofstream(game::AccountMgr::FilePath(), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // stdout and stderr apart: findings go to stderr, the verdict to stdout.
    ToolRun Check(bool findings) {
        const std::string file = game::AccountMgr::FilePath();
        // The order of redirections matters: stderr is first sent to the pipe, then stdout is
        // thrown away. The other way round, both would be lost.
        return Shell(std::string(DUEL_SAVETOOL) + " check '" + file + "' " + (findings ? "2>&1 >/dev/null" : "2>/dev/null"));
    }

    accounttest::TempDir dir;
};

TEST_F(SaveToolTest, CheckReportsTheLoadsFindingsLineForLine) {
    // Five values are spoilt, each in its own way, for five findings. The skin equal to the count
    // is the first one past the end. The sample must have a saved level, as it is dereferenced
    // here.
    game::AccountData a = accounttest::Samples()[1].account;
    a.Level = -7;
    a.Skin = content::kSkinCount;
    a.SavedLevel->SkinId = -1;
    a.Upgrades[game::UpgradeType::Damage] = -2;
    a.Upgrades.insert(static_cast<game::UpgradeType>(5), 1);
    Write(a);

    eng::LogCapture log;
    // The level scene's fighters, as the game's load sees them.
    game::AccountMgr::Load(game::AccountLimits{content::kSkinCount, content::kSkinCount});
    std::vector<std::string> loads;
    const std::string prefix = "The save file " + game::AccountMgr::FilePath() + ": ";
    for (const auto& e : log.Entries()) {
        // The path prefix is cut off because the tool puts its own in front of the same words.
        if (e.level == eng::LogLevel::Warning && e.message.starts_with(prefix)) loads.push_back(e.message.substr(prefix.size()));
    }
    ASSERT_EQ(loads.size(), 5u);

    const ToolRun verdict = Check(false);
    // Findings are warnings only, so the check still succeeds.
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
    EXPECT_EQ(Check(false).status, 0);
}

}  // namespace
