#pragma once
// The progress line of a run: on a terminal one line redrawn in place, as wide as the terminal
// (80 columns when it does not say), never wrapping; in a log or a pipe a plain line now and
// then. The time left comes from the rate of the last half minute, not the whole run's.
#include <chrono>
#include <deque>
#include <string>

namespace balance {

class Progress {
public:
    using Clock = std::chrono::steady_clock;

    Progress(int players, long levels);
    void Update(int playersDone, long levelsDone, bool force = false);
    // Fewer levels to go than planned (a player who quit or failed).
    void Drop(long levels) { total_ -= levels; }
    void End();
    double Elapsed() const;

    // The line for these counts with its bar, at most `width` - 1 characters; without a bar
    // when `width` is 0.
    std::string Line(int playersDone, long levelsDone, double rate, double secondsLeft, int width) const;

private:
    int players_;
    long total_;
    bool tty_;
    Clock::time_point start_;
    Clock::time_point lastShown_;
    int lastTenth_ = 0;
    size_t lastLength_ = 0;
    std::deque<std::pair<double, long>> recent_;  // (seconds since the start, levels done)
};

}  // namespace balance
