// Fuzz target for the save-file reader: any bytes either load as an account or give an error;
// whatever loads writes back and loads again to the same record.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include "account/AccountCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto first = game::DecodeAccount(std::span<const uint8_t>(data, size));
    if (!first) return 0;
    const std::vector<uint8_t> again = game::EncodeAccount(*first);
    auto second = game::DecodeAccount(again);
    if (!second) {
        std::fprintf(stderr, "a record that loaded does not load after writing: %s\n", std::string(second.error()).c_str());
        std::abort();
    }
    if (game::EncodeAccount(*second) != again) {
        std::fprintf(stderr, "writing a loaded record is not stable\n");
        std::abort();
    }
    return 0;
}
