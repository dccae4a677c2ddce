// Damaged and hostile streams: each must give an error naming the problem, never a crash, a
// hang or a huge allocation.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "StreamBuilder.h"
#include "platform/nrbf/Reader.h"

using namespace eng::nrbf;
using nrbftest::Stream;

namespace {

// The name only labels a failure; the error text is searched for anywhere in the message, so it
// need not be the whole of it.
struct Case {
    const char* name;
    Stream stream;
    const char* error;  // part of the expected message
};

// The 26 bytes that begin many of the streams: a 17-byte header naming object 1 as the root and a
// 9-byte library record with id 2. A case that needs another root or library builds its own
// header.
Stream Head() {
    Stream s;
    s.header().library(2, "Lib");
    return s;
}

// A root class "R" with one member "m" of type Object; the caller writes the member's value.
Stream RootWithObjectMember() {
    Stream s = Head();
    // Record 5 carries its member types: one member, type byte 2 for Object, then library id 2.
    // The stream stops where the member's value is due, so whatever the caller appends is read as
    // being inside the object.
    s.u8(5).i32(1).str("R").i32(1).str("m").u8(2).i32(2);
    return s;
}

// The builder calls return a reference to a temporary, so each stream is copied into its Case
// before the statement ends.
std::vector<Case> Cases() {
    std::vector<Case> c;
    c.push_back({"empty input", Stream{}, "ends early"});
    c.push_back({"other format", Stream{}.u8s({'P', 'K', 3, 4, 0, 0}), "not a binary formatter stream"});
    // The last two numbers are the major and minor version, which give the 2.0 of the message.
    c.push_back({"stream version", Stream{}.u8(0).i32(1).i32(-1).i32(2).i32(0), "unsupported stream version 2.0"});
    // Record types are reported in decimal: 0x30 is 48 and, further down, 0x63 is 99.
    c.push_back({"unknown record type", Head().u8(0x30), "unexpected record type 48 outside an object"});
    c.push_back({"method call record", Head().u8(21), "unexpected record type 21"});
    c.push_back({"no message end", Head().primClass(1, "R", {"a"}, 8, 2).i32(5), "ends early"});
    c.push_back({"null outside an object", Head().u8(13).u8(4), "outside an object"});
    c.push_back({"message end inside an object", RootWithObjectMember().end(), "unexpected record type 11 inside an object"});
    c.push_back(
        {"unknown record inside an object", RootWithObjectMember().u8(0x63), "unexpected record type 99 inside an object"});
    c.push_back({"negative member count", Head().u8(5).i32(1).str("R").i32(-1), "negative member count -1"});
    // A count of 2147483647 with two bytes behind it must be refused from the count alone;
    // reserving room for it first would be the huge allocation.
    c.push_back(
        {"oversized member count", Head().u8(5).i32(1).str("R").i32(0x7fffffff).str("a"), "member count 2147483647 exceeds"});
    c.push_back({"negative array length", Head().u8(16).i32(1).i32(-5), "negative array length -5"});
    c.push_back({"oversized object array", Head().u8(16).i32(1).i32(100000).null(), "array length 100000 exceeds"});
    // Type 9 is Int64, so 1000 elements would need 8000 bytes, and only 8 follow.
    c.push_back({"oversized primitive array", Head().u8(15).i32(1).i32(1000).u8(9).i32(0).i32(0), "array length 1000 exceeds"});
    c.push_back({"binary array rank 0", Head().u8(7).i32(1).u8(0).i32(0), "array rank 0"});
    c.push_back({"binary array rank 40", Head().u8(7).i32(1).u8(2).i32(40), "array rank 40"});
    c.push_back({"single array of rank 2", Head().u8(7).i32(1).u8(0).i32(2), "array rank 2"});
    // 65536 * 65536 * 2 is 2^33, which wraps to 0 in 32 bits, so a product taken that narrow would
    // pass the array off as empty.
    c.push_back({"binary array too large", Head().u8(7).i32(1).u8(2).i32(3).i32(65536).i32(65536).i32(2), "array too large"});
    c.push_back({"binary array negative length", Head().u8(7).i32(1).u8(2).i32(2).i32(4).i32(-1), "negative array length -1"});
    c.push_back({"binary array type", Head().u8(7).i32(1).u8(9).i32(1), "unknown array type 9"});
    // The three prefix bytes hold 7 bits each: 127 + 127 * 128 + 3 * 16384 = 65535, yet a single
    // character follows.
    c.push_back({"string past the end", Head().u8(6).i32(1).u8s({0xFF, 0xFF, 0x03}).u8('a'), "runs past the end"});
    // Five full groups make 35 bits, more than a 32-bit length can hold.
    c.push_back(
        {"string length overflow", Head().u8(6).i32(1).u8s({0xFF, 0xFF, 0xFF, 0xFF, 0x7F}), "string length out of range"});
    c.push_back({"duplicate object id", Head().primClass(1, "R", {"a"}, 8, 2).i32(0).primClass(1, "S", {"b"}, 8, 2).i32(0).end(),
                 "object id 1 is defined twice"});
    // A reference may come before its object, so this one can be judged only once the stream has
    // ended.
    c.push_back({"reference that never comes", RootWithObjectMember().ref(77).end(),
                 "reference to object 77, which the stream never defines"});
    // Record 1 holds a new object id and then the id of the object whose class it borrows. Nothing
    // has id 55, and in the next case id 3 is a string, which has no class to lend.
    c.push_back({"class reuse of nothing", Head().u8(1).i32(1).i32(55), "reuses the class of 55"});
    c.push_back({"class reuse of a string", Head().string(3, "s").u8(1).i32(1).i32(3), "reuses the class of 3"});
    c.push_back(
        {"undefined library", Stream{}.header().primClass(1, "R", {"a"}, 8, 9).i32(0).end(), "library id 9 is never defined"});
    c.push_back({"duplicate library", Head().library(2, "Again"), "library id 2 is defined twice"});
    // Head already defines library 2, so this stream starts from a bare header.
    c.push_back({"nameless library", Stream{}.header().library(2, ""), "library 2 has no name"});
    c.push_back({"root never defined", Stream{}.header(7).library(2, "Lib").primClass(1, "R", {"a"}, 8, 2).i32(0).end(),
                 "the root object 7 is never defined"});
    c.push_back({"null run too long", RootWithObjectMember().u8(13).u8(2), "run of 2 nulls does not fit the 1 slots left"});
    c.push_back({"empty null run", RootWithObjectMember().u8(14).i32(0), "run of 0 nulls"});
    c.push_back({"negative null run", RootWithObjectMember().u8(14).i32(-3), "run of -3 nulls"});
    c.push_back({"primitive type 4", Head().primClass(1, "R", {"a"}, 4, 2), "primitive type 4 is not allowed here"});
    c.push_back({"primitive type Null", Head().primClass(1, "R", {"a"}, 17, 2), "primitive type 17 is not allowed here"});
    c.push_back({"primitive type String", RootWithObjectMember().u8(8).u8(18), "primitive type 18 is not allowed here"});
    c.push_back({"binary type 9", Head().u8(5).i32(1).str("R").i32(1).str("a").u8(9), "unknown binary type 9"});
    c.push_back({"bad UTF-8 char", Head().primClass(1, "R", {"a"}, 3, 2).u8(0xFF), "bad UTF-8 lead byte"});
    // 0xE2 announces a three-byte character, but 0x41 lacks the leading bits 10 of a continuation
    // byte.
    c.push_back(
        {"broken UTF-8 char", Head().primClass(1, "R", {"a"}, 3, 2).u8s({0xE2, 0x41, 0x41}), "bad UTF-8 continuation byte"});
    c.push_back({"class where a string belongs", Head().u8(17).i32(1).i32(1).primClass(3, "R", {"a"}, 8, 2).i32(0).end(),
                 "an object where a string belongs"});
    c.push_back({"primitive where a string belongs", Head().u8(17).i32(1).i32(1).u8(8).u8(8).i32(0).end(),
                 "a primitive where a string belongs"});
    {
        // Arrays nested in arrays, each claiming as many slots as bytes are left: together far
        // more than the input could ever fill.
        Stream s = Head();
        // Each claim alone is below the bytes left: the first asks for 2000 slots with 3791 bytes
        // behind it. Together the 200 arrays ask for 220900 slots against 3800 bytes, so only a
        // limit on the running total stops them.
        for (int i = 0; i < 200; ++i) s.u8(16).i32(i + 10).i32(2000 - 9 * i);
        for (int i = 0; i < 2000; ++i) s.null();
        c.push_back({"nested oversized arrays", s, "more values than the data can hold"});
    }
    return c;
}

}  // namespace

