#include "platform/storage/AtomicFile.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__linux__) && !defined(__EMSCRIPTEN__) && defined(RENAME_EXCHANGE)
#include <sys/file.h>
#define DUEL_SWAPS_NAMES 1
#endif

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace eng {

namespace {

BeforeRenameHook g_beforeRename = nullptr;
AfterWriteHook g_afterWrite = nullptr;

Error SysError(const std::string& what, const std::string& path) { return Error{what + " " + path + ": " + ErrnoText(errno)}; }

// Gives "saves" for "saves/a.dat", "/" for "/a.dat" and "." for a bare "a.dat", so there is a
// directory to open in each case.
std::string DirectoryOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool WriteAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        // write may take fewer bytes than asked: of 10000 it may take 4096, and the loop goes on
        // with the other 5904.
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// A new temporary file beside `path`, made by this call alone: O_EXCL never opens a name that
// exists, so neither a link planted there nor another process writing the same file is written
// through. The name is unique to this process and call ("<path>.tmp-<pid>-<n>").
int CreateTemporary(const std::string& path, std::string& temp) {
    static std::atomic<uint64_t> counter{0};
    const uint64_t salt = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const uint64_t n = counter.fetch_add(1) ^ (attempt == 0 ? 0 : salt + static_cast<uint64_t>(attempt));
        temp = path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(n);
        int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0644);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

void SyncDirectoryOf(const std::string& path) {
    const std::string dir = DirectoryOf(path);
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

// A file written through a spare (Reuse::Spare) is written over in place once it has been swapped
// out, and a reader may hold it open from before that. A shared lock keeps such a writer off it
// (the writer takes the other way) or waits for one that has begun (it is quick: the file is then
// whole and in place again). A lock that some other program holds for long is not waited for.
void HoldForReading(int fd) {
#ifdef DUEL_SWAPS_NAMES
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (::flock(fd, LOCK_SH | LOCK_NB) == 0 || errno != EWOULDBLOCK) return;
        ::usleep(1000);
    }
#else
    (void)fd;
#endif
}

enum class SpareWrite { Done, Stopped, NotHere };

#ifdef DUEL_SWAPS_NAMES
// The bytes written over the kept spare and swapped into place (see Reuse::Spare). NotHere, with
// the file at `path` untouched, wherever anything is not as expected: the caller then writes the
// usual way.
SpareWrite WriteThroughSpare(const std::string& path, std::span<const uint8_t> bytes) {
    const std::string spare = path + ".spare";
    struct stat live;
    // The swap would also move a directory or a link that stands at `path`: those go the usual way.
    const bool liveExists = ::lstat(path.c_str(), &live) == 0;
    if (liveExists ? !S_ISREG(live.st_mode) : errno != ENOENT) return SpareWrite::NotHere;
    int fd = ::open(spare.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0 && errno == ENOENT)
        fd = ::open(spare.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd < 0) return SpareWrite::NotHere;
    auto giveUp = [fd] {
        ::close(fd);
        return SpareWrite::NotHere;
    };
    // Held until the swap is done: a second writer of the same file goes the usual way. After the
    // lock, the name must still stand for this file (another writer may have swapped it in).
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return giveUp();
    struct stat mine, named;
    if (::fstat(fd, &mine) != 0 || !S_ISREG(mine.st_mode) || mine.st_nlink != 1 || mine.st_uid != ::geteuid()) return giveUp();
    if (::lstat(spare.c_str(), &named) != 0 || named.st_dev != mine.st_dev || named.st_ino != mine.st_ino) return giveUp();
    const uint8_t* data = bytes.data();
    size_t left = bytes.size();
    off_t at = 0;
    while (left > 0) {
        const ssize_t n = ::pwrite(fd, data, left, at);
        if (n < 0) {
            if (errno == EINTR) continue;
            return giveUp();
        }
        data += n;
        left -= static_cast<size_t>(n);
        at += n;
    }
    // Flushing the data flushes the length with it: it is what reading the file back needs.
    if (mine.st_size > at && ::ftruncate(fd, at) != 0) return giveUp();
    if (::fdatasync(fd) != 0) return giveUp();
    if (g_beforeRename && !g_beforeRename(spare)) {
        ::close(fd);
        return SpareWrite::Stopped;
    }
    bool placed = liveExists && ::renameat2(AT_FDCWD, spare.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) == 0;
    // A first write, or a system that cannot swap names: the spare, whole on the disk, is renamed
    // over the old file as a temporary file would be, and a new spare is made next time.
    if (!placed) placed = ::rename(spare.c_str(), path.c_str()) == 0;
    ::close(fd);
    return placed ? SpareWrite::Done : SpareWrite::NotHere;
}
#else
SpareWrite WriteThroughSpare(const std::string&, std::span<const uint8_t>) { return SpareWrite::NotHere; }
#endif

}  // namespace

std::string ErrnoText(int error) {
    std::string text = std::strerror(error);
    // Read in the middle of a sentence: "cannot read F: permission denied".
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z' && (text.size() < 2 || !(text[1] >= 'A' && text[1] <= 'Z')))
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}

void SetBeforeRenameHook(BeforeRenameHook hook) { g_beforeRename = hook; }

bool FileExists(const std::string& path) {
    struct stat st;
    // lstat does not follow links, so a symbolic link whose target is gone still counts as an
    // existing name.
    return ::lstat(path.c_str(), &st) == 0;
}

Status WriteFileAtomic(const std::string& path, std::span<const uint8_t> bytes, Reuse reuse) {
    if (reuse == Reuse::Spare) {
        const SpareWrite spare = WriteThroughSpare(path, bytes);
        if (spare == SpareWrite::Stopped) return Error{"write of " + path + " stopped before the swap"};
        if (spare == SpareWrite::Done) {
            // The swap is durable only once the directory's entries are on the disk.
            SyncDirectoryOf(path);
            if (g_afterWrite) g_afterWrite(path);
            return Ok();
        }
    }
    std::string temp;
    int fd = CreateTemporary(path, temp);
    if (fd < 0) return SysError("cannot create", temp);
    if (!WriteAll(fd, bytes.data(), bytes.size()) || ::fsync(fd) != 0) {
        Error e = SysError("cannot write", temp);
        ::close(fd);
        ::unlink(temp.c_str());
        return e;
    }
    if (::close(fd) != 0) {
        Error e = SysError("cannot close", temp);
        ::unlink(temp.c_str());
        return e;
    }
    if (g_beforeRename && !g_beforeRename(temp)) return Error{"write of " + path + " stopped before the rename"};
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        Error e = SysError("cannot rename " + temp + " to", path);
        ::unlink(temp.c_str());
        return e;
    }
    // The rename is durable only once the directory entry is on the disk.
    SyncDirectoryOf(path);
    if (g_afterWrite) g_afterWrite(path);
    return Ok();
}

