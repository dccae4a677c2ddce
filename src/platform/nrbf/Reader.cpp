/*
 * Turns a .NET binary formatter stream into a flat Graph whose objects, values, classes, members
 * and dims refer to each other by index. Read copies the input into the graph first, ReadInto
 * parses the caller's bytes in place, and both go through Parse, which lends a per-thread
 * ParseScratch to a Parser. The parser makes one forward pass, keeping half-filled objects on an
 * explicit stack and noting references and library ids it cannot look up yet. Once the end record
 * is reached, Resolve turns those notes into indexes and names. Failures travel as false returns,
 * with the first message kept.
 */
#include "platform/nrbf/Reader.h"

#include <algorithm>
#include <bit>
#include <string>

#include "platform/nrbf/Records.h"

namespace eng::nrbf {

// I32 and Raw copy stream bytes straight into integers, so on a big-endian machine every number
// would come out byte-swapped.
static_assert(std::endian::native == std::endian::little, "the stream is little-endian");

namespace {

// Object and library ids to indexes. Open addressing: hostile streams may hold many ids.
class IdMap {
public:
    // False if the id is there already.
    bool Insert(int32_t key, uint32_t value) {
        // Growing first keeps the table at most half full, so the probe in Slot always meets a
        // free entry and ends. With 64 slots the 33rd insert grows it, since 33 * 2 = 66 > 64. It
        // also gives an empty table its first 64 slots before Slot computes a mask.
        if ((size_ + 1) * 2 > slots_.size()) Grow();
        size_t i = Slot(key);
        if (slots_[i].used) return false;
        slots_[i] = {key, value, true};
        ++size_;
        return true;
    }
    // Empties the map but keeps its memory for the next stream.
    void Clear() {
        // The fill below costs time in proportion to the capacity, not to the entries used, so an
        // untouched map skips it.
        if (size_ == 0) return;
        std::fill(slots_.begin(), slots_.end(), Entry{});
        size_ = 0;
    }
    uint32_t Find(int32_t key) const {
        // With no slots the mask in Slot would wrap to a huge value and the probe would index an
        // empty vector.
        if (slots_.empty()) return kNone;
        size_t i = Slot(key);
        return slots_[i].used ? slots_[i].value : kNone;
    }

private:
    struct Entry {
        int32_t key = 0;
        uint32_t value = 0;
        bool used = false;
    };
    // Returns the entry that holds the key, or else the free one where it belongs. Entries are
    // never removed singly, so a free entry proves that the key is absent.
    size_t Slot(int32_t key) const {
        size_t mask = slots_.size() - 1;
        // The mask stands in for a modulo and needs a power-of-two size, which holds because Grow
        // starts at 64 and doubles.
        size_t i = (static_cast<uint32_t>(key) * 2654435761u) & mask;
        while (slots_[i].used && slots_[i].key != key) i = (i + 1) & mask;
        return i;
    }
    void Grow() {
        std::vector<Entry> old = std::move(slots_);
        // The mask changes with the size, so each used entry has to be placed anew; size_ stays
        // the same.
        slots_.assign(old.empty() ? 64 : old.size() * 2, Entry{});
        for (const Entry& e : old) {
            if (e.used) slots_[Slot(e.key)] = e;
        }
    }
    std::vector<Entry> slots_;
    size_t size_ = 0;

public:
    size_t Capacity() const { return slots_.size(); }
};

// The fewest stream bytes one value of the type can take, used to reject an array length before
// memory is set aside for it. Char and Decimal vary in length and fall under the default of 1: a
// one-byte character, or the length byte of an empty string.
size_t MinPrimitiveSize(PrimitiveType t) {
    switch (t) {
        case PrimitiveType::Int16:
        case PrimitiveType::UInt16: return 2;
        case PrimitiveType::Int32:
        case PrimitiveType::UInt32:
        case PrimitiveType::Single: return 4;
        case PrimitiveType::Int64:
        case PrimitiveType::UInt64:
        case PrimitiveType::Double:
        case PrimitiveType::TimeSpan:
        case PrimitiveType::DateTime: return 8;
        default: return 1;
    }
}

// PrimitiveTypeByte asks this before it casts a stream byte to the enum, so type bytes outside 1
// to 16, and 4, never get further.
bool IsValuePrimitive(uint8_t t) { return t >= 1 && t <= 16 && t != 4; }

}  // namespace

// Working memory of a parse, kept per thread between reads so that reading a small stream does
// not pay for a dozen allocations.
struct ParseScratch {
    // An object with slots still to read: its index in the graph's objects, and the next slot to
    // fill, counted from 0 within that object. An index is used because the objects vector may
    // move as it grows.
    struct Frame {
        uint32_t object;
        uint32_t next;
    };
    // A reference read before its target is known: the index of the value slot to patch, and the
    // object id to look up at the end.
    struct PendingRef {
        uint32_t value;
        int32_t id;
    };
    // Tells which graph array a PendingLibrary index points into: classes, members or objects.
    enum class FixKind : uint8_t { ClassLibrary, MemberLibrary, ElementLibrary };
    struct PendingLibrary {
        FixKind kind;
        uint32_t index;
        int32_t library;
    };
    // Maps an object id from the stream to its index in the graph's objects.
    IdMap ids;
    // Maps a library id to an index in libraries, which holds the names as views into the input.
    IdMap libraryIds;
    std::vector<std::string_view> libraries;
    std::vector<Frame> stack;
    std::vector<PendingRef> pendingRefs;
    std::vector<PendingLibrary> pendingLibraries;