TEST(NrbfHostile, EachCraftedStreamGivesItsError) {
    for (const Case& c : Cases()) {
        eng::Result<Graph> g = Read(c.stream.bytes);
        ASSERT_FALSE(g.ok()) << c.name;
        EXPECT_NE(g.error().find(c.error), std::string::npos) << c.name << ": got \"" << g.error() << "\"";
        // A search with rfind from position 0 can match only at the start, so this tests for a
        // prefix.
        EXPECT_EQ(g.error().rfind("offset ", 0), 0u) << c.name << ": the message names the offset";
    }
}

TEST(NrbfHostile, SelfAndCyclicReferencesAreKeptAsAGraph) {
    // R.m -> R (itself); R.n -> S, S.back -> R
    Stream s = Head();
    // Object 3 is referenced here before its record comes. Stream ids turn into indexes into the
    // graph's object list, so the checks below compare with g->root and not with 1.
    s.u8(5).i32(1).str("R").i32(2).str("m").str("n").u8s({2, 2}).i32(2).ref(1).ref(3);
    s.u8(5).i32(3).str("S").i32(1).str("back").u8(2).i32(2).ref(1).end();
    eng::Result<Graph> g = Read(s.bytes);
    ASSERT_TRUE(g.ok()) << g.error();
    auto v = g->ValuesOf(g->root);
    EXPECT_EQ(v[0].ref, g->root);
    EXPECT_EQ(g->ValuesOf(v[1].ref)[0].ref, g->root);
}

