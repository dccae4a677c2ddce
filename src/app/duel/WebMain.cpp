// The game's WebAssembly entry point, for now the headless one only: under node, the bot plays
// as `duel --headless` does on the desktop, with the same options and the same lines. Files
// (the data directory, the levels) are the host's, through node's file system. The page's
// windowed game comes with the web back end.
#include <cstdio>

#include "app/duel/Headless.h"

int main(int argc, char** argv) {
    const duelapp::Launch launch = duelapp::Begin(argc, argv);
    if (!launch.options) return launch.exitCode;
    const duelapp::Options& options = *launch.options;

    if (!options.headless) {
        // As the desktop game says where it finds no display.
        std::printf("No display found: playing headless.\n");
        std::fflush(stdout);
    }
    return duelapp::PlayHeadless(options, launch.botSeed);
}