    void Clear() {
        ids.Clear();
        libraryIds.Clear();
        libraries.clear();
        stack.clear();
        pendingRefs.clear();
        pendingLibraries.clear();
    }
    // A hostile stream may have grown these a lot; do not keep that much around.
    void Trim() {
        // clear() keeps a vector's capacity, so swapping with an empty temporary is what gives the
        // memory back.
        if (stack.capacity() > 4096) std::vector<Frame>().swap(stack);
        if (pendingRefs.capacity() > 4096) std::vector<PendingRef>().swap(pendingRefs);
        if (pendingLibraries.capacity() > 4096) std::vector<PendingLibrary>().swap(pendingLibraries);
        if (libraries.capacity() > 4096) std::vector<std::string_view>().swap(libraries);
        // Capacity counts slots, not ids, and goes up by doubling: a 4096-slot map, good for 2048
        // ids, is kept and one of 8192 is dropped. This also bounds the fill that the next Clear
        // has to do.
        if (ids.Capacity() > 4096) ids = IdMap();
        if (libraryIds.Capacity() > 4096) libraryIds = IdMap();
    }
};

// Good for a single Run: it neither empties the scratch it borrows nor resets its error, so Parse
// clears the scratch and builds a new Parser each time.
class Parser {
public:
    Parser(Graph& g, ParseScratch& scratch)
        : g_(g),
          ids_(scratch.ids),
          libraryIds_(scratch.libraryIds),
          libraries_(scratch.libraries),
          stack_(scratch.stack),
          pendingRefs_(scratch.pendingRefs),
          pendingLibraries_(scratch.pendingLibraries) {}

