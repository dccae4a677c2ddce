#pragma once
// Stored settings: a small persistent key-value store of floats and integers, kept as one JSON
// file in the data directory. Read on first use; Save() writes the whole store atomically.
// Main thread only.
#include <cstdint>
#include <string>
#include <string_view>

namespace eng {

class Settings {
public:
    static constexpr const char* kFileName = "settings.json";

    // The value under `key`, or `defaultValue` if there is none of that type.
    static float GetFloat(std::string_view key, float defaultValue = 0.f);
    static int32_t GetInt(std::string_view key, int32_t defaultValue = 0);
    // A key holds one value of one type; setting it replaces the old value and its type.
    // A NaN or infinite float is refused (the file could not hold it) and logged.
    static void SetFloat(std::string_view key, float value);
    static void SetInt(std::string_view key, int32_t value);
    static bool HasKey(std::string_view key);
    static void DeleteKey(std::string_view key);

    // Writes the store if anything changed since it was read or last saved. False (and the
    // failure logged) if the file could not be written; the values stay in memory.
    static bool Save();

    // The data directory followed by "/" and kFileName.
    static std::string FilePath();

    // Forgets the values in memory, so the next use reads the file again (a new run).
    static void Reload();
};

}  // namespace eng
