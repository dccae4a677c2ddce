#pragma once
// One game per data folder: an exclusive advisory lock (flock) on a file in the folder, held
// for as long as the DirLock lives (and let go by the system when the process ends, however it
// ends). A second game on the same folder would reload the first one's progress and write over
// it, and both would write their saves through the same temporary name; it must not start.
// Where the files are not the host's own (the web page), there is nothing to lock: one tab
// plays, by the page's own rule.
#include <string>

namespace eng {

class DirLock {
public:
    // The lock file's name in the folder.
    static constexpr const char* kFileName = "duel.lock";

    DirLock() = default;
    DirLock(const DirLock&) = delete;
    DirLock& operator=(const DirLock&) = delete;
    ~DirLock() { Release(); }

    enum class Result { Locked, Busy, Failed };
    // Takes the lock on `dir` (which must exist). Busy: another process holds it. Failed: the
    // file cannot be opened or locked (`error` says why); the caller decides whether to go on.
    Result Acquire(const std::string& dir, std::string& error);
    void Release();
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

}  // namespace eng
