#pragma once
// The game's command line.
#include <cstdint>
#include <optional>
#include <string>

namespace duelapp {

struct Options {
    std::string dataDir;  // empty: the usual data directory
    bool headless = false;
    int levels = 0;  // 0: no limit
    std::optional<uint64_t> seed;
    int width = 540;
    int height = 960;
    // "high" or "low" fixes the look's cost; empty: high on the desktop, chosen by the page.
    std::string quality;
    // The scene's resolution against the screen's (0.5..1) fixed; 0: the page adapts it.
    float scale = 0.f;
    bool help = false;
};

// Empty result with `error` set on an unknown flag or a bad value.
std::optional<Options> ParseOptions(int argc, char** argv, std::string& error);
std::string Usage();

}  // namespace duelapp