TEST(NrbfHostile, TruncatedNestingFailsCleanly) {
    Stream s = Head();
    s.u8(5).i32(1).str("N").i32(1).str("next").u8(4).str("N").i32(2).i32(2);
    // Each record borrows the root's class, and ids run from 3 because 2 is the library's. Every
    // object is the value of the one before it, so a reader that recursed would go 10,000 calls
    // deep.
    for (int i = 2; i <= 10000; ++i) s.u8(1).i32(i + 1).i32(1);
    eng::Result<Graph> g = Read(s.bytes);  // ends in the middle of the 10,000th level
    ASSERT_FALSE(g.ok());
    // The fault is found at the very end, where the data stops.
    EXPECT_EQ(g.error().rfind("offset " + std::to_string(s.bytes.size()) + ":", 0), 0u) << g.error();
}

TEST(NrbfHostile, RandomBytesAfterAHeaderNeverCrash) {
    // A fixed seed makes a failing round repeatable.
    std::mt19937 rng(1234);
    std::uniform_int_distribution<int> byte(0, 255), len(0, 64), small(0, 20);
    int accepted = 0;
    for (int round = 0; round < 20000; ++round) {
        Stream s = Head();
        int n = len(rng);
        // Even rounds draw from the whole byte range; odd rounds stay within 0 to 20, where low
        // record and type codes lie, so more of the noise forms real records.
        for (int i = 0; i < n; ++i) s.u8(static_cast<uint8_t>(round % 2 ? small(rng) : byte(rng)));
        eng::Result<Graph> g = Read(s.bytes);
        if (g.ok()) {
            ++accepted;
            EXPECT_LT(g->root, g->objects.size());
        } else {
            EXPECT_FALSE(g.error().empty());
        }
    }
    // Fails only if not one round was refused, which would mean that damage goes unnoticed.
    EXPECT_LT(accepted, 20000);
}
