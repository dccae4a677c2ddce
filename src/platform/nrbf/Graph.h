#pragma once
// A generic object graph in the shape of an MS-NRBF stream: classes with named, typed members,
// strings, arrays and primitive values. Objects refer to each other by index into the graph, so
// shared and cyclic references need no ownership games.
//
// Text (class, library and member names, strings) is held as views. A graph produced by Read()
// points into its own copy of the input; a graph built by hand may point at string literals, or
// at copies made with Keep() for text that does not outlive the graph on its own.
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/nrbf/Result.h"

namespace eng::nrbf {

class Graph;
Result<Graph> Read(std::span<const uint8_t> bytes);

enum class PrimitiveType : uint8_t {
    Boolean = 1,
    Byte = 2,
    Char = 3,
    Decimal = 5,
    Double = 6,
    Int16 = 7,
    Int32 = 8,
    Int64 = 9,
    SByte = 10,
    Single = 11,
    TimeSpan = 12,
    DateTime = 13,
    UInt16 = 14,
    UInt32 = 15,
    UInt64 = 16,
    Null = 17,
    String = 18,
};

enum class BinaryType : uint8_t {
    Primitive = 0,
    String = 1,
    Object = 2,
    SystemClass = 3,
    Class = 4,
    ObjectArray = 5,
    StringArray = 6,
    PrimitiveArray = 7,
};

enum class BinaryArrayType : uint8_t {
    Single = 0,
    Jagged = 1,
    Rectangular = 2,
    SingleOffset = 3,
    JaggedOffset = 4,
    RectangularOffset = 5,
};

const char* ToString(PrimitiveType type);

inline constexpr uint32_t kNone = UINT32_MAX;

// The declared type of a member or of an array's elements.
struct TypeRef {
    BinaryType type = BinaryType::Object;
    PrimitiveType primitive = PrimitiveType::Null;  // Primitive, PrimitiveArray
    std::string_view className;                     // SystemClass, Class
    std::string_view library;                       // Class

    static TypeRef Prim(PrimitiveType p) { return {BinaryType::Primitive, p, {}, {}}; }
    static TypeRef System(std::string_view name) { return {BinaryType::SystemClass, PrimitiveType::Null, name, {}}; }
    static TypeRef Class(std::string_view name, std::string_view lib) {
        return {BinaryType::Class, PrimitiveType::Null, name, lib};
    }
    static TypeRef Object() { return {}; }
    static TypeRef String() { return {BinaryType::String, PrimitiveType::Null, {}, {}}; }
};

struct Member {
    std::string_view name;
    TypeRef type;
};

struct ClassInfo {
    std::string_view name;
    std::string_view library;  // empty: the system library, written without a library record
    bool hasTypes = true;      // false for the "...WithMembers" records that omit member types
    uint32_t firstMember = 0;
    uint32_t memberCount = 0;
};

// One member value or array element.
struct Value {
    enum class Kind : uint8_t { Null, Primitive, Ref };
    Kind kind = Kind::Null;
    PrimitiveType type = PrimitiveType::Null;
    uint32_t ref = kNone;   // object index, for Ref
    uint64_t bits = 0;      // the primitive: signed types sign-extended, floats as their bits
    std::string_view text;  // Decimal keeps its decimal text

    static Value Null() { return {}; }
    static Value Ref(uint32_t object) {
        Value v;
        v.kind = Kind::Ref;
        v.ref = object;
        return v;
    }
    static Value Prim(PrimitiveType t, uint64_t bits) {
        Value v;
        v.kind = Kind::Primitive;
        v.type = t;
        v.bits = bits;
        return v;
    }
    static Value Int32(int32_t x) { return Prim(PrimitiveType::Int32, static_cast<uint64_t>(static_cast<int64_t>(x))); }
    static Value Int64(int64_t x) { return Prim(PrimitiveType::Int64, static_cast<uint64_t>(x)); }
    static Value Bool(bool b) { return Prim(PrimitiveType::Boolean, b ? 1 : 0); }
    static Value Double(double d) {
        uint64_t b;
        std::memcpy(&b, &d, 8);
        return Prim(PrimitiveType::Double, b);
    }
    static Value Single(float f) {
        uint32_t b;
        std::memcpy(&b, &f, 4);
        return Prim(PrimitiveType::Single, b);
    }

