/*
 * Turns a Graph into a byte stream by walking it with a work queue. Write lends an Emitter the
 * thread's scratch vectors; Run emits the header, drains the queue through WriteObject and ends
 * the stream. WriteClass and WriteArray hand values that may be references to WriteValue, which
 * writes them in place or gives the target an id, queues it and writes a reference, so ordinary
 * references do not recurse. Objects and libraries draw ids from one counter, so the order of
 * calls decides the numbers in the output. A failure travels back as false, with its message in
 * error_.
 */
#include "platform/nrbf/Writer.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/nrbf/Records.h"

namespace eng::nrbf {

namespace {

// Deeper chains of inline value types are written as references instead; the formatter never
// makes such chains, and this keeps the writer's recursion bounded whatever graph it is given.
constexpr int kMaxInlineDepth = 64;

// Working memory of a write, kept per thread between writes.
struct WriteScratch {
    std::vector<int32_t> ids;
    std::vector<int32_t> classIds;
    std::vector<std::pair<std::string_view, int32_t>> libraries;
    std::vector<uint32_t> queue;
};

// Good for one Run: counter, cursor and error start fresh with the object, while the scratch
// vectors are borrowed and must outlive it.
class Emitter {
public:
    Emitter(const Graph& g, std::vector<uint8_t>& out, WriteScratch& s)
        : g_(g), out_(out), ids_(s.ids), classIds_(s.classIds), libraries_(s.libraries), queue_(s.queue) {
        libraries_.clear();
        queue_.clear();
    }

    Status Run() {
        // An empty graph fails here too, as even root 0 is not below a size of 0. Both checks come
        // before out_ is touched.
        if (g_.root >= g_.objects.size()) return Error{"the graph has no root"};
        if (g_.objects[g_.root].kind == ObjectKind::String) return Error{"the root is a string"};
        // Id 0 means "not met yet" in both tables; the counter is incremented before use, so no
        // object or library gets 0.
        ids_.assign(g_.objects.size(), 0);
        classIds_.assign(g_.classes.size(), 0);
        pos_ = out_.size();
        out_.resize(pos_ + 2048);

        ids_[g_.root] = ++counter_;
        U8(kHeader);
        I32(1);
        I32(-1);
        I32(1);
        I32(0);
        queue_.push_back(g_.root);
        // By index, because WriteObject can append to queue_ and move its storage.
        for (size_t q = 0; q < queue_.size(); ++q) {
            if (!WriteObject(queue_[q], 0)) {
                // Cuts only the unused space: what was written before the failure stays in out_.
                out_.resize(pos_);
                return Error{error_};
            }
        }
        U8(kMessageEnd);
        out_.resize(pos_);
        return Ok();
    }

private:
    // Output goes through a cursor into a buffer grown ahead of need: no per-byte vector calls.
    uint8_t* Room(size_t n) {
        // Doubles, or takes what is needed plus 256 if that is more: with size 2048, pos_ 2040 and
        // n 100 the size becomes 4096. Growing moves the buffer, so a returned pointer holds only
        // until the next Room call.
        if (out_.size() - pos_ < n) out_.resize(std::max(out_.size() * 2, pos_ + n + 256));
        uint8_t* p = out_.data() + pos_;
        pos_ += n;
        return p;
    }
    void U8(uint8_t v) { *Room(1) = v; }
    // Copies the host's byte order; the format is little-endian, so this counts on a little-endian
    // host, as do the other multi-byte copies.
    void I32(int32_t v) { std::memcpy(Room(4), &v, 4); }
    void Bytes(const void* p, size_t n) {
        if (n) std::memcpy(Room(n), p, n);
    }
    // Length prefix in bytes, seven bits at a time, low bits first, with the high bit set while
    // more follow: 300 becomes AC 02. Reserves the longest prefix, five bytes, and afterwards
    // pulls pos_ back to the real end.
    void String(std::string_view s) {
        uint32_t n = static_cast<uint32_t>(s.size());
        uint8_t* p = Room(5 + s.size());
        while (n >= 0x80) {
            *p++ = static_cast<uint8_t>(n | 0x80);
            n >>= 7;
        }
        *p++ = static_cast<uint8_t>(n);
        if (!s.empty()) std::memcpy(p, s.data(), s.size());
        pos_ = static_cast<size_t>(p - out_.data()) + s.size();
    }
    // Keeps the first message, and returns false so that callers can fail in one statement.
    bool Fail(std::string message) {
        if (error_.empty()) error_ = std::move(message);
        return false;
    }

