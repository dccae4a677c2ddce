#pragma once
// The game's command line.
#include <cstdint>
#include <optional>
#include <string>

namespace duelapp {

struct Options {
    std::string dataDir;  // empty: the usual data directory
    bool headless = false;
    int levels = 0;  // 0 (no --levels): no limit; --levels itself takes 1 or more
    std::optional<uint64_t> seed;
    int width = 540;
    int height = 960;
    // "high" or "low" fixes the look's cost; empty: high on the desktop, chosen by the page.
    std::string quality;
    // The scene's resolution against the screen's (0.5..1) fixed; 0: the page adapts it.
    float scale = 0.f;
    bool help = false;
};

// A window side larger than any display (and than the textures the renderer can make) is an
// error of the command line, not a reason to play headless.
inline constexpr int kMaxWindowSide = 8192;

// Empty result with `error` set on an unknown flag or a bad value.
std::optional<Options> ParseOptions(int argc, char** argv, std::string& error);
std::string Usage();

}  // namespace duelapp
