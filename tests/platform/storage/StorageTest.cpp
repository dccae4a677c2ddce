#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BuildConfig.h"
#include "platform/storage/AtomicFile.h"
#include "platform/storage/DataDir.h"
#include "support/Unprivileged.h"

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

eng::Status Put(const std::string& path, std::string_view text, eng::Reuse reuse = eng::Reuse::None) {
    return eng::WriteFileAtomic(path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
                                reuse);
}

ino_t InodeOf(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// The temporary files of writes of `path` left in its folder.
std::vector<std::string> Temporaries(const std::string& path) {
    std::vector<std::string> found;
    const fs::path p(path);
    for (const auto& e : fs::directory_iterator(p.parent_path())) {
        const std::string name = e.path().filename().string();
        if (name.starts_with(p.filename().string() + ".tmp")) found.push_back(e.path().string());
    }
    return found;
}

std::string g_stoppedTemp;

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
    ASSERT_TRUE(Put(path, "first, longer content").ok());
    ASSERT_TRUE(Put(path, "second").ok());
    EXPECT_EQ(Slurp(path), "second");
    EXPECT_EQ(Temporaries(path), std::vector<std::string>{});
    auto back = eng::ReadWholeFile(path);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(std::string(back->begin(), back->end()), "second");
}

TEST(AtomicFile, AnInterruptedWriteLeavesTheOldFileWhole) {
    TempDir tmp;
    const std::string path = tmp.path() + "/f";
    ASSERT_TRUE(Put(path, "old").ok());
    eng::SetBeforeRenameHook([](const std::string& temp) {
        g_stoppedTemp = temp;
        return false;
    });
    eng::Status s = Put(path, "new content");
    eng::SetBeforeRenameHook(nullptr);
    EXPECT_FALSE(s.ok());
    EXPECT_EQ(Slurp(path), "old");
    EXPECT_EQ(Temporaries(path), std::vector<std::string>{g_stoppedTemp});
    EXPECT_EQ(Slurp(g_stoppedTemp), "new content");  // what a crash right before the rename leaves
    ASSERT_TRUE(Put(path, "newer").ok());            // a leftover temporary does not get in the way
    EXPECT_EQ(Slurp(path), "newer");
    EXPECT_EQ(Temporaries(path), std::vector<std::string>{g_stoppedTemp}) << "nor is it touched";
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
    EXPECT_NE(s.error().find(file + "/under-a-file.tmp"), std::string::npos) << s.error();

    auto missing = eng::ReadWholeFile(tmp.path() + "/none");
    ASSERT_FALSE(missing.ok());
    EXPECT_NE(missing.error().find("cannot read " + tmp.path() + "/none: no such file or directory"), std::string::npos)
        << missing.error();
    auto dir = eng::ReadWholeFile(tmp.path());
    ASSERT_FALSE(dir.ok());
    EXPECT_NE(dir.error().find("not a regular file"), std::string::npos);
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

// What stands where the files are read and written, planted by someone else or left by another
// program: nothing is written through a link, nothing waits on a FIFO, a file that cannot be
// read says why in words, and every refusal leaves the thing as it was.
TEST(AtomicFile, WhatStandsInTheWayIsRefusedOrLeftAloneWithoutWaiting) {
    TempDir tmp;
    const std::string path = tmp.path() + "/save";
    const std::string victim = tmp.path() + "/victim";
    ASSERT_TRUE(Put(victim, "the user's own file").ok());
    ASSERT_TRUE(Put(path, "old").ok());
    // Links at the old fixed name and at every name this process's next writes would try first.
    ASSERT_EQ(::symlink(victim.c_str(), (path + ".tmp").c_str()), 0);
    for (int n = 0; n < 64; ++n) {
        const std::string name = path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(n);
        ASSERT_EQ(::symlink(victim.c_str(), name.c_str()), 0);
    }
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(Put(path, "new " + std::to_string(i)).ok());
    EXPECT_EQ(Slurp(path), "new 7");
    EXPECT_EQ(Slurp(victim), "the user's own file");
    EXPECT_FALSE(fs::is_symlink(path));

    const std::string fifo = tmp.path() + "/fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string secret = tmp.path() + "/secret";
    ASSERT_TRUE(Put(secret, "kept").ok());
    ASSERT_EQ(::chmod(secret.c_str(), 0), 0);
    ASSERT_EQ(::chmod(tmp.path().c_str(), 0755), 0);
    struct Case {
        const char* name;
        std::string path;
        eng::ReadFailure failure;
        std::string error;
    };
    const Case cases[] = {
        {"a FIFO", fifo, eng::ReadFailure::NotRegular, fifo + " is not a regular file"},
        {"a folder", tmp.path(), eng::ReadFailure::NotRegular, tmp.path() + " is not a regular file"},
        {"no such file", tmp.path() + "/none", eng::ReadFailure::Io,
         "cannot read " + tmp.path() + "/none: no such file or directory"},
        {"too large", victim, eng::ReadFailure::TooLarge, victim + " is too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eng::ReadFailure failure = eng::ReadFailure::None;
        auto read = eng::ReadWholeFile(c.path, 4, &failure);
        ASSERT_FALSE(read.ok());
        EXPECT_EQ(failure, c.failure);
        EXPECT_NE(read.error().find(c.error), std::string::npos) << read.error();
    }
    // Permission denied, as a user the mode binds.
    EXPECT_EQ(duel_test::RunUnprivileged([&] {
                  eng::ReadFailure failure = eng::ReadFailure::None;
                  auto read = eng::ReadWholeFile(secret, 1024, &failure);
                  if (read.ok() || failure != eng::ReadFailure::Io) return 1;
                  return read.error() == "cannot read " + secret + ": permission denied" ? 0 : 2;
              }),
              0);
    ::chmod(secret.c_str(), 0600);
    EXPECT_EQ(Slurp(secret), "kept");

    // Appending: a FIFO is refused at once, with or without a reader; a file is appended to.
    auto toFifo = eng::OpenForAppend(fifo);
    ASSERT_FALSE(toFifo.ok());
    EXPECT_EQ(toFifo.error(), fifo + " is not a regular file");
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    auto withReader = eng::OpenForAppend(fifo);
    EXPECT_FALSE(withReader.ok());
    ::close(reader);
    auto log = eng::OpenForAppend(tmp.path() + "/log");
    ASSERT_TRUE(log.ok()) << log.error();
    std::fputs("line\n", *log);
    std::fclose(*log);
    EXPECT_EQ(Slurp(tmp.path() + "/log"), "line\n");
}

// Two programs saving the same file at once never share a temporary file, nor write into the
// spare together, nor into a file another one is reading: each write lands whole, and the file
// holds one of them. Each way of writing, and the two ways at once.
TEST(AtomicFile, TwoProcessesWritingTheSameFileEachLandWhole) {
    using eng::Reuse;
    const std::pair<Reuse, Reuse> cases[] = {
        {Reuse::None, Reuse::None}, {Reuse::Spare, Reuse::Spare}, {Reuse::Spare, Reuse::None}};
    for (const auto& [ours, other] : cases) {
        SCOPED_TRACE(::testing::Message() << "ours " << static_cast<int>(ours) << ", theirs " << static_cast<int>(other));
        TempDir tmp;
        const std::string path = tmp.path() + "/shared";
        const std::string mine(3000, 'a'), theirs(5000, 'b');
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int failed = 0;
            for (int i = 0; i < 300; ++i) failed += Put(path, theirs, other).ok() ? 0 : 1;
            ::_exit(failed == 0 ? 0 : 1);
        }
        int failed = 0;
        for (int i = 0; i < 300; ++i) {
            failed += Put(path, mine, ours).ok() ? 0 : 1;
            auto now = eng::ReadWholeFile(path);
            if (!now.ok() || (std::string(now->begin(), now->end()) != mine && std::string(now->begin(), now->end()) != theirs))
                ++failed;
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_EQ(failed, 0);
        const std::string last = Slurp(path);
        EXPECT_TRUE(last == mine || last == theirs);
        EXPECT_EQ(Temporaries(path), std::vector<std::string>{});
    }
}

// Written through the spare, the file and its spare are the same two files from the second
// write on, swapping names; the file holds the last bytes whole (a shorter write leaves nothing
// of a longer one), the spare the ones before, and no temporary file is left.
TEST(AtomicFile, ThroughTheSpareTwoFilesSwapPlaces) {
    TempDir tmp;
    const std::string path = tmp.path() + "/save";
    const std::string spare = path + ".spare";
    ASSERT_TRUE(Put(path, "first", eng::Reuse::Spare).ok());
    EXPECT_EQ(Slurp(path), "first");
    ASSERT_TRUE(Put(path, "the second, longer", eng::Reuse::Spare).ok());
    const ino_t a = InodeOf(path), b = InodeOf(spare);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    const char* const writes[] = {"3", "four, the longest of them all", "five", ""};
    ino_t expectedLive = b;  // the spare of the write before
    std::string before = "the second, longer";
    for (const char* w : writes) {
        ASSERT_TRUE(Put(path, w, eng::Reuse::Spare).ok()) << w;
        EXPECT_EQ(Slurp(path), w);
        EXPECT_EQ(Slurp(spare), before);
        EXPECT_EQ(InodeOf(path), expectedLive) << w;
        EXPECT_EQ(InodeOf(path) == a ? InodeOf(spare) : InodeOf(path), b) << "no third file";
        expectedLive = InodeOf(spare);
        before = w;
    }
    EXPECT_EQ(Temporaries(path), std::vector<std::string>{});
}

// A crash before the swap leaves the old file whole and the new bytes in the spare; the next
// write goes on from there.
TEST(AtomicFile, ASwapCutOffLeavesTheOldFileWhole) {
    TempDir tmp;
    const std::string path = tmp.path() + "/save";
    ASSERT_TRUE(Put(path, "old", eng::Reuse::Spare).ok());
    g_stoppedTemp.clear();
    eng::SetBeforeRenameHook([](const std::string& temp) {
        g_stoppedTemp = temp;
        return false;
    });
    const eng::Status s = Put(path, "new content", eng::Reuse::Spare);
    eng::SetBeforeRenameHook(nullptr);
    EXPECT_FALSE(s.ok());
    EXPECT_EQ(g_stoppedTemp, path + ".spare");
    EXPECT_EQ(Slurp(path), "old");
    EXPECT_EQ(Slurp(path + ".spare"), "new content");
    ASSERT_TRUE(Put(path, "newer", eng::Reuse::Spare).ok());
    EXPECT_EQ(Slurp(path), "newer");
    EXPECT_EQ(Slurp(path + ".spare"), "old");
}

// A spare that is not plainly this program's own file, or that someone holds, is never written:
// the write goes the usual way, lands whole, and what stood at the spare's name is as it was.
TEST(AtomicFile, ASpareThatIsNotPlainlyOursIsLeftAlone) {
    struct Case {
        const char* name;
        // Puts something at the spare's name; gives a descriptor to keep open while writing, or -1.
        int (*plant)(const std::string& spare, const std::string& victim);
    };
    const Case cases[] = {
        {"a link to another file",
         [](const std::string& spare, const std::string& victim) {
             return ::symlink(victim.c_str(), spare.c_str()) == 0 ? -1 : -2;
         }},
        {"a second name of another file",
         [](const std::string& spare, const std::string& victim) {
             return ::link(victim.c_str(), spare.c_str()) == 0 ? -1 : -2;
         }},
        {"a FIFO", [](const std::string& spare, const std::string&) { return ::mkfifo(spare.c_str(), 0600) == 0 ? -1 : -2; }},
        {"a spare another writer holds",
         [](const std::string& spare, const std::string& victim) {
             if (::link(victim.c_str(), spare.c_str()) != 0) return -2;
             ::unlink(victim.c_str());  // the spare is now a plain file with one name
             const int fd = ::open(spare.c_str(), O_RDONLY);
             return fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? fd : -2;
         }},
        {"a spare a reader holds",
         [](const std::string& spare, const std::string& victim) {
             if (::link(victim.c_str(), spare.c_str()) != 0) return -2;
             ::unlink(victim.c_str());
             const int fd = ::open(spare.c_str(), O_RDONLY);
             return fd >= 0 && ::flock(fd, LOCK_SH | LOCK_NB) == 0 ? fd : -2;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir tmp;
        const std::string path = tmp.path() + "/save", spare = path + ".spare", victim = tmp.path() + "/victim";
        ASSERT_TRUE(Put(victim, "the user's own file").ok());
        ASSERT_TRUE(Put(path, "old").ok());
        const int held = c.plant(spare, victim);
        ASSERT_NE(held, -2);
        struct stat planted {};
        ASSERT_EQ(::lstat(spare.c_str(), &planted), 0);
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(Put(path, "new " + std::to_string(i), eng::Reuse::Spare).ok());
        EXPECT_EQ(Slurp(path), "new 2");
        EXPECT_FALSE(fs::is_symlink(path));
        struct stat now {};
        ASSERT_EQ(::lstat(spare.c_str(), &now), 0);
        EXPECT_EQ(now.st_ino, planted.st_ino) << "the spare's name stands for what was planted";
        if (S_ISREG(now.st_mode)) {
            EXPECT_EQ(Slurp(spare), "the user's own file");
        }
        if (fs::exists(victim)) {
            EXPECT_EQ(Slurp(victim), "the user's own file");
        }
        EXPECT_EQ(Temporaries(path), std::vector<std::string>{});
        if (held >= 0) ::close(held);
    }
}

// The swap moves whatever stands at the file's name: a directory there is refused as the rename
// refuses it, and stays.
TEST(AtomicFile, ThroughTheSpareADirectoryInThePlaceOfTheFileStays) {
    TempDir tmp;
    const std::string path = tmp.path() + "/save";
    ASSERT_TRUE(fs::create_directory(path));
    EXPECT_FALSE(Put(path, "bytes", eng::Reuse::Spare).ok());
    EXPECT_TRUE(fs::is_directory(path));
}

// A data folder that cannot hold the save is found before the game starts.
TEST(DataDir, AFolderThatCannotHoldTheFilesIsNamedWithTheReason) {
    TempDir tmp;
    ASSERT_EQ(::chmod(tmp.path().c_str(), 0755), 0);
    const std::string file = tmp.path() + "/a-file";
    ASSERT_TRUE(Put(file, "x").ok());
    const std::string closed = tmp.path() + "/closed";
    fs::create_directory(closed);  // 0755 and the tests' own: another user cannot write in it
    struct Case {
        const char* name;
        std::string dir;
        bool unprivileged;
        std::string problem;
    };
    const Case cases[] = {
        {"a new folder is made", tmp.path() + "/new/deeper", false, ""},
        {"a file", file, false, "the data folder " + file + " is not a folder"},
        {"under a file", file + "/sub", false, "cannot make the data folder " + file + "/sub"},
        {"a folder that cannot be written", closed, true, "cannot write in the data folder " + closed + ": permission denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eng::DataDir::SetPath(c.dir);
        if (c.unprivileged) {
            const std::string expected = c.problem;
            EXPECT_EQ(duel_test::RunUnprivileged([&] { return eng::DataDir::Problem().starts_with(expected) ? 0 : 1; }), 0);
        } else {
            const std::string problem = eng::DataDir::Problem();
            if (c.problem.empty()) {
                EXPECT_EQ(problem, "");
                EXPECT_TRUE(fs::is_directory(c.dir));
            } else {
                EXPECT_TRUE(problem.starts_with(c.problem)) << problem;
            }
        }
    }
    eng::DataDir::SetPath("");
    EXPECT_TRUE(fs::is_empty(closed)) << "nothing is left behind";
    EXPECT_TRUE(fs::is_empty(tmp.path() + "/new/deeper")) << "the test file is gone again";
}