    // Writes the bare value with no record byte or type; the caller has already put the type in
    // the stream where the reader needs it.
    bool Primitive(PrimitiveType t, const Value& v) {
        switch (t) {
            case PrimitiveType::Boolean: U8(v.bits != 0 ? 1 : 0); return true;
            case PrimitiveType::Byte:
            case PrimitiveType::SByte: U8(static_cast<uint8_t>(v.bits)); return true;
            case PrimitiveType::Int16:
            case PrimitiveType::UInt16: {
                uint16_t x = static_cast<uint16_t>(v.bits);
                Bytes(&x, 2);
                return true;
            }
            case PrimitiveType::Int32:
            case PrimitiveType::UInt32:
            case PrimitiveType::Single: {
                uint32_t x = static_cast<uint32_t>(v.bits);
                Bytes(&x, 4);
                return true;
            }
            case PrimitiveType::Int64:
            case PrimitiveType::UInt64:
            case PrimitiveType::Double:
            case PrimitiveType::TimeSpan:
            case PrimitiveType::DateTime: Bytes(&v.bits, 8); return true;
            // A char goes out as UTF-8, one to four bytes: 0xE9 gives C3 A9, 0x20AC gives E2 82
            // AC.
            case PrimitiveType::Char: {
                uint32_t cp = static_cast<uint32_t>(v.bits);
                if (cp < 0x80) {
                    U8(static_cast<uint8_t>(cp));
                } else if (cp < 0x800) {
                    U8(static_cast<uint8_t>(0xC0 | (cp >> 6)));
                    U8(static_cast<uint8_t>(0x80 | (cp & 0x3F)));
                } else if (cp < 0x10000) {
                    U8(static_cast<uint8_t>(0xE0 | (cp >> 12)));
                    U8(static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F)));
                    U8(static_cast<uint8_t>(0x80 | (cp & 0x3F)));
                } else {
                    U8(static_cast<uint8_t>(0xF0 | ((cp >> 18) & 0x07)));
                    U8(static_cast<uint8_t>(0x80 | ((cp >> 12) & 0x3F)));
                    U8(static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F)));
                    U8(static_cast<uint8_t>(0x80 | (cp & 0x3F)));
                }
                return true;
            }
            case PrimitiveType::Decimal: String(v.text); return true;
            default: return Fail(std::string("cannot write a primitive of type ") + ToString(t));
        }
    }

    // Emits a library record as a side effect on first use, so it must first be called between
    // records. libraries_ holds views, so the names must stay alive for the whole write.
    int32_t LibraryId(std::string_view name) {
        for (const auto& [n, id] : libraries_) {
            // The same pointer and length settle the match without comparing characters.
            if ((n.data() == name.data() && n.size() == name.size()) || n == name) return id;
        }
        int32_t id = ++counter_;
        libraries_.emplace_back(name, id);
        U8(kBinaryLibrary);
        I32(id);
        String(name);
        return id;
    }

    // The extra data that follows a type byte; types in the default case have none. LibraryId must
    // already know the library here, or its record would land inside the one being written.
    void TypeInfo(const TypeRef& t) {
        switch (t.type) {
            case BinaryType::Primitive:
            case BinaryType::PrimitiveArray: U8(static_cast<uint8_t>(t.primitive)); break;
            case BinaryType::SystemClass: String(t.className); break;
            case BinaryType::Class:
                String(t.className);
                I32(LibraryId(t.library));
                break;
            default: break;
        }
    }

    // Libraries named by a class or its member types go out before the class record.
    void WriteLibrariesOf(const ClassInfo& c) {
        if (!c.library.empty()) LibraryId(c.library);
        if (!c.hasTypes) return;
        for (const Member& m : g_.MembersOf(c)) {
            if (m.type.type == BinaryType::Class) LibraryId(m.type.library);
        }
    }

    // The caller must have set ids_[index] already, since the record carries it.
    bool WriteObject(uint32_t index, int depth) {
        const Object& o = g_.objects[index];
        const int32_t id = ids_[index];
        switch (o.kind) {
            case ObjectKind::String:
                U8(kBinaryObjectString);
                I32(id);
                String(o.text);
                return true;
            case ObjectKind::Class: return WriteClass(index, id, depth);
            case ObjectKind::Array: return WriteArray(index, id, depth);
        }
        return Fail("unknown object kind");
    }

    bool WriteClass(uint32_t index, int32_t id, int depth) {
        const Object& o = g_.objects[index];
        if (o.classIndex >= g_.classes.size()) return Fail("object without a class");
        const ClassInfo& c = g_.classes[o.classIndex];
        if (o.count != c.memberCount) return Fail("object and class disagree on the member count");
        // The class is named by the id of the first object written with it: if that was 1, a later
        // object 5 writes the ids 5 and 1, and no member names.
        if (classIds_[o.classIndex] != 0) {
            U8(kClassWithId);
            I32(id);
            I32(classIds_[o.classIndex]);
        } else {
            // Set before the members are written, so an inline member of the same class already
            // finds it.
            classIds_[o.classIndex] = id;
            WriteLibrariesOf(c);
            const bool system = c.library.empty();
            U8(c.hasTypes ? (system ? kSystemClassWithMembersAndTypes : kClassWithMembersAndTypes)
                          : (system ? kSystemClassWithMembers : kClassWithMembers));
            I32(id);
            String(c.name);
            I32(static_cast<int32_t>(c.memberCount));
            auto members = g_.MembersOf(c);
            for (const Member& m : members) String(m.name);
            if (c.hasTypes) {
                // Two passes: the format wants the type bytes of all members together, then the
                // extra data of those that have some.
                for (const Member& m : members) U8(static_cast<uint8_t>(m.type.type));
                for (const Member& m : members) TypeInfo(m.type);
            }
            if (!system) I32(LibraryId(c.library));
        }
        for (uint32_t i = 0; i < c.memberCount; ++i) {
            // Without declared types a member counts as Object, so a primitive carries its own
            // type byte.
            const TypeRef& t = c.hasTypes ? g_.members[c.firstMember + i].type : kUntyped;
            if (!WriteValue(t, g_.values[o.first + i], depth)) return false;
        }
        return true;
    }

    bool WriteArray(uint32_t index, int32_t id, int depth) {
        const Object& o = g_.objects[index];
        switch (o.shape) {
            case ArrayShape::SinglePrimitive:
                U8(kArraySinglePrimitive);
                I32(id);
                I32(static_cast<int32_t>(o.count));
                U8(static_cast<uint8_t>(o.element.primitive));
                for (uint32_t i = 0; i < o.count; ++i) {
                    if (!Primitive(o.element.primitive, g_.values[o.first + i])) return false;
                }
                return true;
            case ArrayShape::SingleObject:
            case ArrayShape::SingleString:
                U8(o.shape == ArrayShape::SingleObject ? kArraySingleObject : kArraySingleString);
                I32(id);
                I32(static_cast<int32_t>(o.count));
                return WriteElements(o, o.shape == ArrayShape::SingleObject ? kUntyped : kStringType, depth);
            case ArrayShape::Binary: {
                // The library record has to precede the array record, as TypeInfo below needs its
                // id.
                if (o.element.type == BinaryType::Class) LibraryId(o.element.library);
                U8(kBinaryArray);
                I32(id);
                U8(static_cast<uint8_t>(o.arrayType));
                I32(static_cast<int32_t>(o.rank));
                const bool offsets = o.arrayType == BinaryArrayType::SingleOffset ||
                                     o.arrayType == BinaryArrayType::JaggedOffset ||
                                     o.arrayType == BinaryArrayType::RectangularOffset;
                // Arrays with offsets have a lower bound per dimension after the lengths: rank 2
                // takes 2 numbers, or 4 with offsets.
                const uint32_t dimCount = o.rank * (offsets ? 2 : 1);
                if (o.firstDim + dimCount > g_.dims.size()) return Fail("array dimensions out of range");
                for (uint32_t i = 0; i < dimCount; ++i) I32(g_.dims[o.firstDim + i]);
                U8(static_cast<uint8_t>(o.element.type));
                TypeInfo(o.element);
                if (o.element.type == BinaryType::Primitive) {
                    for (uint32_t i = 0; i < o.count; ++i) {
                        if (!Primitive(o.element.primitive, g_.values[o.first + i])) return false;
                    }
                    return true;
                }
                return WriteElements(o, o.element, depth);
            }
        }
        return Fail("unknown array shape");
    }

    // Folds nulls only between elements of one array; null class members go through WriteValue one
    // by one.
    bool WriteElements(const Object& o, const TypeRef& t, int depth) {
        uint32_t i = 0;
        while (i < o.count) {
            if (g_.values[o.first + i].IsNull()) {
                uint32_t run = 1;
                while (i + run < o.count && g_.values[o.first + i + run].IsNull()) ++run;
                // The shortest record that holds the run: 1 null takes one byte, 255 take two, 300
                // take five.
                if (run == 1) {
                    U8(kObjectNull);
                } else if (run < 256) {
                    U8(kObjectNullMultiple256);
                    U8(static_cast<uint8_t>(run));
                } else {
                    U8(kObjectNullMultiple);
                    I32(static_cast<int32_t>(run));
                }
                i += run;
                continue;
            }
            if (!WriteValue(t, g_.values[o.first + i], depth)) return false;
            ++i;
        }
        return true;
    }

    // Writes a value as its declared type demands. A declared primitive is bare, so a null or
    // reference cannot stand there; elsewhere a record byte tells the reader what comes.
    bool WriteValue(const TypeRef& t, const Value& v, int depth) {
        if (t.type == BinaryType::Primitive) {
            if (v.kind != Value::Kind::Primitive) return Fail("a reference or null where a primitive belongs");
            return Primitive(t.primitive, v);
        }
        switch (v.kind) {
            case Value::Kind::Null: U8(kObjectNull); return true;
            case Value::Kind::Primitive:
                if (t.type != BinaryType::Object) return Fail("a primitive where an object belongs");
                U8(kMemberPrimitiveTyped);
                U8(static_cast<uint8_t>(v.type));
                return Primitive(v.type, v);
            case Value::Kind::Ref: break;
        }
        if (v.ref >= g_.objects.size()) return Fail("reference to a missing object");
        const Object& target = g_.objects[v.ref];
        // Catches shared objects and cycles, including targets that are queued but not yet
        // written. That is why each branch below sets the id before writing anything.
        if (ids_[v.ref] != 0) {
            U8(kMemberReference);
            I32(ids_[v.ref]);
            return true;
        }
        if (target.kind == ObjectKind::String) {
            ids_[v.ref] = ++counter_;
            return WriteObject(v.ref, depth);
        }
        // Only inline value types deepen the recursion; past the limit they are queued like other
        // objects and get a positive id.
        if (target.valueType && depth < kMaxInlineDepth) {
            // The counter still rises, only the sign differs: after 4 the id is -5 and the next
            // object gets 6.
            ids_[v.ref] = -(++counter_);
            return WriteObject(v.ref, depth + 1);
        }
        ids_[v.ref] = ++counter_;
        queue_.push_back(v.ref);
        U8(kMemberReference);
        I32(ids_[v.ref]);
        return true;
    }

    // Named constants, so that WriteClass and WriteArray can bind a reference to them without
    // making a TypeRef per value.
    static inline const TypeRef kUntyped = TypeRef::Object();
    static inline const TypeRef kStringType = TypeRef::String();

    const Graph& g_;
    std::vector<uint8_t>& out_;
    // End of the written bytes; out_.size() may lie beyond it until Run trims.
    size_t pos_ = 0;
    // By object index: 0 not met, negative for an inline value type, otherwise positive.
    std::vector<int32_t>& ids_;
    // By class index: the id of the object that introduced the class, negative if that was an
    // inline value.
    std::vector<int32_t>& classIds_;
    std::vector<std::pair<std::string_view, int32_t>>& libraries_;
    std::vector<uint32_t>& queue_;
    int32_t counter_ = 0;
    std::string error_;
};

}  // namespace

Status Write(const Graph& graph, std::vector<uint8_t>& out) {
    thread_local WriteScratch scratch;
    Emitter e(graph, out, scratch);
    Status s = e.Run();
    // Tested after the run, when ids has grown to the graph's object count; smaller buffers stay
    // for the next write.
    if (scratch.ids.capacity() > 4096) scratch = WriteScratch{};  // let a huge graph's memory go
    return s;
}

}  // namespace eng::nrbf
