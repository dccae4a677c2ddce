#pragma once
// The account record in its save file form: one MS-NRBF stream of the AccountData graph, with
// class and library names that the .NET binary formatter resolves to the game's own classes.
// AccountGraph.cpp builds and reads the graph; AccountCodec.cpp turns it into bytes and back,
// patching the values of a known shape of record into bytes it wrote before.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "account/AccountData.h"
#include "platform/nrbf/Graph.h"
#include "platform/nrbf/Result.h"

namespace game {

// The library (assembly) that holds AccountData, Level, Variety and UpgradeType.
inline constexpr std::string_view kGameLibrary = "DuelGame, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";

// The graph as the formatter would build it: AccountData, Level, Variety, the generic
// dictionary with its enum comparer, its pair array, the pairs and the boxed enum keys.
eng::nrbf::Graph AccountToGraph(const AccountData& account);
// Reads the record back from a graph. The map is rebuilt from its pairs alone.
eng::Result<AccountData> AccountFromGraph(const eng::nrbf::Graph& graph);

// Appends the file's bytes to `out`.
void EncodeAccount(const AccountData& account, std::vector<uint8_t>& out);
std::vector<uint8_t> EncodeAccount(const AccountData& account);
eng::Result<AccountData> DecodeAccount(std::span<const uint8_t> bytes);

}  // namespace game
