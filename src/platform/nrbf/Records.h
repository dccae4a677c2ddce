/*
 * Fixes the byte that opens a record in the stream. The values belong to the format, not to this
 * program, so changing one yields output that other readers of the format cannot parse.
 */
#pragma once
// Record type bytes of an MS-NRBF stream.
#include <cstdint>

namespace eng::nrbf {

enum RecordType : uint8_t {
    kHeader = 0,
    kClassWithId = 1,
    kSystemClassWithMembers = 2,
    kClassWithMembers = 3,
    kSystemClassWithMembersAndTypes = 4,
    kClassWithMembersAndTypes = 5,
    kBinaryObjectString = 6,
    kBinaryArray = 7,
    kMemberPrimitiveTyped = 8,
    kMemberReference = 9,
    kObjectNull = 10,
    kMessageEnd = 11,
    kBinaryLibrary = 12,
    kObjectNullMultiple256 = 13,
    kObjectNullMultiple = 14,
    kArraySinglePrimitive = 15,
    kArraySingleObject = 16,
    kArraySingleString = 17,
};

}  // namespace eng::nrbf
