/*
 * Exercises the file layer on the real file system: how the data directory is chosen and created,
 * how a file is replaced as a whole, and how reads and move-asides report their outcome. A write
 * goes to a ".tmp" neighbour first and is then renamed over the target; the before-rename hook can
 * stop it between the two steps, and the after-write hook runs once the rename is done. Both hooks
 * are global, so a test that sets one clears it again before it ends.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BuildConfig.h"
#include "platform/storage/AtomicFile.h"
#include "platform/storage/DataDir.h"

namespace fs = std::filesystem;

namespace {

class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "duel-storage-XXXXXX").string();
        // mkdtemp returns a pointer into pattern's own buffer; the assignment copies the
        // characters before pattern goes out of scope.
        path_ = mkdtemp(pattern.data());
    }
    // Runs on an early return from a failed ASSERT too, and the error_code overload keeps
    // remove_all from throwing inside a destructor.
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// A file that cannot be opened reads as an empty string, so the checks below compare with text
// that is not empty.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Views the text as bytes without copying it; the length comes from the view, so no terminating
// zero is written.
eng::Status Put(const std::string& path, std::string_view text) {
    return eng::WriteFileAtomic(path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

}  // namespace

TEST(DataDir, ChoosesSetterThenVariableThenXdgThenHome) {
    const std::string folder = buildconfig::kAppIdentifier;
    struct Case {
        const char* setter;
        const char* variable;
        const char* xdg;
        const char* home;
        std::string expected;
    };
    // Each row takes away the winner of the one before. A setter or variable is used as it is,
    // less a trailing slash, while XDG_DATA_HOME and HOME get the application folder added. The
    // fourth row has a relative XDG path, which is passed over for HOME, and the last shows that
    // an empty variable counts as unset.
    const Case cases[] = {
        {"/a/set/", "/from/env", "/xdg", "/home/u", "/a/set"},
        {"", "/from/env/", "/xdg", "/home/u", "/from/env"},
        {"", nullptr, "/xdg/", "/home/u", "/xdg/" + folder},
        {"", nullptr, "relative/xdg", "/home/u", "/home/u/.local/share/" + folder},
        {"", "", nullptr, "/home/u/", "/home/u/.local/share/" + folder},
    };
    for (const Case& c : cases) {
        eng::DataDir::SetPath(c.setter);
        // Null removes the variable and "" sets it to an empty value; the table needs both, and
        // the third argument of setenv overwrites what an earlier row left.
        auto set = [](const char* name, const char* value) {
            if (value)
                setenv(name, value, 1);
            else
                unsetenv(name);
        };
        set(eng::DataDir::kEnvironmentVariable, c.variable);
        set("XDG_DATA_HOME", c.xdg);
        set("HOME", c.home);
        EXPECT_EQ(eng::DataDir::Resolve(), c.expected) << c.setter << " " << (c.variable ? c.variable : "-");
    }
}

TEST(DataDir, PathCreatesTheDirectory) {
    TempDir tmp;
    // None of the three levels below the temporary directory exists yet, so the creation has to be
    // recursive.
    const std::string dir = tmp.path() + "/deep/er/data";
    setenv(eng::DataDir::kEnvironmentVariable, dir.c_str(), 1);
    // The setter outranks the variable, so it must be empty for the variable to decide.
    eng::DataDir::SetPath("");
    EXPECT_EQ(eng::DataDir::Path(), dir);
    EXPECT_TRUE(fs::is_directory(dir));
}

TEST(AtomicFile, ReplacesTheWholeFileAndLeavesNoTemporary) {
    TempDir tmp;
    const std::string path = tmp.path() + "/f";
    // Longer than the second text on purpose: writing over it in place would leave its tail behind
    // "second".
    ASSERT_TRUE(Put(path, "first, longer content").ok());
    ASSERT_TRUE(Put(path, "second").ok());
    EXPECT_EQ(Slurp(path), "second");
    EXPECT_FALSE(fs::exists(path + ".tmp"));
    auto back = eng::ReadWholeFile(path);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(std::string(back->begin(), back->end()), "second");
}

TEST(AtomicFile, AnInterruptedWriteLeavesTheOldFileWhole) {
    TempDir tmp;
    const std::string path = tmp.path() + "/f";
    ASSERT_TRUE(Put(path, "old").ok());
    eng::SetBeforeRenameHook([](const std::string&) { return false; });
    eng::Status s = Put(path, "new content");
    eng::SetBeforeRenameHook(nullptr);
    EXPECT_FALSE(s.ok());
    EXPECT_EQ(Slurp(path), "old");
    EXPECT_EQ(Slurp(path + ".tmp"), "new content");  // what a crash right before the rename leaves
    ASSERT_TRUE(Put(path, "newer").ok());            // a leftover temporary does not get in the way
    EXPECT_EQ(Slurp(path), "newer");
    EXPECT_FALSE(fs::exists(path + ".tmp"));
}

// The hook the browser's storage flushes through: told of each whole write once it is in place,
// never of one that failed or was stopped before its rename.
std::vector<std::string> g_written;

TEST(AtomicFile, TheAfterWriteHookHearsOfEachWholeWriteOnly) {
    TempDir tmp;
    const std::string path = tmp.path() + "/f";
    // The list is a global, because the hook's lambda captures nothing, and must start empty for
    // the comparison at the end.
    g_written.clear();
    eng::SetAfterWriteHook([](const std::string& p) {
        g_written.push_back(p);
        EXPECT_EQ(Slurp(p), "two");  // already renamed into place
    });
    ASSERT_TRUE(Put(path, "two").ok());
    // path is a regular file by now, so nothing can be created beneath it and the write fails
    // before any rename.
    EXPECT_FALSE(Put(path + "/under-a-file", "x").ok());
    eng::SetBeforeRenameHook([](const std::string&) { return false; });
    EXPECT_FALSE(Put(path, "stopped").ok());
    eng::SetBeforeRenameHook(nullptr);
    eng::SetAfterWriteHook(nullptr);
    ASSERT_TRUE(Put(path, "unheard").ok());
    // Four writes were tried and one is heard: the second failed, the third was stopped, and the
    // fourth came after the hook was cleared.
    EXPECT_EQ(g_written, std::vector<std::string>{path});
}

TEST(AtomicFile, FailuresAreReportedWithThePath) {
    TempDir tmp;
    const std::string file = tmp.path() + "/plain";
    ASSERT_TRUE(Put(file, "x").ok());
    eng::Status s = Put(file + "/under-a-file", "y");  // the parent is a regular file
    ASSERT_FALSE(s.ok());
    // The message names the ".tmp" path, since that is the file the write tries to open first.
    EXPECT_NE(s.error().find(file + "/under-a-file.tmp"), std::string::npos) << s.error();

    auto missing = eng::ReadWholeFile(tmp.path() + "/none");
    ASSERT_FALSE(missing.ok());
    EXPECT_NE(missing.error().find("cannot open"), std::string::npos);
    auto dir = eng::ReadWholeFile(tmp.path());
    ASSERT_FALSE(dir.ok());
    EXPECT_NE(dir.error().find("not a regular file"), std::string::npos);
    // The second argument is the size limit; the file holds one byte, so a limit of 0 is already
    // exceeded.
    auto big = eng::ReadWholeFile(file, 0);
    ASSERT_FALSE(big.ok());
    EXPECT_NE(big.error().find("too large"), std::string::npos);
}

TEST(AtomicFile, MoveAsideNeverReplacesAnEarlierCopy) {
    TempDir tmp;
    const std::string path = tmp.path() + "/save";
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(Put(path, "copy " + std::to_string(i)).ok());
        auto moved = eng::MoveAside(path);
        ASSERT_TRUE(moved.ok()) << moved.error();
        // The first copy gets plain ".bad" and later ones a number: i = 1 gives ".bad.1" and i = 2
        // gives ".bad.2".
        EXPECT_EQ(*moved, path + ".bad" + (i == 0 ? std::string() : "." + std::to_string(i)));
        EXPECT_FALSE(fs::exists(path));
    }
    // The oldest copy keeps the plain name; a later move takes a free name and does not shift the
    // earlier ones.
    EXPECT_EQ(Slurp(path + ".bad"), "copy 0");
    EXPECT_EQ(Slurp(path + ".bad.1"), "copy 1");
    EXPECT_EQ(Slurp(path + ".bad.2"), "copy 2");
}
