#pragma once
// Reads one MS-NRBF stream (what the .NET binary formatter writes) into a Graph.
// Never throws and never trusts the input: every count is checked against the bytes left, the
// parse is iterative (no recursion, whatever the nesting), and every fault comes back as an
// Error whose message names the offset and the problem.
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/nrbf/Graph.h"
#include "platform/nrbf/Result.h"

namespace eng::nrbf {

Result<Graph> Read(std::span<const uint8_t> bytes);
Result<Graph> Read(std::string_view bytes);

}  // namespace eng::nrbf