    bool IsNull() const { return kind == Kind::Null; }
    bool IsRef() const { return kind == Kind::Ref; }
    bool Is(PrimitiveType t) const { return kind == Kind::Primitive && type == t; }
    int64_t AsInt64() const { return static_cast<int64_t>(bits); }
    int32_t AsInt32() const { return static_cast<int32_t>(bits); }
    bool AsBool() const { return bits != 0; }
    double AsDouble() const {
        double d;
        std::memcpy(&d, &bits, 8);
        return d;
    }
    float AsSingle() const {
        uint32_t b = static_cast<uint32_t>(bits);
        float f;
        std::memcpy(&f, &b, 4);
        return f;
    }
};

enum class ObjectKind : uint8_t { Class, String, Array };
enum class ArrayShape : uint8_t { SingleObject, SingleString, SinglePrimitive, Binary };

struct Object {
    ObjectKind kind = ObjectKind::Class;
    bool valueType = false;       // a struct or boxed enum: written inline where it is used
    int32_t id = 0;               // the id it had in the stream it was read from (0 if built)
    uint32_t classIndex = kNone;  // Class
    std::string_view text;        // String
    uint32_t first = 0;           // values: members of a class, elements of an array
    uint32_t count = 0;
    // Arrays
    ArrayShape shape = ArrayShape::SingleObject;
    BinaryArrayType arrayType = BinaryArrayType::Single;
    TypeRef element;        // SinglePrimitive and Binary
    uint32_t firstDim = 0;  // Binary: rank lengths, then rank lower bounds for offset types
    uint32_t rank = 1;
};

class Graph {
public:
    Graph() = default;
    Graph(Graph&&) = default;
    Graph& operator=(Graph&&) = default;
    Graph(const Graph&) = delete;  // views point into this graph's own storage
    Graph& operator=(const Graph&) = delete;

    std::vector<Object> objects;
    std::vector<ClassInfo> classes;
    std::vector<Member> members;
    std::vector<Value> values;
    std::vector<int32_t> dims;
    uint32_t root = kNone;

    // Copies text into the graph so that a view of it lives as long as the graph.
    std::string_view Keep(std::string_view text);

    // Builders. Views passed in must outlive the graph (literals, Keep()).
    uint32_t AddClass(std::string_view name, std::string_view library, std::initializer_list<Member> members);
    uint32_t AddClass(std::string_view name, std::string_view library, std::span<const Member> members);
    uint32_t AddObject(uint32_t classIndex, bool valueType = false);  // members start null
    uint32_t AddString(std::string_view text);
    uint32_t AddArray(ArrayShape shape, TypeRef element, uint32_t length);  // one dimension

    Value& At(uint32_t object, uint32_t slot) { return values[objects[object].first + slot]; }
    const Value& At(uint32_t object, uint32_t slot) const { return values[objects[object].first + slot]; }

    const ClassInfo& ClassOf(uint32_t object) const { return classes[objects[object].classIndex]; }
    std::span<const Member> MembersOf(const ClassInfo& c) const { return {members.data() + c.firstMember, c.memberCount}; }
    std::span<const Value> ValuesOf(uint32_t object) const {
        return {values.data() + objects[object].first, objects[object].count};
    }
    bool IsClass(uint32_t object) const { return object < objects.size() && objects[object].kind == ObjectKind::Class; }
    // The value of a class object's member by name, or null if it has no such member.
    // `hint` is the member's likely position, tried first.
    const Value* FindMember(uint32_t object, std::string_view name, uint32_t hint = 0) const;

    void Reserve(size_t objects, size_t classes, size_t members, size_t values);
    // Empties the graph but keeps its memory, for reuse.
    void Clear();
    // Gives back the memory of a graph that grew large.
    void ShrinkIfLarge(size_t limit = 4096);

private:
    friend Result<Graph> Read(std::span<const uint8_t> bytes);
    std::vector<uint8_t> source_;                     // the bytes a read graph's views point into
    std::vector<std::unique_ptr<std::string>> kept_;  // each text stays put, so views stay valid
};

}  // namespace eng::nrbf
