#include "account/AccountCodec.h"

#include <string>
#include <vector>

#include "platform/nrbf/Reader.h"
#include "platform/nrbf/Writer.h"

namespace game {

namespace nrbf = eng::nrbf;
using nrbf::PrimitiveType;
using nrbf::Value;

namespace {

// The record's value slots in a graph made by AccountToGraph, in a fixed order: the root's
// fields, the saved level's, the variety's, the map's change count, then each pair's key and
// value.
void SlotPointers(nrbf::Graph& g, const AccountData& a, std::vector<Value*>& out) {
    out.clear();
    const uint32_t root = g.root;
    for (uint32_t i = 0; i < 8; ++i) out.push_back(&g.At(root, i));
    if (a.SavedLevel) {
        const uint32_t level = g.At(root, 8).ref;
        for (uint32_t i = 0; i < 3; ++i) out.push_back(&g.At(level, i));
        if (a.SavedLevel->Variety) {
            const uint32_t variety = g.At(level, 3).ref;
            for (uint32_t i = 0; i < 6; ++i) out.push_back(&g.At(variety, i));
        }
    }
    const uint32_t map = g.At(root, 9).ref;
    out.push_back(&g.At(map, 0));
    if (!a.Upgrades.empty()) {
        const uint32_t array = g.At(map, 3).ref;
        for (uint32_t i = 0; i < a.Upgrades.size(); ++i) {
            const uint32_t pair = g.At(array, i).ref;
            out.push_back(&g.At(g.At(pair, 0).ref, 0));
            out.push_back(&g.At(pair, 1));
        }
    }
}

// The record's values, in the order of SlotPointers.
void SlotValues(const AccountData& a, std::vector<Value>& out) {
    out.clear();
    for (int32_t v : {a.Level, a.Currency, a.Lost, a.Skin, a.Rank}) out.push_back(Value::Int32(v));
    out.push_back(Value::Bool(a.Vibrate));
    out.push_back(Value::Bool(a.Sound));
    out.push_back(Value::Int32(a.RewardLevel));
    if (a.SavedLevel) {
        for (int32_t v : {a.SavedLevel->SkinId, a.SavedLevel->Health, a.SavedLevel->Damage}) out.push_back(Value::Int32(v));
        if (const auto& v = a.SavedLevel->Variety) {
            for (bool f : {v->LegArmor, v->ChestArmor, v->HeadArmor, v->LeftBarrel, v->MiddleBarrel, v->RightBarrel}) {
                out.push_back(Value::Bool(f));
            }
        }
    }
    out.push_back(Value::Int32(a.Upgrades.Version()));
    for (const auto& [type, level] : a.Upgrades) {
        out.push_back(Value::Int32(static_cast<int32_t>(type)));
        out.push_back(Value::Int32(level));
    }
}

// Saves repeat the same shape of record (the optional parts, the number of keys), and for one
// shape the file differs only in the bytes of the values. The first save of a shape writes the
// graph once per value to learn where each value's bytes lie; later saves copy those bytes and
// patch the values in. A shape whose bytes do not behave so is written through the graph.
struct ShapeTemplate {
    bool valid = false;
    bool level = false;
    bool variety = false;
    size_t pairs = 0;
    bool patchable = false;
    std::vector<uint8_t> bytes;
    std::vector<uint32_t> offsets;  // per slot
    nrbf::Graph graph;              // for shapes that are not patchable
};

bool LearnOffsets(ShapeTemplate& t, const AccountData& shapeOf) {
    std::vector<Value*> slots;
    SlotPointers(t.graph, shapeOf, slots);
    for (Value* v : slots) *v = v->type == PrimitiveType::Boolean ? Value::Bool(false) : Value::Int32(0);
    t.bytes.clear();
    if (!nrbf::Write(t.graph, t.bytes)) return false;
    std::vector<uint8_t> probe;
    t.offsets.clear();
    for (Value* v : slots) {
        const bool isBool = v->type == PrimitiveType::Boolean;
        *v = isBool ? Value::Bool(true) : Value::Int32(0x01020304);
        probe.clear();
        if (!nrbf::Write(t.graph, probe) || probe.size() != t.bytes.size()) return false;
        size_t first = probe.size(), count = 0;
        for (size_t i = 0; i < probe.size(); ++i) {
            if (probe[i] == t.bytes[i]) continue;
            if (first == probe.size()) first = i;
            ++count;
        }
        const size_t width = isBool ? 1 : 4;
        if (count != width || first + width > probe.size()) return false;
        for (size_t i = 1; i < width; ++i) {
            if (probe[first + i] == t.bytes[first + i]) return false;
        }
        t.offsets.push_back(static_cast<uint32_t>(first));
        *v = isBool ? Value::Bool(false) : Value::Int32(0);
    }
    return true;
}

}  // namespace

void EncodeAccount(const AccountData& account, std::vector<uint8_t>& out) {
    thread_local ShapeTemplate cache;
    thread_local std::vector<Value> values;
    const bool level = account.SavedLevel.has_value();
    const bool variety = level && account.SavedLevel->Variety.has_value();
    const size_t pairs = account.Upgrades.size();
    if (pairs > 16) {
        (void)nrbf::Write(AccountToGraph(account), out);
        return;
    }
    if (!(cache.valid && cache.level == level && cache.variety == variety && cache.pairs == pairs)) {
        cache.graph = AccountToGraph(account);
        cache.valid = true;
        cache.level = level;
        cache.variety = variety;
        cache.pairs = pairs;
        cache.patchable = LearnOffsets(cache, account);
    }
    SlotValues(account, values);
    if (cache.patchable && values.size() == cache.offsets.size()) {
        const size_t base = out.size();
        out.insert(out.end(), cache.bytes.begin(), cache.bytes.end());
        for (size_t i = 0; i < values.size(); ++i) {
            uint8_t* at = out.data() + base + cache.offsets[i];
            if (values[i].type == PrimitiveType::Boolean) {
                *at = values[i].bits != 0 ? 1 : 0;
            } else {
                const uint32_t v = static_cast<uint32_t>(values[i].bits);
                at[0] = static_cast<uint8_t>(v);
                at[1] = static_cast<uint8_t>(v >> 8);
                at[2] = static_cast<uint8_t>(v >> 16);
                at[3] = static_cast<uint8_t>(v >> 24);
            }
        }
        return;
    }
    // Through the graph: put this record's values in and write it.
    std::vector<Value*> slots;
    SlotPointers(cache.graph, account, slots);
    for (size_t i = 0; i < slots.size() && i < values.size(); ++i) *slots[i] = values[i];
    // The graph is ours and well formed; Write fails only for malformed graphs.
    (void)nrbf::Write(cache.graph, out);
}

std::vector<uint8_t> EncodeAccount(const AccountData& account) {
    std::vector<uint8_t> out;
    out.reserve(2048);
    EncodeAccount(account, out);
    return out;
}

eng::Result<AccountData> DecodeAccount(std::span<const uint8_t> bytes) {
    // One graph per thread, reused: its text points into `bytes` only during this call.
    thread_local nrbf::Graph graph;
    eng::Status read = nrbf::ReadInto(graph, bytes);
    eng::Result<AccountData> result = read ? AccountFromGraph(graph) : eng::Result<AccountData>(eng::Error{read.error()});
    graph.ShrinkIfLarge();
    return result;
}

}  // namespace game
