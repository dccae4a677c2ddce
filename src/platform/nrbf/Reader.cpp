/*
 * Parses a binary formatter stream into a Graph with an explicit stack in place of recursion. Both
 * public entry points go through Parse, which lends Run a per-thread scratch. Run checks the
 * header, then alternates between filling slots of the object on top of the stack and reading the
 * next top-level record. NewObject feeds that stack, so a nested object is filled before its
 * parent continues. The ids are resolved last, after the end record.
 */
#include "platform/nrbf/Parser.h"

#include "platform/nrbf/Reader.h"

#include <bit>
#include <string>

namespace eng::nrbf {

static_assert(std::endian::native == std::endian::little, "the stream is little-endian");

bool Parser::Run(std::span<const uint8_t> bytes) {
    base_ = p_ = bytes.data();
    end_ = base_ + bytes.size();
    budget_ = bytes.size();
    g_.Reserve(16, 8, 32, 48);

    uint8_t rec;
    if (!U8(rec)) return false;
    if (rec != kHeader) return Fail("not a binary formatter stream (first record type " + std::to_string(rec) + ")");
    int32_t rootId, headerId, major, minor;
    if (!I32(rootId) || !I32(headerId) || !I32(major) || !I32(minor)) return false;
    if (major != 1 || minor != 0)
        return Fail("unsupported stream version " + std::to_string(major) + "." + std::to_string(minor));

    for (;;) {
        // An end or library record is handled below only once the stack is empty, so no object is
        // left half filled when the loop ends. Entries hold an index because g_.objects may move
        // as it grows.
        if (!stack_.empty()) {
            if (stack_.back().next >= g_.objects[stack_.back().object].count) {
                stack_.pop_back();
                continue;
            }
            if (!FillSlot()) return false;
            continue;
        }
        if (!U8(rec)) return false;
        if (rec == kMessageEnd) break;
        if (rec == kBinaryLibrary) {
            if (!ReadLibrary()) return false;
            continue;
        }
        if (!IsObjectRecord(rec)) return Fail("unexpected record type " + std::to_string(rec) + " outside an object");
        uint32_t index;
        if (!ReadObjectRecord(rec, index)) return false;
    }
    return Resolve(rootId);
}

bool Parser::PrimitiveTypeByte(PrimitiveType& t) {
    uint8_t b;
    if (!U8(b)) return false;
    if (!IsValuePrimitive(b)) return Fail("primitive type " + std::to_string(b) + " is not allowed here");
    t = static_cast<PrimitiveType>(b);
    return true;
}

bool Parser::ReadLibrary() {
    int32_t id;
    std::string_view name;
    if (!I32(id) || !String(name)) return false;
    if (name.empty()) return Fail("library " + std::to_string(id) + " has no name");
    // The id maps to the place the name is about to take: with two libraries stored, the third
    // gets index 2. Inserting first keeps a duplicate id from adding a name.
    if (!libraryIds_.Insert(id, static_cast<uint32_t>(libraries_.size())))
        return Fail("library id " + std::to_string(id) + " is defined twice");
    libraries_.push_back(name);
    return true;
}

// The additional type information that follows the type bytes.
bool Parser::TypeInfo(TypeRef& t, FixKind kind, uint32_t index) {
    switch (t.type) {
        case BinaryType::Primitive:
        case BinaryType::PrimitiveArray: return PrimitiveTypeByte(t.primitive);
        case BinaryType::SystemClass: return String(t.className);
        case BinaryType::Class: {
            int32_t lib;
            if (!String(t.className) || !I32(lib)) return false;
            // The library id is not looked up here; it is queued with the kind and index that tell
            // whose type it belongs to.
            pendingLibraries_.push_back({kind, index, lib});
            return true;
        }
        case BinaryType::String:
        case BinaryType::Object:
        case BinaryType::ObjectArray:
        case BinaryType::StringArray: return true;
    }
    return Fail("bad binary type");
}

bool Parser::TypeByte(BinaryType& t) {
    uint8_t b;
    if (!U8(b)) return false;
    // Checked before the cast, so 8 or more never becomes a BinaryType.
    if (b > 7) return Fail("unknown binary type " + std::to_string(b));
    t = static_cast<BinaryType>(b);
    return true;
}

bool Parser::Register(int32_t id, uint32_t index) {
    if (!ids_.Insert(id, index)) return Fail("object id " + std::to_string(id) + " is defined twice");
    return true;
}

// Adds an object with `count` value slots and queues it for filling.
uint32_t Parser::NewObject(Object o, uint32_t count) {
    // Taken before the resize: with 10 values present and a count of 3, the object owns slots 10
    // to 12. Claiming them together keeps them contiguous while nested objects append theirs
    // behind.
    o.first = static_cast<uint32_t>(g_.values.size());
    o.count = count;
    g_.values.resize(g_.values.size() + count);
    g_.objects.push_back(o);
    uint32_t index = static_cast<uint32_t>(g_.objects.size() - 1);
    // Empty objects and single-dimension primitive arrays are not queued, so Run never calls
    // FillSlot for them.
    if (count > 0 && !(o.kind == ObjectKind::Array && o.shape == ArrayShape::SinglePrimitive)) stack_.push_back({index, 0});
    return index;
}

namespace {

bool Parse(Graph& g, std::span<const uint8_t> bytes, std::string& error) {
    thread_local ParseScratch scratch;
    // The scratch outlives each call, so whatever the previous parse on this thread left is
    // dropped first.
    scratch.Clear();
    Parser parser(g, scratch);
    const bool ok = parser.Run(bytes);
    scratch.Trim();
    if (!ok) error = std::move(parser.error);
    return ok;
}

}  // namespace

Result<Graph> Read(std::span<const uint8_t> bytes) {
    Graph g;
    // Copied before parsing, so that the graph's text points into its own buffer and not the
    // caller's.
    g.source_.assign(bytes.begin(), bytes.end());
    std::string error;
    if (!Parse(g, g.source_, error)) return Error{std::move(error)};
    return g;
}

Status ReadInto(Graph& graph, std::span<const uint8_t> bytes) {
    // Not cleared again on failure, so a failed graph may hold part of a parse.
    graph.Clear();
    std::string error;
    if (!Parse(graph, bytes, error)) return Error{std::move(error)};
    return Ok();
}

Result<Graph> Read(std::string_view bytes) {
    return Read(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

}  // namespace eng::nrbf
