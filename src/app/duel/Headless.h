#pragma once
// The headless game: a bot plays at a fixed frame time. Shared by the desktop entry point and
// the WebAssembly one, so that both print the same lines for the same seed.
#include <cstdint>

#include "app/duel/Options.h"

namespace duelapp {

// Plays until the bot is done (options.levels finished duels; 0: for ever). 0, or 1 when a
// level got stuck.
int PlayHeadless(const Options& options, uint32_t botSeed);

// Seeds the global random source from --seed, where one is given, and returns the bot's seed:
// the same number, or a fresh one from the system without --seed.
uint32_t SeedRandom(const Options& options);

}  // namespace duelapp
