/*
 * Turns one object record into an entry of the graph. ReadObjectRecord picks the branch by record
 * type; ReadClass and ReadBinaryArray handle the longer headers. Each path reads its header,
 * checks the declared size against the bytes left, charges the slots to the shared budget, and
 * only then calls NewObject and Register. Primitive arrays get their elements here, while the
 * slots of classes and other arrays are left for FillSlot, which in turn calls back into
 * ReadObjectRecord for nested objects. Library ids go to pendingLibraries_ for Resolve.
 */
#include "platform/nrbf/Parser.h"

#include <string>

namespace eng::nrbf {

// The four class records share one layout: object id, name, member count, member names, then type
// bytes and their extra information if typed, then a library id if not a system class. The two
// flags switch the optional parts, so the order of the reads below is the format itself.
bool Parser::ReadClass(uint8_t rec, uint32_t& index) {
    bool system = rec == kSystemClassWithMembers || rec == kSystemClassWithMembersAndTypes;
    bool typed = rec == kSystemClassWithMembersAndTypes || rec == kClassWithMembersAndTypes;
    int32_t id, count;
    ClassInfo c;
    if (!I32(id) || !String(c.name) || !I32(count)) return false;
    // A member name takes at least its one length byte, so a count above the bytes left can't be
    // honest. Checking first keeps the resize below bounded by the input.
    if (!Count(count, 1, "member count")) return false;
    c.hasTypes = typed;
    c.firstMember = static_cast<uint32_t>(g_.members.size());
    c.memberCount = static_cast<uint32_t>(count);
    g_.members.resize(g_.members.size() + c.memberCount);
    for (uint32_t i = 0; i < c.memberCount; ++i) {
        if (!String(g_.members[c.firstMember + i].name)) return false;
    }
    if (typed) {
        // One bounds check covers all the type bytes, which lets the loop index p_ directly.
        if (!Need(c.memberCount)) return false;
        for (uint32_t i = 0; i < c.memberCount; ++i) {
            const uint8_t b = p_[i];
            if (b > 7) {
                // Moves the cursor to the bad byte so that Fail reports its offset: with the third
                // byte unknown, i is 2 and the message points two bytes past the first.
                p_ += i;
                return Fail("unknown binary type " + std::to_string(b));
            }
            g_.members[c.firstMember + i].type.type = static_cast<BinaryType>(b);
        }
        p_ += c.memberCount;
        // The extra information starts only after the last type byte, so it needs a second pass.
        // Library fixes are queued by member index, which stays valid when g_.members grows.
        for (uint32_t i = 0; i < c.memberCount; ++i) {
            if (!TypeInfo(g_.members[c.firstMember + i].type, FixKind::MemberLibrary, c.firstMember + i)) return false;
        }
    }
    uint32_t classIndex = static_cast<uint32_t>(g_.classes.size());
    if (!system) {
        int32_t lib;
        if (!I32(lib)) return false;
        // The library's name is looked up in Resolve. classIndex is the position the push_back
        // below will fill, so no other class may be added in between.
        pendingLibraries_.push_back({FixKind::ClassLibrary, classIndex, lib});
    }
    g_.classes.push_back(c);
    if (!Spend(c.memberCount)) return false;
    Object o;
    o.kind = ObjectKind::Class;
    o.id = id;
    o.valueType = id < 0;
    o.classIndex = classIndex;
    index = NewObject(o, c.memberCount);
    // Registered before any member is filled, so a member may already name this id as the class
    // source of a kClassWithId record, as in a linked list of nodes.
    return Register(id, index);
}

bool Parser::ReadObjectRecord(uint8_t rec, uint32_t& index) {
    switch (rec) {
        case kClassWithId: {
            int32_t id, metadata;
            if (!I32(id) || !I32(metadata)) return false;
            // The metadata id names an earlier object, not a class: the new object shares that
            // object's classIndex, and no members are read or added again.
            uint32_t source = ids_.Find(metadata);
            if (source == kNone || g_.objects[source].kind != ObjectKind::Class)
                return Fail("object " + std::to_string(id) + " reuses the class of " + std::to_string(metadata) +
                            ", which is no class read so far");
            uint32_t classIndex = g_.objects[source].classIndex;
            uint32_t count = g_.classes[classIndex].memberCount;
            if (count > Remaining()) return Fail("class of " + std::to_string(count) + " members exceeds the bytes left");
            // The check above looks at one object alone; the budget also bounds the sum, so many
            // small records can't each claim a large class.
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
            // Count must come first: it refuses a negative length before the cast to unsigned. Ten
            // Int32 elements need 40 bytes left, though they spend just 10 slots.
            if (!Count(length, MinPrimitiveSize(o.element.primitive), "array length") || !Spend(static_cast<uint32_t>(length)))
                return false;
            o.firstDim = static_cast<uint32_t>(g_.dims.size());
            g_.dims.push_back(length);
            index = NewObject(o, static_cast<uint32_t>(length));
            // NewObject took o by value, so the position of the slots has to be read from the
            // stored object; o.first is still 0.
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

bool Parser::ReadBinaryArray(uint32_t& index) {
    Object o;
    o.kind = ObjectKind::Array;
    o.shape = ArrayShape::Binary;
    uint8_t type;
    int32_t rank;
    if (!I32(o.id) || !U8(type) || !I32(rank)) return false;
    if (type > 5) return Fail("unknown array type " + std::to_string(type));
    o.arrayType = static_cast<BinaryArrayType>(type);
    bool single = o.arrayType == BinaryArrayType::Single || o.arrayType == BinaryArrayType::SingleOffset ||
                  o.arrayType == BinaryArrayType::Jagged || o.arrayType == BinaryArrayType::JaggedOffset;
    // Jagged arrays count as single here: they have one dimension, whose elements are arrays
    // themselves.
    if (rank < 1 || rank > 32 || (single && rank != 1)) return Fail("array rank " + std::to_string(rank) + " is out of range");
    bool offsets = o.arrayType == BinaryArrayType::SingleOffset || o.arrayType == BinaryArrayType::JaggedOffset ||
                   o.arrayType == BinaryArrayType::RectangularOffset;
    o.rank = static_cast<uint32_t>(rank);
    o.firstDim = static_cast<uint32_t>(g_.dims.size());
    uint64_t total = 1;
    for (int32_t i = 0; i < rank; ++i) {
        int32_t length;
        if (!I32(length)) return false;
        if (length < 0) return Fail("negative array length " + std::to_string(length));
        total *= static_cast<uint64_t>(length);
        // Testing after each factor keeps the 64-bit product from wrapping, since a total below
        // 2^32 is multiplied by a length below 2^31. Lengths 3 and 4 give 12 slots; 65536 by 65536
        // is refused.
        if (total > UINT32_MAX) return Fail("array too large");
        g_.dims.push_back(length);
    }
    if (offsets) {
        // Lower bounds follow all the lengths: for rank 2, firstDim + 0 and + 1 are lengths, + 2
        // and + 3 bounds. They don't affect the slot count.
        for (int32_t i = 0; i < rank; ++i) {
            int32_t bound;
            if (!I32(bound)) return false;
            g_.dims.push_back(bound);
        }
    }
    if (!TypeByte(o.element.type)) return false;
    // The index this array is about to get, needed early because TypeInfo may queue a library fix
    // for it. No object may be added before NewObject below.
    uint32_t objectIndex = static_cast<uint32_t>(g_.objects.size());
    if (!TypeInfo(o.element, FixKind::ElementLibrary, objectIndex)) return false;
    size_t each = o.element.type == BinaryType::Primitive ? MinPrimitiveSize(o.element.primitive) : 1;
    if (total * each > Remaining()) return Fail("array of " + std::to_string(total) + " elements exceeds the bytes left");
    if (!Spend(total)) return false;
    index = NewObject(o, static_cast<uint32_t>(total));
    return Register(o.id, index);
}

}  // namespace eng::nrbf
