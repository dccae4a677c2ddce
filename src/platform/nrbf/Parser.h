#pragma once
// The stream parser behind Read: its working memory, its cursor over the bytes and the record
// readers, which live in Reader.cpp (the stream and its type information), ParserRecords.cpp
// (classes, objects and arrays) and ParserSlots.cpp (the values of the slots and the references).
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/nrbf/Graph.h"
#include "platform/nrbf/Records.h"

namespace eng::nrbf {

// Object and library ids to indexes. Open addressing: hostile streams may hold many ids.
class IdMap {
public:
    // False if the id is there already.
    bool Insert(int32_t key, uint32_t value) {
        if ((size_ + 1) * 2 > slots_.size()) Grow();
        size_t i = Slot(key);
        if (slots_[i].used) return false;
        slots_[i] = {key, value, true};
        ++size_;
        return true;
    }
    // Empties the map but keeps its memory for the next stream.
    void Clear() {
        if (size_ == 0) return;
        std::fill(slots_.begin(), slots_.end(), Entry{});
        size_ = 0;
    }
    uint32_t Find(int32_t key) const {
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
    size_t Slot(int32_t key) const {
        size_t mask = slots_.size() - 1;
        size_t i = (static_cast<uint32_t>(key) * 2654435761u) & mask;
        while (slots_[i].used && slots_[i].key != key) i = (i + 1) & mask;
        return i;
    }
    void Grow() {
        std::vector<Entry> old = std::move(slots_);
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

inline size_t MinPrimitiveSize(PrimitiveType t) {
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

inline bool IsValuePrimitive(uint8_t t) { return t >= 1 && t <= 16 && t != 4; }

// Working memory of a parse, kept per thread between reads so that reading a small stream does
// not pay for a dozen allocations.
struct ParseScratch {
    struct Frame {
        uint32_t object;
        uint32_t next;
    };
    struct PendingRef {
        uint32_t value;
        int32_t id;
    };
    enum class FixKind : uint8_t { ClassLibrary, MemberLibrary, ElementLibrary };
    struct PendingLibrary {
        FixKind kind;
        uint32_t index;
        int32_t library;
    };
    IdMap ids;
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
        if (stack.capacity() > 4096) std::vector<Frame>().swap(stack);
        if (pendingRefs.capacity() > 4096) std::vector<PendingRef>().swap(pendingRefs);
        if (pendingLibraries.capacity() > 4096) std::vector<PendingLibrary>().swap(pendingLibraries);
        if (libraries.capacity() > 4096) std::vector<std::string_view>().swap(libraries);
        if (ids.Capacity() > 4096) ids = IdMap();
        if (libraryIds.Capacity() > 4096) libraryIds = IdMap();
    }
};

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

    bool Run(std::span<const uint8_t> bytes);

    std::string error;

private:
    using Frame = ParseScratch::Frame;
    using PendingRef = ParseScratch::PendingRef;
    using FixKind = ParseScratch::FixKind;
    using PendingLibrary = ParseScratch::PendingLibrary;

    static bool IsObjectRecord(uint8_t r) {
        return (r >= kClassWithId && r <= kBinaryArray) || (r >= kArraySinglePrimitive && r <= kArraySingleString);
    }

    size_t Offset() const { return static_cast<size_t>(p_ - base_); }
    size_t Remaining() const { return static_cast<size_t>(end_ - p_); }

    bool Fail(std::string message) {
        if (error.empty()) error = "offset " + std::to_string(Offset()) + ": " + message;
        return false;
    }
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
        if (p_ < end_ && *p_ < 0x80 && static_cast<size_t>(*p_) < Remaining()) {  // the usual short name
            s = std::string_view(reinterpret_cast<const char*>(p_ + 1), *p_);
            p_ += 1 + *p_;
            return true;
        }
        uint32_t length = 0;
        for (int i = 0;; ++i) {
            uint8_t b;
            if (!U8(b)) return false;
            if (i == 4 && b > 0x07) return Fail("string length out of range");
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
        if (static_cast<uint64_t>(n) * minEach > Remaining())
            return Fail(std::string(what) + " " + std::to_string(n) + " exceeds the " + std::to_string(Remaining()) +
                        " bytes left");
        return true;
    }
    // Every slot is filled by at least one byte of input (runs of nulls aside), so the slots of
    // all objects together may not exceed the input's size.
    bool Spend(uint64_t slots) {
        if (slots > budget_) return Fail("more values than the data can hold");
        budget_ -= slots;
        return true;
    }

    bool PrimitiveTypeByte(PrimitiveType& t);
    // Inline: every slot of a primitive array and every primitive member reads through it.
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
                int extra = lead < 0x80 ? 0 : (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : (lead >> 3) == 0x1E ? 3 : -1;
                if (extra < 0) return Fail("bad UTF-8 lead byte in a Char");
                uint32_t cp = extra == 0 ? lead : extra == 1 ? (lead & 0x1F) : extra == 2 ? (lead & 0x0F) : (lead & 0x07);
                for (int i = 0; i < extra; ++i) {
                    uint8_t c;
                    if (!U8(c)) return false;
                    if ((c & 0xC0) != 0x80) return Fail("bad UTF-8 continuation byte in a Char");
                    cp = (cp << 6) | (c & 0x3F);
                }
                v.bits = cp;
                return true;
            }
            case PrimitiveType::Decimal: return String(v.text);
            default: return Fail(std::string("primitive type ") + ToString(t) + " has no value");
        }
    }

    bool ReadLibrary();
    // The additional type information that follows the type bytes.
    bool TypeInfo(TypeRef& t, FixKind kind, uint32_t index);
    bool TypeByte(BinaryType& t);
    bool Register(int32_t id, uint32_t index);
    // Adds an object with `count` value slots and queues it for filling.
    uint32_t NewObject(Object o, uint32_t count);
    bool ReadClass(uint8_t rec, uint32_t& index);
    bool ReadObjectRecord(uint8_t rec, uint32_t& index);
    bool ReadBinaryArray(uint32_t& index);
    // Only the kind and primitive of a slot's type matter while reading.
    std::pair<BinaryType, PrimitiveType> SlotType(const Object& o, uint32_t slot) const;
    // Reads the value of the next slot of the innermost open object.
    bool FillSlot();
    bool Resolve(int32_t rootId);

    Graph& g_;
    const uint8_t* base_ = nullptr;
    const uint8_t* p_ = nullptr;
    const uint8_t* end_ = nullptr;
    uint64_t budget_ = 0;
    IdMap& ids_;
    IdMap& libraryIds_;
    std::vector<std::string_view>& libraries_;
    std::vector<Frame>& stack_;
    std::vector<PendingRef>& pendingRefs_;
    std::vector<PendingLibrary>& pendingLibraries_;
};

}  // namespace eng::nrbf
