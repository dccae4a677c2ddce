/*
 * Fills the slots of open objects and later links what was read. Each FillSlot call works on the
 * top frame of stack_: it stores a value, skips nulls, reads a library record or starts a nested
 * object through ReadObjectRecord. References are only noted in pendingRefs_, because their target
 * may come later in the stream. Resolve therefore has to run after the last record, when ids_ and
 * libraryIds_ are complete.
 */
#include "platform/nrbf/Parser.h"

#include <string>

namespace eng::nrbf {

// Only the kind and primitive of a slot's type matter while reading.
std::pair<BinaryType, PrimitiveType> Parser::SlotType(const Object& o, uint32_t slot) const {
    if (o.kind == ObjectKind::Class) {
        const ClassInfo& c = g_.classes[o.classIndex];
        // Without declared types a slot is read as Object, so its value must start with a record
        // type byte.
        if (!c.hasTypes) return {BinaryType::Object, PrimitiveType::Null};
        const TypeRef& t = g_.members[c.firstMember + slot].type;
        return {t.type, t.primitive};
    }
    return {o.element.type, o.element.primitive};
}

// Reads the value of the next slot of the innermost open object.
bool Parser::FillSlot() {
    Frame& f = stack_.back();
    // Copied out because reading a nested object can grow stack_, objects and values, after which
    // f and o may dangle. The frame must still have a slot left.
    const uint32_t object = f.object;
    const uint32_t slot = f.next;
    const Object& o = g_.objects[object];
    const uint32_t valueIndex = o.first + slot;
    const uint32_t count = o.count;
    const auto [type, primitive] = SlotType(o, slot);

    // A slot declared primitive holds the bare value, with no record type byte before it.
    if (type == BinaryType::Primitive) {
        if (!Primitive(primitive, g_.values[valueIndex])) return false;
        ++f.next;
        return true;
    }
    uint8_t rec;
    if (!U8(rec)) return false;
    const bool stringSlot = type == BinaryType::String;
    switch (rec) {
        // A library record fills no slot: f.next stays, and the next call tries the same slot
        // again.
        case kBinaryLibrary: return ReadLibrary();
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
            // With 10 slots and slot at 7, a run of 3 ends the object and 4 is refused. Testing n
            // < 1 first keeps negative values away from the cast.
            if (n < 1 || static_cast<uint32_t>(n) > count - slot)
                return Fail("run of " + std::to_string(n) + " nulls does not fit the " + std::to_string(count - slot) +
                            " slots left");
            f.next += static_cast<uint32_t>(n);
            return true;
        }
        case kMemberReference: {
            int32_t id;
            if (!I32(id)) return false;
            // Until Resolve sets the index, ref is still kNone.
            g_.values[valueIndex].kind = Value::Kind::Ref;
            pendingRefs_.push_back({valueIndex, id});
            ++f.next;
            return true;
        }
        // Here the value brings its own type byte, as the slot's declared type doesn't give a
        // primitive type.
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
    ++f.next;  // before the new object's frame goes on the stack
    uint32_t index;
    if (!ReadObjectRecord(rec, index)) return false;
    // Indexed afresh, since the nested read may have moved g_.values. The new object's own slots
    // may still be unfilled.
    g_.values[valueIndex] = Value::Ref(index);
    return true;
}

// Replaces stream ids by graph indexes and library names. The first id without a definition fails
// the parse, leaving earlier fixes applied. Classes from system records queue no fix, so their
// library stays empty.
bool Parser::Resolve(int32_t rootId) {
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
    if (g_.root == kNone) return Fail("the root object " + std::to_string(rootId) + " is never defined");
    return true;
}

}  // namespace eng::nrbf
