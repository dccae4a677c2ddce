/*
 * Turns analytics events into JSON text, one object per line, and appends them to a file in the
 * data directory. LogAppEvent has EventLine build the text, which goes through the append helpers
 * value by value, then opens, writes and closes the file within the same call. A failed write is
 * not retried; only the failure flag carries over to the next event.
 */
#include "platform/sdk/DesktopSocial.h"

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "platform/log/Log.h"
#include "platform/storage/AtomicFile.h"
#include "platform/storage/DataDir.h"
#include "platform/util/FloatText.h"

namespace eng::sdk {
namespace {

// The JSON library adds the quotes and escapes, so a quote or line break in the text cannot split
// the line.
void AppendString(std::string& out, std::string_view text) {
    // Invalid UTF-8 is replaced rather than thrown on: an event is never worth a crash.
    out += nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void AppendFloat(std::string& out, float v) {
    // JSON has no NaN or infinity, so these become null.
    if (!std::isfinite(v)) {
        out += "null";
        return;
    }
    out += ShortestFloatText(v);
}

void AppendValue(std::string& out, const EventValue& value) {
    if (const auto* i = std::get_if<int32_t>(&value)) {
        out += std::to_string(*i);
    } else if (const auto* b = std::get_if<bool>(&value)) {
        out += *b ? "true" : "false";
    } else if (const auto* f = std::get_if<float>(&value)) {
        AppendFloat(out, *f);
    } else {
        AppendString(out, std::get<std::string>(value));
    }
}

}  // namespace

void DesktopSocial::Init(std::function<void()> onInitComplete, std::function<void(bool)> onHideGame) {
    // Set before the handler runs, inside this call, so that IsInitialized() already answers true
    // there.
    initialized_ = true;
    onHideGame_ = std::move(onHideGame);
    if (onInitComplete) onInitComplete();
}

std::string DesktopSocial::EventLine(std::string_view name, std::optional<float> valueToSum,
                                     const std::optional<EventParameters>& parameters) {
    std::string out = "{\"name\": ";
    AppendString(out, name);
    if (valueToSum) {
        out += ", \"valueToSum\": ";
        AppendFloat(out, *valueToSum);
    }
    // A map that is present but empty still writes "parameters": {}.
    if (parameters) {
        out += ", \"parameters\": {";
        bool first = true;
        for (const auto& [key, value] : *parameters) {
            if (!first) out += ", ";
            first = false;
            AppendString(out, key);
            out += ": ";
            AppendValue(out, value);
        }
        out += "}";
    }
    out += "}";
    return out;
}

void DesktopSocial::LogAppEvent(std::string_view name, std::optional<float> valueToSum,
                                const std::optional<EventParameters>& parameters) {
    const std::string path = DataDir::Path() + "/" + kEventsFile;
    const std::string line = EventLine(name, valueToSum, parameters) + "\n";
    Result<std::FILE*> opened = OpenForAppend(path);
    std::FILE* f = opened ? *opened : nullptr;
    bool ok = f != nullptr && std::fwrite(line.data(), 1, line.size(), f) == line.size();
    // fclose comes first so the file is closed even after a short write; buffered data may fail
    // only here.
    if (f != nullptr) ok = std::fclose(f) == 0 && ok;
    if (!ok && !writeFailed_) {
        Log::Warning("Could not append the analytics event \"" + std::string(name) + "\" to " + path +
                     (opened ? std::string() : " (" + opened.error() + ")") +
                     "; events are dropped until the file can be written");
    }
    // Write, fail, fail, write, fail logs two warnings, one per run of failures.
    writeFailed_ = !ok;
}

}  // namespace eng::sdk
