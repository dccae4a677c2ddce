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

// Reads into `graph`, reusing its memory, without copying the input: the graph's text then
// points into `bytes`, which must outlive the use of the graph. For hot paths.
Status ReadInto(Graph& graph, std::span<const uint8_t> bytes);

}  // namespace eng::nrbf
