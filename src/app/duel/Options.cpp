/*
 * Turns the words of argv into one Options value, or into a one-sentence error for the caller to
 * print or show. Words are read left to right in a single pass: the first bad one ends it and the
 * half-filled Options is dropped, while a repeated option overwrites its earlier value. Ranges are
 * checked here, as each value is read.
 */
#include "app/duel/Options.h"

#include <charconv>
#include <cstdlib>
#include <string_view>

namespace duelapp {

namespace {

// True only when the whole text is one number that fits T. Empty text, "12x", a leading space or
// plus sign, a minus sign for an unsigned T, and overflow all fail. After "12x" `out` already
// holds 12, so a caller must not use it on failure.
template <class T>
bool ParseNumber(std::string_view text, T& out) {
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end;
}

}  // namespace

std::string Usage() {
    return "usage: duel [--headless] [--levels N] [--seed S] [--data-dir DIR] [--size WxH] [--quality Q] [--scale F]\n"
           "  --headless      no window: a bot plays at a fixed frame time\n"
           "  --levels N      stop after N levels (N at least 1; without it the game goes on)\n"
           "  --seed S        seed the random source (and the bot)\n"
           "  --data-dir DIR  where the save file and the log live (a folder that can be written)\n"
           "  --size WxH      window size in pixels (default 540x960; 64 to " +
           std::to_string(kMaxWindowSide) + " each)\n" +
           "  --quality Q     high (shadows, every effect) or low (for weak machines)\n"
           "  --scale F       draw the 3D scene at F (0.5-1) of the screen's resolution\n"
           "  --help          this text\n"
           "exit status: 0 played; 1 a level got stuck, the save file cannot be read (it is left as it is),\n"
           "  or the display was lost; 2 a bad option or a data folder that cannot hold the save\n";
}

std::optional<Options> ParseOptions(int argc, char** argv, std::string& error) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Steps `i` past the value, so the loop does not read it again as an option. The next word
        // is taken whatever it looks like: "--levels --seed" fails as a bad number.
        auto value = [&](std::string_view& out) {
            if (i + 1 >= argc) {
                error = std::string(arg) + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string_view v;
        if (arg == "--help" || arg == "-h") {
            // Parsing goes on, so a bad word after --help is still an error.
            o.help = true;
        } else if (arg == "--headless") {
            o.headless = true;
        } else if (arg == "--data-dir") {
            if (!value(v)) return std::nullopt;
            if (v.empty()) {
                error = "--data-dir needs a directory";
                return std::nullopt;
            }
            o.dataDir = std::string(v);
        } else if (arg == "--levels") {
            if (!value(v)) return std::nullopt;
            // 0 parses but is refused, because in Options it stands for no limit.
            if (!ParseNumber(v, o.levels) || o.levels < 1) {
                error = "--levels wants a whole number >= 1, not '" + std::string(v) + "'";
                return std::nullopt;
            }
        } else if (arg == "--seed") {
            if (!value(v)) return std::nullopt;
            // Unsigned, so "-1" is refused rather than wrapped.
            uint64_t seed = 0;
            if (!ParseNumber(v, seed)) {
                error = "--seed wants a whole number >= 0, not '" + std::string(v) + "'";
                return std::nullopt;
            }
            o.seed = seed;
        } else if (arg == "--size") {
            if (!value(v)) return std::nullopt;
            const size_t x = v.find('x');
            int w = 0, h = 0;
            // "540x960" splits at 3 into "540" and "960". The npos test must come first: npos + 1
            // wraps to 0, so a plain "540" would pass as 540x540.
            if (x == std::string_view::npos || !ParseNumber(v.substr(0, x), w) || !ParseNumber(v.substr(x + 1), h) || w < 64 ||
                h < 64 || w > kMaxWindowSide || h > kMaxWindowSide) {
                error = "--size wants WIDTHxHEIGHT, each from 64 to " + std::to_string(kMaxWindowSide) + ", not '" +
                        std::string(v) + "'";
                return std::nullopt;
            }
            o.width = w;
            o.height = h;
        } else if (arg == "--quality") {
            if (!value(v)) return std::nullopt;
            if (v != "high" && v != "low") {
                error = "--quality wants high or low, not '" + std::string(v) + "'";
                return std::nullopt;
            }
            o.quality = std::string(v);
        } else if (arg == "--scale") {
            if (!value(v)) return std::nullopt;
            // strtod: the web build's library has no floating-point from_chars.
            const std::string text(v);
            char* end = nullptr;
            const double scale = std::strtod(text.c_str(), &end);
            // Empty text needs its own test, since strtod then leaves `end` at the start, which is
            // also the end. The negated range refuses NaN too, as every comparison with it is
            // false.
            if (text.empty() || end != text.c_str() + text.size() || !(scale >= 0.5 && scale <= 1.0)) {
                error = "--scale wants a number from 0.5 to 1, not '" + text + "'";
                return std::nullopt;
            }
            o.scale = static_cast<float>(scale);
        } else {
            error = "unknown option '" + std::string(arg) + "'";
            return std::nullopt;
        }
    }
    return o;
}

}  // namespace duelapp
