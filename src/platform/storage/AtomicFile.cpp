#include "platform/storage/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace eng {

namespace {

BeforeRenameHook g_beforeRename = nullptr;
AfterWriteHook g_afterWrite = nullptr;

Error SysError(const std::string& what, const std::string& path) { return Error{what + " " + path + ": " + ErrnoText(errno)}; }

std::string DirectoryOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool WriteAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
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
    return ::lstat(path.c_str(), &st) == 0;
}

Status WriteFileAtomic(const std::string& path, std::span<const uint8_t> bytes) {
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
    const std::string dir = DirectoryOf(path);
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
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