Result<std::vector<uint8_t>> ReadWholeFile(const std::string& path, size_t maxBytes, ReadFailure* failure) {
    ReadFailure ignored;
    ReadFailure& why = failure != nullptr ? *failure : ignored;
    why = ReadFailure::None;
    // Without blocking: opening a FIFO or a device for reading could wait for ever. Whatever
    // is not a regular file is refused below, before a byte is read.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        why = ReadFailure::Io;
        return SysError("cannot read", path);
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        Error e = SysError("cannot read", path);
        ::close(fd);
        why = ReadFailure::Io;
        return e;
    }
    if (S_ISREG(st.st_mode)) HoldForReading(fd);
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        why = ReadFailure::NotRegular;
        return Error{path + " is not a regular file"};
    }
    if (static_cast<uint64_t>(st.st_size) > maxBytes) {
        ::close(fd);
        why = ReadFailure::TooLarge;
        return Error{path + " is too large (" + std::to_string(st.st_size) + " bytes)"};
    }
    std::vector<uint8_t> data;
    data.reserve(static_cast<size_t>(st.st_size));
    uint8_t chunk[4096];
    for (;;) {
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            Error e = SysError("cannot read", path);
            ::close(fd);
            why = ReadFailure::Io;
            return e;
        }
        if (n == 0) break;
        if (data.size() + static_cast<size_t>(n) > maxBytes) {
            ::close(fd);
            why = ReadFailure::TooLarge;
            return Error{path + " is too large"};
        }
        data.insert(data.end(), chunk, chunk + n);
    }
    ::close(fd);
    return data;
}

Result<std::FILE*> OpenForAppend(const std::string& path) {
    // O_NONBLOCK: a FIFO without a reader is refused at once instead of waiting for one.
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0644);
    if (fd < 0) {
        if (errno == ENXIO) return Error{path + " is not a regular file"};
        return SysError("cannot open", path);
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return Error{path + " is not a regular file"};
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* f = ::fdopen(fd, "ab");
    if (f == nullptr) {
        Error e = SysError("cannot open", path);
        ::close(fd);
        return e;
    }
    return f;
}

Result<std::string> MoveAside(const std::string& path, const std::string& suffix) {
    for (int i = 0; i < 10000; ++i) {
        std::string target = path + suffix + (i == 0 ? std::string() : "." + std::to_string(i));
        // A hard link never replaces an existing name, so no earlier copy can be lost.
        if (::link(path.c_str(), target.c_str()) == 0) {
            // Until this succeeds both names lead to the same file, so a failure here loses no
            // content.
            if (::unlink(path.c_str()) != 0) return SysError("cannot remove", path);
            return target;
        }
        if (errno == EEXIST) continue;
        if (errno == EPERM || errno == ENOTSUP || errno == EXDEV || errno == EMLINK) {
            // No hard links here: fall back to a checked rename.
            if (FileExists(target)) continue;
            if (::rename(path.c_str(), target.c_str()) == 0) return target;
        }
        return SysError("cannot move aside", path);
    }
    return Error{"too many earlier copies of " + path};
}

void SetAfterWriteHook(AfterWriteHook hook) { g_afterWrite = hook; }

}  // namespace eng
