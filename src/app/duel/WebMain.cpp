// The game's WebAssembly entry point, for now the headless one only: under node, the bot plays
// as `duel --headless` does on the desktop, with the same options and the same lines. Files
// (the data directory, the levels) are the host's, through node's file system. The page's
// windowed game comes with the web back end.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "app/duel/Headless.h"
#include "app/duel/Options.h"
#include "content/Scenes.h"
#include "platform/log/Log.h"
#include "platform/storage/DataDir.h"

namespace {
constexpr const char* kLogFile = "duel.log";
}

int main(int argc, char** argv) {
    std::string error;
    const std::optional<duelapp::Options> parsed = duelapp::ParseOptions(argc, argv, error);
    if (!parsed) {
        std::fprintf(stderr, "%s\n%s", error.c_str(), duelapp::Usage().c_str());
        return 2;
    }
    const duelapp::Options& options = *parsed;
    if (options.help) {
        std::printf("%s", duelapp::Usage().c_str());
        return 0;
    }

    if (!options.dataDir.empty()) eng::DataDir::SetPath(options.dataDir);
    eng::FileLogSink fileLog(eng::DataDir::Path() + "/" + kLogFile);

    const uint32_t botSeed = duelapp::SeedRandom(options);

    content::RegisterScenes();

    if (!options.headless) {
        // As the desktop game says where it finds no display.
        std::printf("No display found: playing headless.\n");
        std::fflush(stdout);
    }
    const int rc = duelapp::PlayHeadless(options, botSeed);
    eng::Log::RemoveSink(&fileLog);
    return rc;
}
