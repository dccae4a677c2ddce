#include "platform/storage/DirLock.h"

#include <cerrno>
#include <cstring>

#ifndef __EMSCRIPTEN__
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace eng {

#ifdef __EMSCRIPTEN__

DirLock::Result DirLock::Acquire(const std::string&, std::string&) { return Result::Locked; }
void DirLock::Release() {}

#else

DirLock::Result DirLock::Acquire(const std::string& dir, std::string& error) {
    Release();
    const std::string path = dir + "/" + kFileName;
    // The file stays empty: the lock is the kernel's, on the open file, not in its bytes.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return Result::Failed;
    }
    int rc = 0;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK) return Result::Busy;
        error = "cannot lock " + path + ": " + std::strerror(err);
        return Result::Failed;
    }
    fd_ = fd;
    return Result::Locked;
}

void DirLock::Release() {
    if (fd_ < 0) return;
    ::close(fd_);  // closing the last descriptor lets the lock go
    fd_ = -1;
}

#endif

}  // namespace eng
