/*
 * Sends each logged line to stderr, if its level passes the console's threshold, and then to the
 * registered sinks in the order they were added. One process-wide state holds the sink list and
 * the console settings. The capture and file sinks put themselves on that list when constructed
 * and take themselves off when destroyed, the file sink only if its file opened.
 */
#include "platform/log/Log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace eng {
namespace {

struct LogState {
    // Not owned: a sink must be removed before it is destroyed, or the next write calls through a
    // dangling pointer.
    std::vector<LogSink*> sinks;
    bool consoleEnabled = true;
    LogLevel consoleLevel = LogLevel::Info;
};

// Built on first call, so a sink constructed during static initialisation already finds it ready.
LogState& State() {
    static LogState state;
    return state;
}

}  // namespace

const char* ToString(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "?";
}

void Log::Info(std::string_view message) { Write(LogLevel::Info, message); }
void Log::Warning(std::string_view message) { Write(LogLevel::Warning, message); }
void Log::Error(std::string_view message) { Write(LogLevel::Error, message); }

void Log::Write(LogLevel level, std::string_view message) {
    LogState& s = State();
    // Relies on the enum's order: with the level at Warning, Info (0) is skipped while Warning (1)
    // and Error (2) print.
    if (s.consoleEnabled && level >= s.consoleLevel) {
        std::fprintf(stderr, "[%s] %.*s\n", ToString(level), static_cast<int>(message.size()), message.data());
    }
    // A sink must not add or remove sinks from its Write, since that would invalidate this loop's
    // iterators.
    for (LogSink* sink : s.sinks) sink->Write(level, message);
}

void Log::AddSink(LogSink* sink) {
    // A sink added twice would write every line twice.
    auto& sinks = State().sinks;
    if (sink != nullptr && std::find(sinks.begin(), sinks.end(), sink) == sinks.end()) sinks.push_back(sink);
}

void Log::RemoveSink(LogSink* sink) {
    auto& sinks = State().sinks;
    // Removing a sink that is not listed changes nothing.
    sinks.erase(std::remove(sinks.begin(), sinks.end(), sink), sinks.end());
}

void Log::SetConsoleEnabled(bool enabled) { State().consoleEnabled = enabled; }
void Log::SetConsoleLevel(LogLevel level) { State().consoleLevel = level; }

LogCapture::LogCapture() { Log::AddSink(this); }
LogCapture::~LogCapture() { Log::RemoveSink(this); }

// Copies the text, as the view may not outlive the call.
void LogCapture::Write(LogLevel level, std::string_view message) { entries_.push_back({level, std::string(message)}); }

bool LogCapture::Contains(LogLevel level, std::string_view message) const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const LogEntry& e) { return e.level == level && e.message == message; });
}

bool LogCapture::ContainsSubstring(std::string_view part) const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const LogEntry& e) { return e.message.find(part) != std::string::npos; });
}

int LogCapture::Count(LogLevel level) const {
    return static_cast<int>(std::count_if(entries_.begin(), entries_.end(), [&](const LogEntry& e) { return e.level == level; }));
}

FileLogSink::FileLogSink(const std::string& path) {
    // Without blocking, and only a regular file: a FIFO there would hold the start for ever.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0644);
    struct stat st;
    // ENXIO is what a FIFO without a reader gives here, so it falls through to the "not a regular
    // file" message.
    if (fd < 0 && errno != ENXIO) {
        error_ = "cannot open " + path + ": " + std::strerror(errno);
    } else if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error_ = path + " is not a regular file";
    } else {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        // On success the stream owns the descriptor, and fclose closes both.
        file_ = ::fdopen(fd, "a");
        if (file_ == nullptr) error_ = "cannot open " + path + ": " + std::strerror(errno);
    }
    if (file_ != nullptr) {
        Log::AddSink(this);
    } else if (fd >= 0) {
        ::close(fd);
    }
}

FileLogSink::~FileLogSink() {
    if (file_ != nullptr) {
        // Unlisted before closing, so that no line reaches a closed stream.
        Log::RemoveSink(this);
        std::fclose(file_);
    }
}

void FileLogSink::Write(LogLevel level, std::string_view message) {
    std::fprintf(file_, "[%s] %.*s\n", ToString(level), static_cast<int>(message.size()), message.data());
    // Flushed per line, so that lines already logged survive a crash of the process.
    std::fflush(file_);
}

}  // namespace eng
