#pragma once
// The persistent data directory: where the save file and other per-user files live.
// Chosen, first match wins: SetPath() (the app's --data-dir), the DUEL_DATA_DIR environment
// variable, $XDG_DATA_HOME/<game folder>, ~/.local/share/<game folder>.
#include <string>

namespace eng {

class DataDir {
public:
    // The directory, without a trailing separator; created (with its parents) if missing.
    // If it cannot be created the path is still returned and the failure logged, so that the
    // file operation that follows reports the real error.
    static std::string Path();
    // An explicit directory; an empty text goes back to the environment's choice.
    static void SetPath(std::string path);
    // The directory Path() would use, without creating it.
    static std::string Resolve();
    // Why the directory cannot hold the game's files (it is not a folder, cannot be made, or
    // cannot be written: "cannot write in the data folder D: permission denied"); empty when
    // it can. Makes the directory if missing.
    static std::string Problem();

    static constexpr const char* kEnvironmentVariable = "DUEL_DATA_DIR";
};

}  // namespace eng
