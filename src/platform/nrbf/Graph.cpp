/*
 * Builds and searches an object graph kept in flat vectors. A class owns a run of members, and a
 * class object or array owns a run of values, each given by a first index and a count. The Add
 * methods append and return the new entry's index, which stays valid while the vectors grow;
 * pointers and references into them may not.
 */
#include "platform/nrbf/Graph.h"

namespace eng::nrbf {

const char* ToString(PrimitiveType type) {
    switch (type) {
        case PrimitiveType::Boolean: return "Boolean";
        case PrimitiveType::Byte: return "Byte";
        case PrimitiveType::Char: return "Char";
        case PrimitiveType::Decimal: return "Decimal";
        case PrimitiveType::Double: return "Double";
        case PrimitiveType::Int16: return "Int16";
        case PrimitiveType::Int32: return "Int32";
        case PrimitiveType::Int64: return "Int64";
        case PrimitiveType::SByte: return "SByte";
        case PrimitiveType::Single: return "Single";
        case PrimitiveType::TimeSpan: return "TimeSpan";
        case PrimitiveType::DateTime: return "DateTime";
        case PrimitiveType::UInt16: return "UInt16";
        case PrimitiveType::UInt32: return "UInt32";
        case PrimitiveType::UInt64: return "UInt64";
        case PrimitiveType::Null: return "Null";
        case PrimitiveType::String: return "String";
    }
    return "?";
}

// Each text gets its own heap string, so growing kept_ moves only the pointers. Strings held
// directly in the vector could move their short texts and break earlier views.
std::string_view Graph::Keep(std::string_view text) { return *kept_.emplace_back(std::make_unique<std::string>(text)); }

uint32_t Graph::AddClass(std::string_view name, std::string_view library, std::initializer_list<Member> list) {
    return AddClass(name, library, std::span<const Member>(list.begin(), list.size()));
}

// The list must not be a view of this graph's own members, because the insert may reallocate them
// while reading it.
uint32_t Graph::AddClass(std::string_view name, std::string_view library, std::span<const Member> list) {
    ClassInfo c;
    c.name = name;
    c.library = library;
    // Taken before the append: with 5 members stored and a list of 3, the class owns slots 5 to 7.
    c.firstMember = static_cast<uint32_t>(members.size());
    c.memberCount = static_cast<uint32_t>(list.size());
    members.insert(members.end(), list.begin(), list.end());
    classes.push_back(c);
    return static_cast<uint32_t>(classes.size() - 1);
}

// The class must be added first: its member count sets how many value slots the object gets, and
// classIndex is used without a check.
uint32_t Graph::AddObject(uint32_t classIndex, bool valueType) {
    Object o;
    o.kind = ObjectKind::Class;
    o.valueType = valueType;
    o.classIndex = classIndex;
    o.first = static_cast<uint32_t>(values.size());
    o.count = classes[classIndex].memberCount;
    values.resize(values.size() + o.count);
    objects.push_back(o);
    return static_cast<uint32_t>(objects.size() - 1);
}

uint32_t Graph::AddString(std::string_view text) {
    Object o;
    o.kind = ObjectKind::String;
    o.text = text;
    objects.push_back(o);
    return static_cast<uint32_t>(objects.size() - 1);
}

uint32_t Graph::AddArray(ArrayShape shape, TypeRef element, uint32_t length) {
    Object o;
    o.kind = ObjectKind::Array;
    o.shape = shape;
    // The object and string shapes fix their own element type, so the argument counts only for the
    // other shapes.
    o.element = shape == ArrayShape::SingleObject   ? TypeRef::Object()
                : shape == ArrayShape::SingleString ? TypeRef::String()
                                                    : element;
    o.first = static_cast<uint32_t>(values.size());
    o.count = length;
    o.firstDim = static_cast<uint32_t>(dims.size());
    o.rank = 1;
    dims.push_back(static_cast<int32_t>(length));
    values.resize(values.size() + length);
    objects.push_back(o);
    return static_cast<uint32_t>(objects.size() - 1);
}

// Slot i of the class's members matches slot i of the object's values, so the index that finds the
// name also finds the value. The returned pointer goes stale once values reallocates.
const Value* Graph::FindMember(uint32_t object, std::string_view name, uint32_t hint) const {
    if (!IsClass(object)) return nullptr;
    const Object& o = objects[object];
    const ClassInfo& c = classes[o.classIndex];
    // The hint is checked by name too, so a wrong one only costs the scan below.
    if (hint < c.memberCount && members[c.firstMember + hint].name == name) return &values[o.first + hint];
    for (uint32_t i = 0; i < c.memberCount; ++i) {
        if (members[c.firstMember + i].name == name) return &values[o.first + i];
    }
    return nullptr;
}

void Graph::Reserve(size_t o, size_t c, size_t m, size_t v) {
    objects.reserve(o);
    classes.reserve(c);
    members.reserve(m);
    values.reserve(v);
}

// This also drops the text storage, so views into source_ or kept_ must not be used afterwards.
void Graph::Clear() {
    objects.clear();
    classes.clear();
    members.clear();
    values.clear();
    dims.clear();
    root = kNone;
    source_.clear();
    kept_.clear();
}

void Graph::ShrinkIfLarge(size_t limit) {
    if (objects.capacity() > limit || members.capacity() > limit || values.capacity() > limit ||
        source_.capacity() > 16 * limit) {
        // Clearing a vector keeps its capacity, so an empty graph is moved in to release the
        // memory. The contents go with it, so call this only once the graph's data is no longer
        // needed.
        Graph empty;
        *this = std::move(empty);
    }
}

}  // namespace eng::nrbf
