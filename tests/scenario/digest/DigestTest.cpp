// The game, unchanged: the bot plays forty levels from a new account for a few seeds, and what
// comes out (the bot's lines, the events file and the save file) must hash to the digests
// recorded beside this file. Speed work must leave every one of them byte for byte as it was.
//
// A mismatch names the seed, the part and its first differing line (for the save file: the
// first differing row of 32 bytes, in hex). DUEL_DIGEST_DUMP=DIR keeps the run's three parts
// in DIR, to diff them against a run of the recorded version. After a deliberate change of the
// game, tools/record_digest writes the digests anew (DUEL_DIGEST_RECORD=1 for this test).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "content/Bot.h"
#include "content/Scenes.h"
#include "platform/log/Log.h"
#include "platform/random/Random.h"
#include "platform/scene/SceneManager.h"
#include "platform/sdk/DesktopSocial.h"
#include "support/BotRecord.h"

namespace {

namespace fs = std::filesystem;

constexpr int kLevels = 40;

uint64_t Fnv1a(std::string_view s, uint64_t h = 1469598103934665603ull) {
    for (unsigned char c : s) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

// One part of a run as lines: the bot's lines, the events file's lines, the save file as rows
// of hex. The part's hash covers every byte; each line's hash finds the first that differs.
struct Part {
    std::string name;
    std::vector<std::string> lines;

    uint64_t Hash() const {
        uint64_t h = Fnv1a(name);
        for (const std::string& l : lines) h = Fnv1a(std::string_view(l.data(), l.size() + 1), h);  // with the NUL
        return h;
    }
};

uint32_t LineHash(const std::string& line) {
    const uint64_t h = Fnv1a(line);
    return static_cast<uint32_t>(h ^ (h >> 32));
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    // A last line without its newline differs from one with it.
    if (!text.empty() && text.back() != '\n') lines.back() += " (no newline at the end)";
    return lines;
}

std::vector<std::string> HexRows(const std::string& bytes) {
    std::vector<std::string> rows;
    static const char* kHex = "0123456789abcdef";
    for (std::size_t at = 0; at < bytes.size(); at += 32) {
        std::string row;
        for (std::size_t i = at; i < bytes.size() && i < at + 32; ++i) {
            const auto b = static_cast<unsigned char>(bytes[i]);
            row += kHex[b >> 4];
            row += kHex[b & 15];
        }
        rows.push_back(row);
    }
    return rows;
}

// The recorded form of a part: its name, line count, whole hash and one hash per line.
struct Recorded {
    std::string name;
    uint64_t hash = 0;
    std::vector<uint32_t> lineHashes;
};

fs::path DigestFile(uint32_t seed) {
    return fs::path(DUEL_TEST_DIR) / "scenario" / "digest" / ("seed-" + std::to_string(seed) + ".digest");
}

void Write(const fs::path& file, uint32_t seed, const std::vector<Part>& parts) {
    std::ofstream out(file, std::ios::trunc);
    out << "# Forty levels of the bot from a new account, seed " << seed
        << ": per part its line count, its hash and one hash per line. Written by tools/record_digest.\n";
    for (const Part& p : parts) {
        char head[96];
        std::snprintf(head, sizeof head, "%s %zu %016llx\n", p.name.c_str(), p.lines.size(),
                      static_cast<unsigned long long>(p.Hash()));
        out << head;
        for (std::size_t i = 0; i < p.lines.size(); ++i) {
            char h[16];
            std::snprintf(h, sizeof h, "%08x", LineHash(p.lines[i]));
            out << h << ((i % 12 == 11 || i + 1 == p.lines.size()) ? "\n" : " ");
        }
    }
}

std::vector<Recorded> Read(const fs::path& file) {
    std::ifstream in(file);
    std::vector<Recorded> parts;
    std::string line;
    while (in.peek() == '#') std::getline(in, line);
    Recorded r;
    std::size_t count = 0;
    std::string hash;
    while (in >> r.name >> count >> hash) {
        r.hash = std::stoull(hash, nullptr, 16);
        r.lineHashes.clear();
        for (std::size_t i = 0; i < count && in >> hash; ++i)
            r.lineHashes.push_back(static_cast<uint32_t>(std::stoul(hash, nullptr, 16)));
        parts.push_back(r);
    }
    return parts;
}

// Where the run's part first leaves the recorded one, in words a developer can act on.
std::string Divergence(uint32_t seed, const Part& now, const Recorded& was) {
    std::ostringstream m;
    m << "seed " << seed << ", " << now.name << ": " << now.lines.size() << " lines now, " << was.lineHashes.size()
      << " recorded; ";
    std::size_t i = 0;
    while (i < now.lines.size() && i < was.lineHashes.size() && LineHash(now.lines[i]) == was.lineHashes[i]) ++i;
    if (i < now.lines.size() && i < was.lineHashes.size()) {
        m << "first difference at line " << i + 1 << ":\n";
    } else if (i < now.lines.size()) {
        m << "the recorded part ends before line " << i + 1 << ", which now reads:\n";
    } else if (i < was.lineHashes.size()) {
        m << "the part now ends after line " << i << ", the recorded one goes on\n";
    } else {
        m << "every line hashes as recorded, yet the whole differs (a collision of line hashes)\n";
    }
    const std::size_t from = i >= 2 ? i - 2 : 0;
    for (std::size_t k = from; k < now.lines.size() && k <= i + 2; ++k) {
        m << (k == i ? "  > " : "    ") << k + 1 << ": " << now.lines[k] << "\n";
    }
    return m.str();
}

struct Digest : bot_test::BotRunTest, ::testing::WithParamInterface<uint32_t> {
    Digest() : BotRunTest("digest") {}
    // Forty levels of log lines on the console would cost more than the levels themselves.
    void SetUp() override {
        BotRunTest::SetUp();
        eng::Log::SetConsoleEnabled(false);
    }
    void TearDown() override {
        eng::Log::SetConsoleEnabled(true);
        BotRunTest::TearDown();
    }
};

TEST_P(Digest, FortyLevelsPlayAsRecorded) {
    const uint32_t seed = GetParam();
    eng::Random::InitState(seed);
    content::RegisterScenes();
    content::Bot::Options options;
    options.levels = kLevels;
    options.seed = seed;
    options.output = [](const std::string&) {};
    content::Bot bot(options);
    eng::SceneManager::LoadScene(content::kStartupScene);
    ASSERT_TRUE(bot.Run(60ull * 60ull * 2ull * kLevels)) << "the bot did not finish";
    ASSERT_FALSE(bot.Stuck());

    const std::vector<Part> parts = {
        {"lines", bot.lines()},
        {"events", SplitLines(ReadFile(dir / eng::sdk::DesktopSocial::kEventsFile))},
        {"save", HexRows(ReadFile(dir / "SaveData.nak"))},
    };
    for (const Part& p : parts) ASSERT_FALSE(p.lines.empty()) << "seed " << seed << ": no " << p.name;

    if (const char* dump = std::getenv("DUEL_DIGEST_DUMP"); dump != nullptr && *dump != '\0') {
        const fs::path out = fs::path(dump) / ("seed-" + std::to_string(seed));
        fs::create_directories(out);
        for (const Part& p : parts) {
            std::ofstream f(out / (p.name + ".txt"), std::ios::trunc);
            for (const std::string& l : p.lines) f << l << "\n";
        }
        std::printf("the run's parts are in %s\n", out.string().c_str());
    }

    const fs::path file = DigestFile(seed);
    if (const char* rec = std::getenv("DUEL_DIGEST_RECORD"); rec != nullptr && std::string_view(rec) == "1") {
        Write(file, seed, parts);
        std::printf("recorded %s\n", file.string().c_str());
        return;
    }
    const std::vector<Recorded> recorded = Read(file);
    ASSERT_EQ(recorded.size(), parts.size())
        << "no digest for seed " << seed << " in " << file << " (tools/record_digest writes it)";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        ASSERT_EQ(recorded[i].name, parts[i].name) << file;
        EXPECT_TRUE(parts[i].Hash() == recorded[i].hash)
            << "not as recorded in " << file.filename().string() << ": " << Divergence(seed, parts[i], recorded[i]);
    }
}

// A new account's run touches the tutorial, a bonus level, skin offers, upgrades and ads; three
// seeds give three different runs of it.
INSTANTIATE_TEST_SUITE_P(Seeds, Digest, ::testing::Values(3u, 5u, 11u),
                         [](const ::testing::TestParamInfo<uint32_t>& p) { return "Seed" + std::to_string(p.param); });

}  // namespace
