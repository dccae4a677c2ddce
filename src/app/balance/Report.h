#pragma once
// The charts and report.html, drawn by the Python scripts built into the tool
// (tools/balance_*.py, with Debian's python3-matplotlib).
#include <string>
#include <vector>

namespace balance {

// Runs `balance_report.py ARGS...`. 0 when it drew everything; 2 when it refused its input
// (it said why, naming the file and line); 3 when it could not run or failed otherwise.
int RunReport(const std::vector<std::string>& args);

}  // namespace balance
