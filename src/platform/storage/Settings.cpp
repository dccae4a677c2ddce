/*
 * Keeps float and integer settings in one map, filled from a JSON file on first use and written
 * back by Save() alone. The getters, setters, HasKey and DeleteKey go through Loaded(), which
 * reads the file once; changes mark the store dirty, and Save() writes nothing without that mark.
 * A file that is too large or is no JSON object is moved aside where possible, while one that
 * could not be read stays put and blocks saving until a reload.
 */
#include "platform/storage/Settings.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <map>
#include <variant>

#include <nlohmann/json.hpp>

#include "platform/log/Log.h"
#include "platform/storage/AtomicFile.h"
#include "platform/storage/DataDir.h"

namespace eng {
namespace {

using Value = std::variant<float, int32_t>;

// `dirty` records that a change was made, not that the values differ from the file: setting 1 to 2
// and back to 1 leaves it set.
struct Store {
    bool loaded = false;
    bool dirty = false;
    // The file is there but cannot be read: its values may be whole, so it is never replaced.
    std::string unreadable;
    // std::less<> lets find() take a string_view without building a std::string for each lookup.
    std::map<std::string, Value, std::less<>> values;
};

Store& S() {
    static Store s;
    return s;
}

// File layout: {"floats": {"key": 1.5}, "ints": {"key": 3}}. Keeping the two types apart lets
// GetFloat refuse an integer entry and the reverse, as the store's contract says.
void ReadFile(Store& s) {
    const std::string path = Settings::FilePath();
    // No file is the ordinary first run: `unreadable` stays empty, so Save() may create one.
    if (!FileExists(path)) return;
    ReadFailure failure = ReadFailure::None;
    auto bytes = ReadWholeFile(path, 1u << 20, &failure);
    if (!bytes && failure != ReadFailure::TooLarge) {
        s.unreadable = bytes.error();
        Log::Warning("Settings: " + bytes.error() + "; using defaults, and the file is left as it is");
        return;
    }
    if (!bytes) {
        auto moved = MoveAside(path);
        Log::Warning("Settings: " + bytes.error() + "; " +
                     (moved ? "kept as " + *moved : "could not be moved aside: " + moved.error()) + "; using defaults");
        return;
    }
    // The last argument turns exceptions off: bad text gives a discarded value, tested next,
    // instead of a throw.
    nlohmann::json doc = nlohmann::json::parse(bytes->begin(), bytes->end(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        auto moved = MoveAside(path);
        Log::Warning("Settings: " + path + " is damaged; " +
                     (moved ? "kept as " + *moved : "could not be moved aside: " + moved.error()) + "; using defaults");
        return;
    }
    // Entries that are no value of their type (a float past the float range, a fraction among
    // the integers) are left out and named, never turned into something else.
    std::string skipped;
    int count = 0;
    const auto skip = [&](const std::string& name) {
        skipped += (skipped.empty() ? "" : ", ") + name;
        ++count;
    };
    if (auto it = doc.find("floats"); it != doc.end() && it->is_object()) {
        for (auto& [key, v] : it->items()) {
            // The range is tested as a double, before narrowing: 1e39 is finite there but above
            // FLT_MAX (about 3.4e38), so it is skipped. A whole number such as 3 is accepted and
            // becomes 3.0f.
            if (v.is_number() && std::isfinite(v.get<double>()) && std::fabs(v.get<double>()) <= FLT_MAX)
                s.values[key] = static_cast<float>(v.get<double>());
            else
                skip("floats." + key);
        }
    }
    // Read after the floats, so a key found in both sections ends up as the integer.
    if (auto it = doc.find("ints"); it != doc.end() && it->is_object()) {
        for (auto& [key, v] : it->items()) {
            // The library keeps non-negative integers as unsigned, so those are compared as
            // uint64_t; read as int64_t, a huge one could wrap to a negative and pass. 2147483647
            // is taken, 2147483648 and 3.0 are skipped.
            if (v.is_number_integer() &&
                (v.is_number_unsigned() ? v.get<uint64_t>() <= INT32_MAX
                                        : v.get<int64_t>() >= INT32_MIN && v.get<int64_t>() <= INT32_MAX))
                s.values[key] = static_cast<int32_t>(v.get<int64_t>());
            else
                skip("ints." + key);
        }
    }
    if (count > 0) Log::Warning("Settings: ignored " + std::to_string(count) + " unreadable entries in " + path + ": " + skipped);
}

Store& Loaded() {
    Store& s = S();
    if (!s.loaded) {
        // Set before the read, so a file that fails to load is not tried again, and logged again,
        // at each access.
        s.loaded = true;
        s.dirty = false;
        s.unreadable.clear();
        s.values.clear();
        ReadFile(s);
    }
    return s;
}

template <class T>
T Get(std::string_view key, T defaultValue) {
    Store& s = Loaded();
    auto it = s.values.find(key);
    if (it == s.values.end()) return defaultValue;
    // A value of the other type counts as missing: get_if gives null and the default is returned.
    if (const T* v = std::get_if<T>(&it->second)) return *v;
    return defaultValue;
}

template <class T>
void Set(std::string_view key, T value) {
    Store& s = Loaded();
    auto it = s.values.find(key);
    if (it != s.values.end()) {
        // An equal value of the same type leaves the store clean. An int 1 over a float 1.0 is a
        // change: get_if gives null, and the assignment switches the type.
        if (const T* old = std::get_if<T>(&it->second); old != nullptr && *old == value) return;
        it->second = value;
    } else {
        s.values.emplace(std::string(key), value);
    }
    s.dirty = true;
}

}  // namespace

std::string Settings::FilePath() { return DataDir::Path() + "/" + kFileName; }

float Settings::GetFloat(std::string_view key, float defaultValue) { return Get<float>(key, defaultValue); }

int32_t Settings::GetInt(std::string_view key, int32_t defaultValue) { return Get<int32_t>(key, defaultValue); }

void Settings::SetFloat(std::string_view key, float value) {
    if (!std::isfinite(value)) {
        Log::Warning("Settings: refused a value that is not a finite number for key " + std::string(key));
        return;
    }
    Set<float>(key, value);
}

void Settings::SetInt(std::string_view key, int32_t value) { Set<int32_t>(key, value); }

bool Settings::HasKey(std::string_view key) {
    Store& s = Loaded();
    return s.values.find(key) != s.values.end();
}

void Settings::DeleteKey(std::string_view key) {
    Store& s = Loaded();
    auto it = s.values.find(key);
    if (it == s.values.end()) return;
    s.values.erase(it);
    s.dirty = true;
}

bool Settings::Save() {
    Store& s = Loaded();
    if (!s.dirty) return true;
    if (!s.unreadable.empty()) {
        Log::Error("Settings: not saved, so as not to replace a file that could not be read (" + s.unreadable + ")");
        return false;
    }
    nlohmann::json floats = nlohmann::json::object();
    nlohmann::json ints = nlohmann::json::object();
    for (const auto& [key, v] : s.values) {
        // A float widens to double without loss, so 0.1f is written as 0.10000000149011612 and
        // narrows back to the same float.
        if (const float* f = std::get_if<float>(&v))
            floats[key] = *f;
        else
            ints[key] = std::get<int32_t>(v);
    }
    const nlohmann::json doc = {{"floats", floats}, {"ints", ints}};
    const std::string text = doc.dump(2) + "\n";
    const std::string path = FilePath();
    Status written = WriteFileAtomic(path, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
    if (!written) {
        Log::Error("Settings: could not save " + path + ": " + written.error());
        return false;
    }
    // Reached only after a successful write; after a failed one the store stays dirty and the next
    // Save() tries again.
    s.dirty = false;
    return true;
}

// Drops unsaved changes too. It takes S() rather than Loaded(), which could read the file just to
// throw the values away; `unreadable` is cleared by the next load.
void Settings::Reload() {
    Store& s = S();
    s.loaded = false;
    s.dirty = false;
    s.values.clear();
}

}  // namespace eng
