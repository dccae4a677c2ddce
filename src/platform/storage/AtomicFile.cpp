/*
 * Writes go to a temporary file that replaces the old one only after a successful flush and close;
 * reads are bounded by a size limit, and MoveAside gives a file a new name that is still free.
 * System failures come back as an Error with the system's message, built before the clean-up
 * calls, because close and unlink may change errno. The two hooks are process-wide pointers, and
 * null means no hook.
 */
#include "platform/storage/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace eng {

namespace {

BeforeRenameHook g_beforeRename = nullptr;
AfterWriteHook g_afterWrite = nullptr;

Error SysError(const std::string& what, const std::string& path) {
    return Error{what + " " + path + ": " + std::strerror(errno)};
}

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

}  // namespace

void SetBeforeRenameHook(BeforeRenameHook hook) { g_beforeRename = hook; }

bool FileExists(const std::string& path) {
    struct stat st;
    // lstat does not follow links, so a symbolic link whose target is gone still counts as an
    // existing name.
    return ::lstat(path.c_str(), &st) == 0;
}

Status WriteFileAtomic(const std::string& path, std::span<const uint8_t> bytes) {
    const std::string temp = path + ".tmp";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return SysError("cannot create", temp);
    // The data must be on the disk before the rename, or a crash could leave the final name on an
    // incomplete file.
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
    // This path leaves the temporary file behind; the next write to the same path truncates and
    // reuses it.
    if (g_beforeRename && !g_beforeRename(temp)) return Error{"write of " + path + " stopped before the rename"};
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        Error e = SysError("cannot rename " + temp + " to", path);
        ::unlink(temp.c_str());
        return e;
    }
    // The rename is durable only once the directory entry is on the disk.
    const std::string dir = DirectoryOf(path);
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // By now the new content is in place, so a directory that cannot be opened or synced does not
    // make the write fail.
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    if (g_afterWrite) g_afterWrite(path);
    return Ok();
}

Result<std::vector<uint8_t>> ReadWholeFile(const std::string& path, size_t maxBytes) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return SysError("cannot open", path);
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        Error e = SysError("cannot stat", path);
        ::close(fd);
        return e;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return Error{path + " is not a regular file"};
    }
    if (static_cast<uint64_t>(st.st_size) > maxBytes) {
        ::close(fd);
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
            return e;
        }
        if (n == 0) break;
        // Checked again while reading, because the file may have grown since fstat. A file of
        // exactly maxBytes is accepted.
        if (data.size() + static_cast<size_t>(n) > maxBytes) {
            ::close(fd);
            return Error{path + " is too large"};
        }
        data.insert(data.end(), chunk, chunk + n);
    }
    ::close(fd);
    return data;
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
