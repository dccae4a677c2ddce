/*
 * Reads hand-built streams into a Graph, checks the values and links found there, and writes
 * graphs back to compare bytes. The helpers wrap Read and Write so that a failure is recorded with
 * its message. Links in a Graph are indexes into its object list, not the ids used in the stream.
 * Where a stream's layout may differ from the writer's, the graph is written, read and written
 * again and the two outputs are compared, since one pass settles the layout.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "StreamBuilder.h"
#include "platform/nrbf/Reader.h"
#include "platform/nrbf/Writer.h"

using namespace eng::nrbf;
using nrbftest::Stream;

namespace {

// Uses EXPECT because the ASSERT macros need a function that returns void; after a failure the
// caller goes on with an empty graph.
Graph MustRead(const std::vector<uint8_t>& bytes) {
    eng::Result<Graph> g = Read(bytes);
    EXPECT_TRUE(g.ok()) << g.error();
    if (!g) return Graph{};
    return std::move(g).value();
}

std::vector<uint8_t> MustWrite(const Graph& g) {
    std::vector<uint8_t> out;
    eng::Status s = Write(g, out);
    EXPECT_TRUE(s.ok()) << s.error();
    return out;
}

// The bounds-checked at() throws for an index outside the object list, so a bad link fails the
// test instead of reading past the vector.
const Object& Target(const Graph& g, const Value& v) {
    EXPECT_TRUE(v.IsRef());
    return g.objects.at(v.ref);
}

}  // namespace

// The stream numbers and orders its records as the writer does: root 1, library 2, the library
// ahead of the class. Otherwise the byte comparison at the end could not hold.
TEST(NrbfReader, ReadsEveryPrimitiveTypeAndWritesItBackByteForByte) {
    Stream s;
    s.header().library(2, "Lib");
    s.u8(5).i32(1).str("P").i32(15);
    for (auto n : {"bo", "by", "ch", "de", "do", "i16", "i32", "i64", "sb", "si", "ts", "dt", "u16", "u32", "u64"}) s.str(n);
    // Fifteen type bytes of 0 say primitive, and the next line names each primitive type in the
    // same order. Code 4 is left out because it is not an allowed type.
    for (int i = 0; i < 15; ++i) s.u8(0);
    s.u8s({1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}).i32(2);
    // Each value must have the exact width of its type, hence the explicit template arguments. The
    // char goes in as three UTF-8 bytes and the decimal as a length-prefixed string.
    s.u8(1).u8(200).u8s({0xE2, 0x82, 0xAC}).str("-12.5").val(2.5).val<int16_t>(-2).i32(-100000).val<int64_t>(-5000000000000LL);
    s.val<int8_t>(-5).val(1.5f).val<int64_t>(123456789).val<uint64_t>(0x8000000000000001ULL).val<uint16_t>(65535);
    s.val<uint32_t>(4000000000u).val<uint64_t>(std::numeric_limits<uint64_t>::max()).end();

    Graph g = MustRead(s.bytes);
    ASSERT_TRUE(g.IsClass(g.root));
    EXPECT_EQ(g.ClassOf(g.root).name, "P");
    EXPECT_EQ(g.ClassOf(g.root).library, "Lib");
    auto v = g.ValuesOf(g.root);
    ASSERT_EQ(v.size(), 15u);
    EXPECT_TRUE(v[0].Is(PrimitiveType::Boolean) && v[0].AsBool());
    EXPECT_EQ(v[1].bits, 200u);
    // The bytes 0xE2 0x82 0xAC decode to 2 << 12 | 2 << 6 | 0x2C = 0x20AC.
    EXPECT_EQ(v[2].bits, 0x20ACu);  // the euro sign
    EXPECT_EQ(v[3].text, "-12.5");
    EXPECT_EQ(v[4].AsDouble(), 2.5);
    EXPECT_EQ(v[5].AsInt64(), -2);
    EXPECT_EQ(v[6].AsInt32(), -100000);
    EXPECT_EQ(v[7].AsInt64(), -5000000000000LL);
    EXPECT_EQ(v[8].AsInt64(), -5);
    EXPECT_EQ(v[9].AsSingle(), 1.5f);
    EXPECT_EQ(v[10].AsInt64(), 123456789);
    // The top bit has to survive the trip, so the value is compared as raw bits.
    EXPECT_EQ(v[11].bits, 0x8000000000000001ULL);
    EXPECT_EQ(v[12].bits, 65535u);
    EXPECT_EQ(v[13].bits, 4000000000u);
    EXPECT_EQ(v[14].bits, std::numeric_limits<uint64_t>::max());
    EXPECT_EQ(v[14].type, PrimitiveType::UInt64);

    EXPECT_EQ(MustWrite(g), s.bytes);
}

TEST(NrbfReader, UntypedClassesStringsAndBackReferences) {
    Stream s;
    s.header().library(2, "Lib");
    // This kind of record stores no member types, so each primitive value below brings its own
    // type byte.
    s.u8(3).i32(1).str("U").i32(5).str("a").str("b").str("c").str("d").str("e").i32(2);  // ClassWithMembers
    s.u8(8).u8(8).i32(7);                                                                // MemberPrimitiveTyped Int32
    s.string(3, "hi").ref(3).null();
    // This record has neither member types nor a library id, which is why the class read back has
    // an empty library.
    s.u8(2).i32(4).str("System.Thing").i32(1).str("x");  // SystemClassWithMembers
    s.u8(8).u8(1).u8(1);
    s.end();

    Graph g = MustRead(s.bytes);
    const ClassInfo& c = g.ClassOf(g.root);
    EXPECT_FALSE(c.hasTypes);
    auto v = g.ValuesOf(g.root);
    EXPECT_TRUE(v[0].Is(PrimitiveType::Int32));
    EXPECT_EQ(v[0].AsInt32(), 7);
    EXPECT_EQ(Target(g, v[1]).text, "hi");
    EXPECT_EQ(v[1].ref, v[2].ref);
    EXPECT_TRUE(v[3].IsNull());
    ASSERT_TRUE(g.IsClass(v[4].ref));
    EXPECT_EQ(g.ClassOf(v[4].ref).name, "System.Thing");
    EXPECT_TRUE(g.ClassOf(v[4].ref).library.empty());
    ASSERT_NE(g.FindMember(v[4].ref, "x"), nullptr);
    EXPECT_TRUE(g.FindMember(v[4].ref, "x")->AsBool());

    // Written again in the formatter's order, the graph reads back the same and is stable.
    std::vector<uint8_t> once = MustWrite(g);
    Graph again = MustRead(once);
    EXPECT_EQ(MustWrite(again), once);
    EXPECT_EQ(Target(again, again.ValuesOf(again.root)[1]).text, "hi");
}

TEST(NrbfReader, ArraysNullRunsClassReuseAndForwardReferences) {
    Stream s;
    s.header().library(2, "Lib");
    s.u8(5).i32(1).str("Holder").i32(6).str("objs").str("strs").str("ints").str("grid").str("later").str("again");
    // Types in member order: object, string array, primitive array, then three objects. The single
    // 8 after them is the element type, Int32, of the primitive array, the one entry here that
    // needs extra data.
    s.u8s({2, 6, 7, 2, 2, 2}).u8(8).i32(2);
    // objs: object[6] = { 0.5, null, null, null, <root>, null }
    s.u8(16).i32(3).i32(6).u8(8).u8(6).val(0.5).u8(13).u8(3).ref(1).null();
    // strs: string[3] = { "a", "a", null }
    s.u8(17).i32(4).i32(3).string(5, "a").ref(5).u8(14).i32(1);
    // ints: int[3]
    s.u8(15).i32(6).i32(3).u8(8).i32(1).i32(2).i32(3);
    // grid: short[2,3]
    s.u8(7).i32(7).u8(2).i32(2).i32(2).i32(3).u8(0).u8(7);
    // Values run row by row from 0 to 50, so flat index 5, checked below, is row 1, column 2.
    for (int16_t i = 0; i < 6; ++i) s.val<int16_t>(static_cast<int16_t>(i * 10));
    s.ref(8).ref(9);
    // Defined after their first use; the second reuses the first one's class.
    s.primClass(8, "Leaf", {"n"}, 8, 2).i32(42);
    // Object 9 borrows the class of object 8 and brings only its own value, 43.
    s.u8(1).i32(9).i32(8).i32(43);
    s.end();

    Graph g = MustRead(s.bytes);
    auto v = g.ValuesOf(g.root);
    const Object& objs = Target(g, v[0]);
    ASSERT_EQ(objs.count, 6u);
    auto ov = g.ValuesOf(v[0].ref);
    EXPECT_EQ(ov[0].AsDouble(), 0.5);
    EXPECT_TRUE(ov[1].IsNull() && ov[2].IsNull() && ov[3].IsNull() && ov[5].IsNull());
    EXPECT_EQ(ov[4].ref, g.root);  // a cycle back to the root

    auto sv = g.ValuesOf(v[1].ref);
    EXPECT_EQ(Target(g, sv[0]).text, "a");
    EXPECT_EQ(sv[0].ref, sv[1].ref);
    EXPECT_TRUE(sv[2].IsNull());

    auto iv = g.ValuesOf(v[2].ref);
    ASSERT_EQ(iv.size(), 3u);
    EXPECT_EQ(iv[2].AsInt32(), 3);

    const Object& grid = Target(g, v[3]);
    EXPECT_EQ(grid.arrayType, BinaryArrayType::Rectangular);
    EXPECT_EQ(grid.rank, 2u);
    // The lengths of an array sit in the graph's shared dims list from firstDim on, here 2 and
    // then 3.
    EXPECT_EQ(g.dims[grid.firstDim + 1], 3);
    EXPECT_EQ(g.ValuesOf(v[3].ref)[5].AsInt64(), 50);

    ASSERT_TRUE(g.IsClass(v[4].ref) && g.IsClass(v[5].ref));
    // One class entry serves both objects, although only object 8 spelled the class out.
    EXPECT_EQ(g.objects[v[4].ref].classIndex, g.objects[v[5].ref].classIndex);
    EXPECT_EQ(g.FindMember(v[4].ref, "n")->AsInt32(), 42);
    EXPECT_EQ(g.FindMember(v[5].ref, "n")->AsInt32(), 43);

    std::vector<uint8_t> once = MustWrite(g);
    Graph again = MustRead(once);
    EXPECT_EQ(MustWrite(again), once);
    auto av = again.ValuesOf(again.root);
    EXPECT_EQ(again.ValuesOf(av[0].ref)[4].ref, again.root);
    EXPECT_EQ(again.FindMember(av[5].ref, "n")->AsInt32(), 43);
}

TEST(NrbfReader, LengthPrefixesOfLongStrings) {
    // The lengths lie on both sides of 128 and 16384, where the prefix grows by a byte. For 127
    // the stream is 17 + 9 + 5 + 1 + 127 + 1 = 160 bytes, and for 128 it is 162.
    for (size_t length : {0u, 127u, 128u, 200u, 16383u, 16384u, 20000u}) {
        std::string text(length, 'x');
        Graph g;
        g.root = g.AddArray(ArrayShape::SingleObject, {}, 1);
        g.At(g.root, 0) = Value::Ref(g.AddString(text));
        std::vector<uint8_t> bytes = MustWrite(g);
        Graph back = MustRead(bytes);
        EXPECT_EQ(back.objects[back.ValuesOf(back.root)[0].ref].text, text) << length;
        // header 17, array record 9, string record 5 + prefix + text, end 1
        size_t prefix = length < 128 ? 1 : length < 16384 ? 2 : 3;
        EXPECT_EQ(bytes.size(), 17 + 9 + 5 + prefix + length + 1) << length;
    }
}

TEST(NrbfReader, LibraryMayFollowTheClassThatNamesIt) {
    Stream s;
    s.header().library(2, "Lib");
    // Library 5 is named as the home of the member's type before any record defines it, so the
    // name can be filled in only later.
    s.u8(5).i32(1).str("Outer").i32(1).str("in").u8(4).str("Inner").i32(5).i32(2);
    // The library record stands between the class and the value of its member, and must not take
    // up the member's slot.
    s.library(5, "Other").primClass(3, "Inner", {"n"}, 8, 5).i32(9);
    s.end();
    Graph g = MustRead(s.bytes);
    EXPECT_EQ(g.MembersOf(g.ClassOf(g.root))[0].type.library, "Other");
    uint32_t inner = g.ValuesOf(g.root)[0].ref;
    EXPECT_EQ(g.ClassOf(inner).library, "Other");
    // The writer puts every library before the first class record that names it.
    Graph again = MustRead(MustWrite(g));
    EXPECT_EQ(again.MembersOf(again.ClassOf(again.root))[0].type.library, "Other");
    EXPECT_EQ(again.ClassOf(again.ValuesOf(again.root)[0].ref).library, "Other");
}

TEST(NrbfReader, TenThousandNestedClassesNeedNoDeepStack) {
    for (bool valueTypes : {false, true}) {
        const int depth = 10000;
        // Value types carry negative object ids, so the second pass checks that the sign is
        // handled both in the ids and in the class references to them.
        const int sign = valueTypes ? -1 : 1;
        Stream s;
        s.header().library(2, "Lib");
        s.u8(5).i32(1).str("N").i32(1).str("next").u8(4).str("N").i32(2).i32(2);
        // Each record borrows the class of the object just before it, itself a borrower: with a
        // positive sign, i = 3 writes id 4 and class id 3. The first one names 1, as the root's id
        // stays positive in both passes.
        for (int i = 2; i <= depth; ++i) s.u8(1).i32(sign * (i + 1)).i32(i == 2 ? 1 : sign * i);
        s.null().end();

        Graph g = MustRead(s.bytes);
        int length = 0;
        // Walks the chain in a loop, so the test itself needs no deep stack either; the count
        // stops at the null in the innermost object.
        for (uint32_t at = g.root; at != kNone; ++length) {
            const Value& next = g.ValuesOf(at)[0];
            at = next.IsNull() ? kNone : next.ref;
        }
        EXPECT_EQ(length, depth);

        // The writer keeps its inline nesting bounded too.
        Graph again = MustRead(MustWrite(g));
        length = 0;
        for (uint32_t at = again.root; at != kNone; ++length) {
            const Value& next = again.ValuesOf(at)[0];
            at = next.IsNull() ? kNone : next.ref;
        }
        EXPECT_EQ(length, depth);
    }
}

TEST(NrbfWriter, FoldsNullRunsAndSharesStrings) {
    Graph g;
    // Slots start out null, so filling 1 and 7 leaves null runs of 1, 5 and 300.
    g.root = g.AddArray(ArrayShape::SingleObject, {}, 1 + 1 + 5 + 1 + 300);
    uint32_t str = g.AddString("same");
    g.At(g.root, 1) = Value::Ref(str);
    g.At(g.root, 7) = Value::Ref(str);
    std::vector<uint8_t> bytes = MustWrite(g);
    // header, ArraySingleObject id 1 length 308, null, string 2, run of 5, reference 2, run of 300, end
    Stream want;
    // A lone null is record 10, a run that fits a one-byte count is record 13, and 300 needs the
    // four-byte count of record 14. The second use of the string is a reference, not another copy.
    want.header().u8(16).i32(1).i32(308).null().string(2, "same").u8(13).u8(5).ref(2).u8(14).i32(300).end();
    EXPECT_EQ(bytes, want.bytes);
}

TEST(NrbfWriter, RefusesGraphsItCannotWrite) {
    std::vector<uint8_t> out;
    Graph empty;
    // A graph without objects has no root to write.
    EXPECT_FALSE(Write(empty, out).ok());

    Graph g;
    uint32_t c = g.AddClass("C", "Lib", {{"n", TypeRef::Prim(PrimitiveType::Int32)}});
    g.root = g.AddObject(c);
    g.At(g.root, 0) = Value::Ref(g.root);  // a reference where an Int32 belongs
    eng::Status s = Write(g, out);
    ASSERT_FALSE(s.ok());
    EXPECT_NE(s.error().find("primitive"), std::string::npos);
}
