#pragma once
// What a run plays: the player profiles, the authored levels and the generator's numbers,
// each from a file or the copy built in. Every file is checked by the game's own reader
// before any player starts, so a bad one stops the run instead of being replaced.
#include <string>
#include <vector>

#include "app/balance/Options.h"
#include "content/PlayerProfile.h"

namespace balance {

struct InputFile {
    std::string path;    // empty: the built-in copy
    std::string label;   // the path, or "built-in data/levels.json"
    std::string sha256;  // of the bytes played
    std::string text;    // those bytes
};

struct Inputs {
    std::vector<content::PlayerProfile> profiles;  // every profile of the file
    std::vector<std::string> names;                // those played, in turn
    InputFile levels;
    InputFile profilesFile;
    InputFile generator;
    int authoredLevels = 0;
};

// False with `error` naming the file (and the level or field) when a file is missing, not a
// regular file, or refused by the game's checks, or when a profile asked for is not in it.
bool LoadInputs(const Options& o, Inputs& in, std::string& error);

// The whole of a regular file (never waiting on a FIFO or a device); false with the reason.
bool ReadRegularFile(const std::string& path, std::string& bytes, std::string& error);

}  // namespace balance
