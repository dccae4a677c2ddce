/*
 * Appends NRBF fields and records to a byte vector, so that tests can spell out valid and broken
 * streams alike. Each call returns the stream itself for chaining and checks nothing. Numbers are
 * copied as the machine holds them, which matches the format's little-endian order only on a
 * little-endian host.
 */
#pragma once
// Hand-made NRBF byte streams for the reader's tests.
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace nrbftest {

struct Stream {
    std::vector<uint8_t> bytes;

    Stream& u8(uint8_t v) {
        bytes.push_back(v);
        return *this;
    }
    Stream& u8s(std::initializer_list<uint8_t> list) {
        bytes.insert(bytes.end(), list);
        return *this;
    }
    Stream& i32(int32_t v) { return raw(&v, 4); }
    // Writes sizeof(T) bytes, so the argument's type picks the field's width: 1.5f gives four
    // bytes, 1.5 gives eight.
    template <class T>
    Stream& val(T v) {
        return raw(&v, sizeof v);
    }
    Stream& raw(const void* p, size_t n) {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        bytes.insert(bytes.end(), b, b + n);
        return *this;
    }
    // A length-prefixed string, length in 7-bit groups.
    Stream& str(std::string_view s) {
        uint32_t n = static_cast<uint32_t>(s.size());
        while (n >= 0x80) {
            // The cast keeps the low 8 bits, and the set top bit says that more follow: 300
            // becomes 0xAC 0x02.
            u8(static_cast<uint8_t>(n | 0x80));
            n >>= 7;
        }
        u8(static_cast<uint8_t>(n));
        return raw(s.data(), s.size());
    }
    // Root id, header id -1, then version 1.0: 17 bytes with the record type.
    Stream& header(int32_t root = 1) { return u8(0).i32(root).i32(-1).i32(1).i32(0); }
    Stream& end() { return u8(11); }
    Stream& library(int32_t id, std::string_view name) { return u8(12).i32(id).str(name); }
    // ClassWithMembersAndTypes whose members are all one primitive type.
    Stream& primClass(int32_t id, std::string_view name, std::initializer_list<std::string_view> members, uint8_t prim,
                      int32_t lib) {
        // All names come first, then a type byte per member (0 is primitive), then the primitive
        // types and the library id. The caller appends the values.
        u8(5).i32(id).str(name).i32(static_cast<int32_t>(members.size()));
        for (auto m : members) str(m);
        for (size_t i = 0; i < members.size(); ++i) u8(0);
        for (size_t i = 0; i < members.size(); ++i) u8(prim);
        return i32(lib);
    }
    Stream& ref(int32_t id) { return u8(9).i32(id); }
    Stream& null() { return u8(10); }
    Stream& string(int32_t id, std::string_view s) { return u8(6).i32(id).str(s); }
};

}  // namespace nrbftest
