#pragma once
// A run of the balance tool: its players played, then the CSVs, settings.json and the report.
#include <filesystem>
#include <string>

#include "app/balance/Inputs.h"
#include "app/balance/Options.h"

namespace balance {

// The names a run writes at the top of its folder, and its players' folders.
std::vector<std::string> RunFiles();
std::vector<std::string> PlayerDirs(const Options& o, const Inputs& in);

// A run into a folder already claimed (a sweep's values run this way). The exit code: 0, 1
// when a player failed, 3 when the report could not be drawn.
int SimulateInto(const Options& o, const Inputs& in, const std::filesystem::path& out, const std::string& sweepField = "",
                 const std::string& sweepValue = "");

// The whole run of `balance --out DIR`: the inputs checked, the folder claimed, then SimulateInto.
int Simulate(const Options& o);

// Where an error of the tool goes: "balance: MESSAGE" on stderr.
void Fail(const std::string& message);

}  // namespace balance