    bool Run(std::span<const uint8_t> bytes) {
        base_ = p_ = bytes.data();
        end_ = base_ + bytes.size();
        // One value slot is allowed per input byte over the whole stream; Spend draws this down.
        budget_ = bytes.size();
        g_.Reserve(16, 8, 32, 48);

        uint8_t rec;
        if (!U8(rec)) return false;
        if (rec != kHeader) return Fail("not a binary formatter stream (first record type " + std::to_string(rec) + ")");
        int32_t rootId, headerId, major, minor;
        if (!I32(rootId) || !I32(headerId) || !I32(major) || !I32(minor)) return false;
        if (major != 1 || minor != 0)
            return Fail("unsupported stream version " + std::to_string(major) + "." + std::to_string(minor));

        // Works depth first. If object A has two slots and the first holds an inline object B,
        // FillSlot moves A to slot 1 and pushes B; B is filled and popped, then A goes on at slot
        // 1. A top-level record is read only when the stack is empty, so the end record counts
        // only when no object is half filled.
        for (;;) {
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
        // The root id comes in the header, before any object exists, so it can be looked up only
        // now.
        return Resolve(rootId);
    }

    std::string error;

private:
    using Frame = ParseScratch::Frame;
    using PendingRef = ParseScratch::PendingRef;
    using FixKind = ParseScratch::FixKind;
    using PendingLibrary = ParseScratch::PendingLibrary;

    // The records that ReadObjectRecord takes. Both callers test this first, so that method's
    // default branch is only a backstop.
    static bool IsObjectRecord(uint8_t r) {
        return (r >= kClassWithId && r <= kBinaryArray) || (r >= kArraySinglePrimitive && r <= kArraySingleString);
    }

    size_t Offset() const { return static_cast<size_t>(p_ - base_); }
    size_t Remaining() const { return static_cast<size_t>(end_ - p_); }

    bool Fail(std::string message) {
        // The first message wins, so a caller further up cannot replace the precise cause with a
        // vaguer one. The offset is where the cursor stands at the time of the call.
        if (error.empty()) error = "offset " + std::to_string(Offset()) + ": " + message;
        return false;
    }
    // Compares against the bytes left instead of forming p_ + n, which could point beyond the
    // buffer. Nothing is consumed on failure.
    bool Need(size_t n) {
        if (Remaining() < n) return Fail("the data ends early");
        return true;
    }
    bool U8(uint8_t& v) {
        if (!Need(1)) return false;
        v = *p_++;
        return true;
    }
    bool I32(int32_t& v) {
        if (!Need(4)) return false;
        // memcpy, because numbers in the stream sit at any offset and a cast pointer could be
        // misaligned.
        std::memcpy(&v, p_, 4);
        p_ += 4;
        return true;
    }
    template <class T>
    bool Raw(T& v) {
        if (!Need(sizeof(T))) return false;
        std::memcpy(&v, p_, sizeof(T));
        p_ += sizeof(T);
        return true;
    }
    // A length-prefixed UTF-8 string: the length in 7-bit groups, low group first, at most 5.
    bool String(std::string_view& s) {
        // Strictly less, because Remaining still counts the length byte itself: a length of 5
        // needs 6 bytes. Anything else, including a short string that is cut off, takes the
        // general path below, which reports the error.
        if (p_ < end_ && *p_ < 0x80 && static_cast<size_t>(*p_) < Remaining()) {  // the usual short name
            s = std::string_view(reinterpret_cast<const char*>(p_ + 1), *p_);
            p_ += 1 + *p_;
            return true;
        }
        uint32_t length = 0;
        for (int i = 0;; ++i) {
            uint8_t b;
            if (!U8(b)) return false;
            // The fifth group is shifted by 28, so a value up to 7 keeps the length within 31
            // bits. It also rules out a continuation bit there, which ends the loop after five
            // bytes at the latest.
            if (i == 4 && b > 0x07) return Fail("string length out of range");
            // For example the bytes AC 02 give 0x2C + (2 << 7) = 44 + 256 = 300.
            length |= static_cast<uint32_t>(b & 0x7F) << (7 * i);
            if (!(b & 0x80)) break;
        }
        if (length > Remaining()) return Fail("string of " + std::to_string(length) + " bytes runs past the end");
        s = std::string_view(reinterpret_cast<const char*>(p_), length);
        p_ += length;
        return true;
    }
    // n items of at least minEach bytes must fit in what is left.
    bool Count(int32_t n, size_t minEach, const char* what) {
        if (n < 0) return Fail(std::string("negative ") + what + " " + std::to_string(n));
        // Done in 64 bits so the product cannot wrap. 1000 items of 8 bytes with 5000 bytes left
        // fail, as 8000 > 5000. Callers run this before they resize anything, so a false count
        // costs no memory.
        if (static_cast<uint64_t>(n) * minEach > Remaining())
            return Fail(std::string(what) + " " + std::to_string(n) + " exceeds the " + std::to_string(Remaining()) +
                        " bytes left");
        return true;
    }
    // Every slot is filled by at least one byte of input (runs of nulls aside), so the slots of
    // all objects together may not exceed the input's size.
    bool Spend(uint64_t slots) {
        // Count looks at one object at a time; this adds them up. Without it, many small records
        // that each reuse a class with many members could multiply the slots far beyond the input.
        if (slots > budget_) return Fail("more values than the data can hold");
        budget_ -= slots;
        return true;
    }

    bool PrimitiveTypeByte(PrimitiveType& t) {
        uint8_t b;
        if (!U8(b)) return false;
        if (!IsValuePrimitive(b)) return Fail("primitive type " + std::to_string(b) + " is not allowed here");
        t = static_cast<PrimitiveType>(b);
        return true;
    }

    // Reads one value and stores it in 64 bits whatever its width, except Decimal, which stays
    // text. Signed types are sign-extended, so an Int16 of -2 becomes 0xFFFFFFFFFFFFFFFE, while
    // Single and Double keep their raw bit patterns.
    bool Primitive(PrimitiveType t, Value& v) {
        v.kind = Value::Kind::Primitive;
        v.type = t;
        switch (t) {
            case PrimitiveType::Boolean:
            case PrimitiveType::Byte: {
                uint8_t x;
                if (!U8(x)) return false;
                v.bits = x;
                return true;
            }
            case PrimitiveType::SByte: {
                int8_t x;
                if (!Raw(x)) return false;
                v.bits = static_cast<uint64_t>(static_cast<int64_t>(x));
                return true;
            }
            case PrimitiveType::Int16: {
                int16_t x;
                if (!Raw(x)) return false;
                v.bits = static_cast<uint64_t>(static_cast<int64_t>(x));
                return true;
            }
            case PrimitiveType::UInt16: {
                uint16_t x;
                if (!Raw(x)) return false;
                v.bits = x;
                return true;
            }
            case PrimitiveType::Int32: {
                int32_t x;
                if (!Raw(x)) return false;
                v.bits = static_cast<uint64_t>(static_cast<int64_t>(x));
                return true;
            }
            case PrimitiveType::UInt32:
            case PrimitiveType::Single: {
                uint32_t x;
                if (!Raw(x)) return false;
                v.bits = x;
                return true;
            }
            case PrimitiveType::Int64:
            case PrimitiveType::UInt64:
            case PrimitiveType::Double:
            case PrimitiveType::TimeSpan:
            case PrimitiveType::DateTime: return Raw(v.bits);
            case PrimitiveType::Char: {
                uint8_t lead;
                if (!U8(lead)) return false;
                // The lead byte's high bits give the number of continuation bytes, 0 to 3; -1
                // covers a stray continuation byte and leads from 0xF8 up.
                int extra = lead < 0x80 ? 0 : (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : (lead >> 3) == 0x1E ? 3 : -1;
                if (extra < 0) return Fail("bad UTF-8 lead byte in a Char");
                uint32_t cp = extra == 0 ? lead : extra == 1 ? (lead & 0x1F) : extra == 2 ? (lead & 0x0F) : (lead & 0x07);
                for (int i = 0; i < extra; ++i) {
                    uint8_t c;
                    if (!U8(c)) return false;
                    if ((c & 0xC0) != 0x80) return Fail("bad UTF-8 continuation byte in a Char");
                    // Each continuation byte adds six bits: E2 82 AC starts as 2, becomes 0x82 and
                    // ends as 0x20AC.
                    cp = (cp << 6) | (c & 0x3F);
                }
                v.bits = cp;
                return true;
            }
            case PrimitiveType::Decimal: return String(v.text);
            default: return Fail(std::string("primitive type ") + ToString(t) + " has no value");
        }
    }

    bool ReadLibrary() {
        int32_t id;
        std::string_view name;
        if (!I32(id) || !String(name)) return false;
        if (name.empty()) return Fail("library " + std::to_string(id) + " has no name");
        // The value is the index the name is about to get, so the insert has to come before the
        // push_back.
        if (!libraryIds_.Insert(id, static_cast<uint32_t>(libraries_.size())))
            return Fail("library id " + std::to_string(id) + " is defined twice");
        libraries_.push_back(name);
        return true;
    }

    // The additional type information that follows the type bytes.
    bool TypeInfo(TypeRef& t, FixKind kind, uint32_t index) {
        // What follows depends on the type byte read earlier: a primitive type, a class name, a
        // class name with a library id, or nothing. The library may be defined later in the
        // stream, so its id is queued with kind and index saying where the name goes.
        switch (t.type) {
            case BinaryType::Primitive:
            case BinaryType::PrimitiveArray: return PrimitiveTypeByte(t.primitive);
            case BinaryType::SystemClass: return String(t.className);
            case BinaryType::Class: {
                int32_t lib;
                if (!String(t.className) || !I32(lib)) return false;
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
    bool TypeByte(BinaryType& t) {
        uint8_t b;
        if (!U8(b)) return false;
        if (b > 7) return Fail("unknown binary type " + std::to_string(b));
        t = static_cast<BinaryType>(b);
        return true;
    }

    bool Register(int32_t id, uint32_t index) {
        if (!ids_.Insert(id, index)) return Fail("object id " + std::to_string(id) + " is defined twice");
        return true;
    }

    // Adds an object with `count` value slots and queues it for filling.
    uint32_t NewObject(Object o, uint32_t count) {
        // An object's slots are one contiguous run starting here. Objects nested in it are created
        // later and get their own runs further on.
        o.first = static_cast<uint32_t>(g_.values.size());
        o.count = count;
        g_.values.resize(g_.values.size() + count);
        g_.objects.push_back(o);
        uint32_t index = static_cast<uint32_t>(g_.objects.size() - 1);
        // Objects without slots have nothing to wait for, and ReadObjectRecord fills single
        // primitive arrays itself on the spot. Everything else is left to the loop in Run.
        if (count > 0 && !(o.kind == ObjectKind::Array && o.shape == ArrayShape::SinglePrimitive)) stack_.push_back({index, 0});
        return index;
    }

    bool ReadClass(uint8_t rec, uint32_t& index) {
        bool system = rec == kSystemClassWithMembers || rec == kSystemClassWithMembersAndTypes;
        bool typed = rec == kSystemClassWithMembersAndTypes || rec == kClassWithMembersAndTypes;
        int32_t id, count;
        ClassInfo c;
        if (!I32(id) || !String(c.name) || !I32(count)) return false;
        // Each member name takes at least its length byte, which makes 1 the right minimum and
        // bounds the resize below.
        if (!Count(count, 1, "member count")) return false;
        c.hasTypes = typed;
        c.firstMember = static_cast<uint32_t>(g_.members.size());
        c.memberCount = static_cast<uint32_t>(count);
        g_.members.resize(g_.members.size() + c.memberCount);
        for (uint32_t i = 0; i < c.memberCount; ++i) {
            if (!String(g_.members[c.firstMember + i].name)) return false;
        }
        // The stream holds all type bytes first and then all the additional information, hence two
        // passes over the members.
        if (typed) {
            if (!Need(c.memberCount)) return false;
            for (uint32_t i = 0; i < c.memberCount; ++i) {
                const uint8_t b = p_[i];
                if (b > 7) {
                    // Moves the cursor to the offending byte so that the message gives its offset.
                    p_ += i;
                    return Fail("unknown binary type " + std::to_string(b));
                }
                g_.members[c.firstMember + i].type.type = static_cast<BinaryType>(b);
            }
            p_ += c.memberCount;
            for (uint32_t i = 0; i < c.memberCount; ++i) {
                if (!TypeInfo(g_.members[c.firstMember + i].type, FixKind::MemberLibrary, c.firstMember + i)) return false;
            }
        }
        // Taken before the push_back, so it is the index this class will have; the queued library
        // fix relies on that.
        uint32_t classIndex = static_cast<uint32_t>(g_.classes.size());
        if (!system) {
            int32_t lib;
            if (!I32(lib)) return false;
            pendingLibraries_.push_back({FixKind::ClassLibrary, classIndex, lib});
        }
        g_.classes.push_back(c);
        if (!Spend(c.memberCount)) return false;
        Object o;
        o.kind = ObjectKind::Class;
        o.id = id;
        // A negative id marks a value type. It is registered like any other id and must be unique
        // too.
        o.valueType = id < 0;
        o.classIndex = classIndex;
        index = NewObject(o, c.memberCount);
        // The id is known before the members are read, so an object nested inside this one can
        // already name it as the source of its class.
        return Register(id, index);
    }

    bool ReadObjectRecord(uint8_t rec, uint32_t& index) {
        switch (rec) {
            case kClassWithId: {
                int32_t id, metadata;
                if (!I32(id) || !I32(metadata)) return false;
                // The metadata id names an earlier object, not a class, and the new object shares
                // that object's ClassInfo. Unlike an ordinary reference it must be known already,
                // because the member count and types are needed to read on.
                uint32_t source = ids_.Find(metadata);
                if (source == kNone || g_.objects[source].kind != ObjectKind::Class)
                    return Fail("object " + std::to_string(id) + " reuses the class of " + std::to_string(metadata) +
                                ", which is no class read so far");
                uint32_t classIndex = g_.objects[source].classIndex;
                uint32_t count = g_.classes[classIndex].memberCount;
                if (count > Remaining()) return Fail("class of " + std::to_string(count) + " members exceeds the bytes left");
                if (!Spend(count)) return false;
                Object o;
                o.kind = ObjectKind::Class;
                o.id = id;
                o.valueType = id < 0;
                o.classIndex = classIndex;
                index = NewObject(o, count);
                return Register(id, index);
            }
            case kSystemClassWithMembers:
            case kClassWithMembers:
            case kSystemClassWithMembersAndTypes:
            case kClassWithMembersAndTypes: return ReadClass(rec, index);
            case kBinaryObjectString: {
                Object o;
                o.kind = ObjectKind::String;
                if (!I32(o.id) || !String(o.text)) return false;
                index = NewObject(o, 0);
                return Register(o.id, index);
            }
            case kBinaryArray: return ReadBinaryArray(index);
            case kArraySinglePrimitive: {
                Object o;
                o.kind = ObjectKind::Array;
                o.shape = ArrayShape::SinglePrimitive;
                int32_t length;
                if (!I32(o.id) || !I32(length)) return false;
                o.element.type = BinaryType::Primitive;
                if (!PrimitiveTypeByte(o.element.primitive)) return false;
                // Count has to come first: it rejects a negative length, which the cast for Spend
                // would turn into a huge number.
                if (!Count(length, MinPrimitiveSize(o.element.primitive), "array length") ||
                    !Spend(static_cast<uint32_t>(length)))
                    return false;
                o.firstDim = static_cast<uint32_t>(g_.dims.size());
                g_.dims.push_back(length);
                index = NewObject(o, static_cast<uint32_t>(length));
                // Primitive adds no values, so the references into g_.values taken in this loop
                // stay valid.
                uint32_t first = g_.objects[index].first;
                for (int32_t i = 0; i < length; ++i) {
                    if (!Primitive(o.element.primitive, g_.values[first + static_cast<uint32_t>(i)])) return false;
                }
                return Register(o.id, index);
            }
            case kArraySingleObject:
            case kArraySingleString: {
                Object o;
                o.kind = ObjectKind::Array;
                o.shape = rec == kArraySingleObject ? ArrayShape::SingleObject : ArrayShape::SingleString;
                o.element = rec == kArraySingleObject ? TypeRef::Object() : TypeRef::String();
                int32_t length;
                if (!I32(o.id) || !I32(length)) return false;
                if (!Count(length, 1, "array length") || !Spend(static_cast<uint32_t>(length))) return false;
                o.firstDim = static_cast<uint32_t>(g_.dims.size());
                g_.dims.push_back(length);
                index = NewObject(o, static_cast<uint32_t>(length));
                return Register(o.id, index);
            }
            default: return Fail("record type " + std::to_string(rec) + " is not an object");
        }
    }

    bool ReadBinaryArray(uint32_t& index) {
        Object o;
        o.kind = ObjectKind::Array;
        o.shape = ArrayShape::Binary;
        uint8_t type;
        int32_t rank;
        if (!I32(o.id) || !U8(type) || !I32(rank)) return false;
        if (type > 5) return Fail("unknown array type " + std::to_string(type));
        o.arrayType = static_cast<BinaryArrayType>(type);
        // These four kinds have one dimension by definition, so any other rank is an error for
        // them.
        bool single = o.arrayType == BinaryArrayType::Single || o.arrayType == BinaryArrayType::SingleOffset ||
                      o.arrayType == BinaryArrayType::Jagged || o.arrayType == BinaryArrayType::JaggedOffset;
        if (rank < 1 || rank > 32 || (single && rank != 1))
            return Fail("array rank " + std::to_string(rank) + " is out of range");
        bool offsets = o.arrayType == BinaryArrayType::SingleOffset || o.arrayType == BinaryArrayType::JaggedOffset ||
                       o.arrayType == BinaryArrayType::RectangularOffset;
        o.rank = static_cast<uint32_t>(rank);
        o.firstDim = static_cast<uint32_t>(g_.dims.size());
        uint64_t total = 1;
        for (int32_t i = 0; i < rank; ++i) {
            int32_t length;
            if (!I32(length)) return false;
            if (length < 0) return Fail("negative array length " + std::to_string(length));
            // Checking after each factor keeps the product within 64 bits, since a total below
            // 2^32 is multiplied by a length below 2^31. A zero length makes the total 0 and the
            // array gets no slots.
            total *= static_cast<uint64_t>(length);
            if (total > UINT32_MAX) return Fail("array too large");
            g_.dims.push_back(length);
        }
        // Lower bounds go into dims right after the lengths: rank 2 with offsets stores length,
        // length, bound, bound. They may be negative and do not affect the number of slots.
        if (offsets) {
            for (int32_t i = 0; i < rank; ++i) {
                int32_t bound;
                if (!I32(bound)) return false;
                g_.dims.push_back(bound);
            }
        }
        if (!TypeByte(o.element.type)) return false;
        // The index NewObject will hand out below. This holds because TypeInfo adds no objects in
        // between.
        uint32_t objectIndex = static_cast<uint32_t>(g_.objects.size());
        if (!TypeInfo(o.element, FixKind::ElementLibrary, objectIndex)) return false;
        size_t each = o.element.type == BinaryType::Primitive ? MinPrimitiveSize(o.element.primitive) : 1;
        if (total * each > Remaining()) return Fail("array of " + std::to_string(total) + " elements exceeds the bytes left");
        if (!Spend(total)) return false;
        index = NewObject(o, static_cast<uint32_t>(total));
        return Register(o.id, index);
    }

    // Only the kind and primitive of a slot's type matter while reading.
    std::pair<BinaryType, PrimitiveType> SlotType(const Object& o, uint32_t slot) const {
        if (o.kind == ObjectKind::Class) {
            const ClassInfo& c = g_.classes[o.classIndex];
            // Without type information each slot is read as a full record, which says itself what
            // it holds.
            if (!c.hasTypes) return {BinaryType::Object, PrimitiveType::Null};
            const TypeRef& t = g_.members[c.firstMember + slot].type;
            return {t.type, t.primitive};
        }
        return {o.element.type, o.element.primitive};
    }

    // Reads the value of the next slot of the innermost open object.
    bool FillSlot() {
        Frame& f = stack_.back();
        const uint32_t object = f.object;
        const uint32_t slot = f.next;
        const Object& o = g_.objects[object];
        const uint32_t valueIndex = o.first + slot;
        const uint32_t count = o.count;
        const auto [type, primitive] = SlotType(o, slot);

        // A slot of primitive type holds the bare value with no record byte before it, so this
        // must be settled before rec is read.
        if (type == BinaryType::Primitive) {
            if (!Primitive(primitive, g_.values[valueIndex])) return false;
            ++f.next;
            return true;
        }
        uint8_t rec;
        if (!U8(rec)) return false;
        const bool stringSlot = type == BinaryType::String;
        switch (rec) {
            // A library may be defined just ahead of the value that uses it. The slot is not
            // advanced, so the next round of Run reads the same slot again.
            case kBinaryLibrary: return ReadLibrary();
            // The slot stays as the resize in NewObject left it.
            case kObjectNull: ++f.next; return true;
            case kObjectNullMultiple256:
            case kObjectNullMultiple: {
                int32_t n;
                if (rec == kObjectNullMultiple256) {
                    uint8_t b;
                    if (!U8(b)) return false;
                    n = b;
                } else if (!I32(n)) {
                    return false;
                }
                // With 10 slots and slot 3 next, runs of 1 to 7 are accepted. A longer one would
                // push next past the object's end.
                if (n < 1 || static_cast<uint32_t>(n) > count - slot)
                    return Fail("run of " + std::to_string(n) + " nulls does not fit the " + std::to_string(count - slot) +
                                " slots left");
                f.next += static_cast<uint32_t>(n);
                return true;
            }
            case kMemberReference: {
                int32_t id;
                if (!I32(id)) return false;
                // The target may come later in the stream, so only the kind is set here and
                // Resolve fills in ref.
                g_.values[valueIndex].kind = Value::Kind::Ref;
                pendingRefs_.push_back({valueIndex, id});
                ++f.next;
                return true;
            }
            case kMemberPrimitiveTyped: {
                if (stringSlot) return Fail("a primitive where a string belongs");
                PrimitiveType t;
                if (!PrimitiveTypeByte(t)) return false;
                if (!Primitive(t, g_.values[valueIndex])) return false;
                ++f.next;
                return true;
            }
            default: break;
        }
        if (!IsObjectRecord(rec)) return Fail("unexpected record type " + std::to_string(rec) + " inside an object");
        if (stringSlot && rec != kBinaryObjectString) return Fail("an object where a string belongs");
        // ReadObjectRecord may push onto stack_ and move its storage, after which f would dangle.
        ++f.next;  // before the new object's frame goes on the stack
        uint32_t index;
        if (!ReadObjectRecord(rec, index)) return false;
        // Looked up again by index, because the new object's slots may have made g_.values move.
        // The new object may still be unfilled, but its index is final.
        g_.values[valueIndex] = Value::Ref(index);
        return true;
    }

    bool Resolve(int32_t rootId) {
        // Runs after the whole stream is read, so a library or object may be used before its
        // definition. An id still missing now is an error.
        for (const PendingLibrary& fix : pendingLibraries_) {
            uint32_t lib = libraryIds_.Find(fix.library);
            if (lib == kNone) return Fail("library id " + std::to_string(fix.library) + " is never defined");
            std::string_view name = libraries_[lib];
            switch (fix.kind) {
                case FixKind::ClassLibrary: g_.classes[fix.index].library = name; break;
                case FixKind::MemberLibrary: g_.members[fix.index].type.library = name; break;
                case FixKind::ElementLibrary: g_.objects[fix.index].element.library = name; break;
            }
        }
        for (const PendingRef& r : pendingRefs_) {
            uint32_t target = ids_.Find(r.id);
            if (target == kNone) return Fail("reference to object " + std::to_string(r.id) + ", which the stream never defines");
            g_.values[r.value].ref = target;
        }
        g_.root = ids_.Find(rootId);
        // A stream without objects ends here too, as its root id finds nothing.
        if (g_.root == kNone) return Fail("the root object " + std::to_string(rootId) + " is never defined");
        return true;
    }

    Graph& g_;
    const uint8_t* base_ = nullptr;
    const uint8_t* p_ = nullptr;
    const uint8_t* end_ = nullptr;
    // Value slots that may still be created, over all objects together.
    uint64_t budget_ = 0;
    IdMap& ids_;
    IdMap& libraryIds_;
    std::vector<std::string_view>& libraries_;
    std::vector<Frame>& stack_;
    std::vector<PendingRef>& pendingRefs_;
    std::vector<PendingLibrary>& pendingLibraries_;
};

namespace {

bool Parse(Graph& g, std::span<const uint8_t> bytes, std::string& error) {
    // One scratch per thread, so parallel reads share nothing and need no lock.
    thread_local ParseScratch scratch;
    // Cleared at the start, so leftovers of a failed read go too. Until then its views may outlive
    // the bytes they point into, but nothing reads them.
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
    g.source_.assign(bytes.begin(), bytes.end());
    std::string error;
    // Parses the graph's own copy and not `bytes`, so the text views point into memory that the
    // graph holds and the caller may drop the input.
    if (!Parse(g, g.source_, error)) return Error{std::move(error)};
    return g;
}

Status ReadInto(Graph& graph, std::span<const uint8_t> bytes) {
    // The old content goes before parsing starts, so after an error the graph holds neither the
    // previous data nor a complete new one.
    graph.Clear();
    std::string error;
    if (!Parse(graph, bytes, error)) return Error{std::move(error)};
    return Ok();
}

Result<Graph> Read(std::string_view bytes) {
    // Only the pointer type changes here; the call goes to the span overload, so this input is
    // copied as well.
    return Read(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

}  // namespace eng::nrbf
