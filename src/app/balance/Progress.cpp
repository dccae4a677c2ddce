/*
 * Prints how far a run has got and estimates the time left. Each Update stores a sample of time
 * and levels done, decides whether a line is due, works out the rate from the samples and has Line
 * format it. The length last printed is remembered on a terminal, where the line is redrawn in
 * place; End then supplies the newline, so it belongs after the last Update.
 */
#include "app/balance/Progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace balance {

namespace {

constexpr double kWindowSeconds = 30.0;

std::string Clock2(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0) return "--:--";
    // Minutes are not split into hours: 125.4 gives "2:05" and 3725 gives "62:05".
    const long s = std::lround(seconds);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%ld:%02ld", s / 60, s % 60);
    return buf;
}

int TerminalWidth() {
    winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col >= 20) return ws.ws_col;
    return 80;
}

}  // namespace

// lastShown_ copies start_, which works because the class declares start_ first.
Progress::Progress(int players, long levels)
    : players_(players), total_(levels), tty_(isatty(STDOUT_FILENO) == 1), start_(Clock::now()), lastShown_(start_) {}

double Progress::Elapsed() const { return std::chrono::duration<double>(Clock::now() - start_).count(); }

std::string Progress::Line(int playersDone, long levelsDone, double rate, double secondsLeft, int width) const {
    char text[160];
    std::snprintf(text, sizeof text, " %d/%d players %ld/%ld levels %.0f/s %s left", playersDone, players_, levelsDone, total_,
                  rate, Clock2(secondsLeft).c_str());
    std::string line = text;
    if (width <= 0) return line.substr(1);  // a plain line for a log
    // One column stays free and two go to the brackets: at width 80 a text of 50 characters leaves
    // 27 for the bar, 79 in all.
    const int room = width - 1 - static_cast<int>(line.size()) - 2;
    if (room >= 10) {
        const int barWidth = std::min(room, 40);
        const int filled = total_ > 0 ? static_cast<int>(barWidth * std::min(levelsDone, total_) / total_) : barWidth;
        std::string bar(static_cast<size_t>(filled), '#');
        bar.resize(static_cast<size_t>(barWidth), '.');
        line = "[" + bar + "]" + line;
    }
    if (static_cast<int>(line.size()) > width - 1) line.resize(static_cast<size_t>(std::max(0, width - 1)));
    return line;
}

void Progress::Update(int playersDone, long levelsDone, bool force) {
    const auto now = Clock::now();
    const double elapsed = std::chrono::duration<double>(now - start_).count();
    // Samples are kept even when nothing is printed. Two always stay, so there is an older one to
    // measure from after a long gap.
    recent_.emplace_back(elapsed, levelsDone);
    while (recent_.size() > 2 && recent_.front().first < elapsed - kWindowSeconds) recent_.pop_front();

    const double since = std::chrono::duration<double>(now - lastShown_).count();
    // Plain lines (a log, a pipe) come every few seconds and every tenth of the players.
    if (!tty_ && force) {
        // With 25 players, 5 done gives tenth 2; a forced call prints when this differs from the
        // last forced call's, or when all are done.
        const int tenth = players_ > 0 ? playersDone * 10 / players_ : 10;
        force = tenth != lastTenth_ || playersDone == players_;
        lastTenth_ = tenth;
    }
    if (!force && since < (tty_ ? 0.2 : 5.0)) return;
    lastShown_ = now;

    // The rate of the last half minute, once it spans a few seconds; the whole run's before.
    const auto& [t0, l0] = recent_.front();
    // From 100 levels at 10 s to 400 at 40 s is 10 a second, so 600 more take 60 s. Without a
    // rate, -1 shows as "--:--".
    const double span = elapsed - t0;
    const double rate = span >= 3.0 ? (levelsDone - l0) / span : (elapsed > 0 ? levelsDone / elapsed : 0.0);
    const double left = rate > 0 ? (total_ - levelsDone) / rate : -1.0;
    const std::string line = Line(playersDone, levelsDone, rate, left, tty_ ? TerminalWidth() : 0);
    if (tty_) {
        // Spaces over what a longer line before left, then back to the line's end.
        const size_t pad = lastLength_ > line.size() ? lastLength_ - line.size() : 0;
        std::printf("\r%s%s", line.c_str(), std::string(pad, ' ').c_str());
        if (pad > 0) std::printf("\r%s", line.c_str());
        lastLength_ = line.size();
    } else {
        std::printf("%s\n", line.c_str());
    }
    std::fflush(stdout);
}

void Progress::End() {
    if (tty_) std::printf("\n");
    std::fflush(stdout);
}

}  // namespace balance
