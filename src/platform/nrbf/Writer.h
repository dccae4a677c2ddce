#pragma once
// Writes a Graph as one MS-NRBF stream, record for record as the .NET binary formatter writes
// the same object graph: the root gets id 1, other objects are numbered as they are first met
// and written after the object that met them (breadth first), value types are written inline
// with negative ids, strings inline on first use, a class already written is reused through
// ClassWithId, runs of nulls in arrays are folded, each library is written before its first use.
// The ids stored in the graph's objects are ignored.
#include <cstdint>
#include <vector>

#include "platform/nrbf/Graph.h"
#include "platform/nrbf/Result.h"

namespace eng::nrbf {

// Appends the stream to `out`. Fails only for a graph that cannot be written (no root, a value
// that does not fit its declared type, an index out of range).
Status Write(const Graph& graph, std::vector<uint8_t>& out);

}  // namespace eng::nrbf
