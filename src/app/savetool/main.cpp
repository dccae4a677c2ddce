// The save tool: look into, check and write account save files.
//   savetool dump FILE         the record as JSON
//   savetool write FILE < JSON writes a save file from such JSON (atomically); every member
//                              of the record is required; bad input (exit 2) writes nothing
//   savetool check FILE        exit 0 if the file loads, else 1 with the reason; either way
//                              one line per value the game would bring into range at load
#include <cstdio>
#include <iostream>
#include <istream>
#include <iterator>
#include <string>

#include <nlohmann/json.hpp>

#include "account/AccountCheck.h"
#include "account/AccountCodec.h"
#include "account/AccountJson.h"
#include "content/Scenes.h"
#include "platform/storage/AtomicFile.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: savetool dump FILE\n"
                 "       savetool write FILE < JSON\n"
                 "       savetool check FILE\n");
    return 64;
}

constexpr size_t kMaxInputBytes = 1u << 20;

// At most `cap` bytes of the stream into `out`; false when there is more.
bool ReadInput(std::istream& in, size_t cap, std::string& out) {
    char chunk[4096];
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        out.append(chunk, static_cast<size_t>(in.gcount()));
        if (out.size() > cap) return false;
    }
    return true;
}

eng::Result<game::AccountData> Load(const std::string& path) {
    eng::Result<std::vector<uint8_t>> bytes = eng::ReadWholeFile(path);
    if (!bytes) return eng::Error{bytes.error()};
    return game::DecodeAccount(*bytes);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return Usage();
    const std::string command = argv[1];
    const std::string path = argv[2];

    if (command == "dump" || command == "check") {
        eng::Result<game::AccountData> account = Load(path);
        if (!account) {
            std::fprintf(stderr, "%s: %s\n", path.c_str(), account.error().c_str());
            return 1;
        }
        if (command == "dump") {
            std::cout << game::AccountToJson(*account).dump(2) << "\n";
        } else {
            // The same check as the game's load, against the skins the level scene builds.
            const game::AccountLimits limits{content::kSkinCount, content::kSkinCount};
            for (const std::string& fix : game::FixAccount(*account, limits))
                std::fprintf(stderr, "%s: warning: %s\n", path.c_str(), fix.c_str());
            std::printf("%s: ok\n", path.c_str());
        }
        return 0;
    }
    if (command == "write") {
        // A save is a few hundred bytes; endless input is refused before it fills the memory.
        std::string text;
        if (!ReadInput(std::cin, kMaxInputBytes, text)) {
            std::fprintf(stderr, "the input is larger than %zu bytes; nothing was written\n", kMaxInputBytes);
            return 2;
        }
        nlohmann::ordered_json json = nlohmann::ordered_json::parse(text, nullptr, false);
        if (json.is_discarded()) {
            std::fprintf(stderr, "the input is not JSON; nothing was written\n");
            return 2;
        }
        eng::Result<game::AccountData> account = game::AccountFromJson(json);
        if (!account) {
            std::fprintf(stderr, "%s; nothing was written\n", account.error().c_str());
            return 2;
        }
        std::vector<uint8_t> bytes = game::EncodeAccount(*account);
        if (eng::Status s = eng::WriteFileAtomic(path, bytes); !s) {
            std::fprintf(stderr, "%s\n", s.error().c_str());
            return 1;
        }
        return 0;
    }
    return Usage();
}
