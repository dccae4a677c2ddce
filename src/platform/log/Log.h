#pragma once
// The engine log: three levels, any number of sinks (console, file, test capture).
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

enum class LogLevel { Info, Warning, Error };

const char* ToString(LogLevel level);

class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void Write(LogLevel level, std::string_view message) = 0;
};

class Log {
public:
    static void Info(std::string_view message);
    static void Warning(std::string_view message);
    static void Error(std::string_view message);
    static void Write(LogLevel level, std::string_view message);

    // Adding a sink that is already listed does nothing.
    static void AddSink(LogSink* sink);
    static void RemoveSink(LogSink* sink);
    // The console sink (stderr) is on by default; quiet runs and benchmarks switch it off.
    static void SetConsoleEnabled(bool enabled);
    // Lowest level the console prints (the other sinks see everything).
    static void SetConsoleLevel(LogLevel level);
};

struct LogEntry {
    LogLevel level;
    std::string message;
};

// Collects every line logged while it lives; used by tests to check the exact texts.
class LogCapture : public LogSink {
public:
    LogCapture();
    ~LogCapture() override;
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    void Write(LogLevel level, std::string_view message) override;

    const std::vector<LogEntry>& Entries() const { return entries_; }
    bool Contains(LogLevel level, std::string_view message) const;
    bool ContainsSubstring(std::string_view part) const;
    int Count(LogLevel level) const;
    void Clear() { entries_.clear(); }

private:
    std::vector<LogEntry> entries_;
};

// Appends every line to a file, one per line with its level. It adds itself to the log when
// the file opens and removes itself when it goes.
class FileLogSink : public LogSink {
public:
    explicit FileLogSink(const std::string& path);
    ~FileLogSink() override;
    void Write(LogLevel level, std::string_view message) override;
    bool IsOpen() const { return file_ != nullptr; }
    // Why the file is not open (it is not a regular file, or cannot be opened); empty when open.
    const std::string& error() const { return error_; }

private:
    std::FILE* file_ = nullptr;
    std::string error_;
};

}  // namespace eng
