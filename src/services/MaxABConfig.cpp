/*
 * Reads tuning values from the ad service, checks them and writes them straight into AdMgr's
 * pacing fields. AdMgr calls ApplyABValues once the service is up; ApplyValues then sends each key
 * through Mapvalue, which picks the server's answer, the cached value or the field's present
 * value. The parsers are strict, so a malformed text never reaches a field or the cache. Each
 * mapping adds a line to debugLogString that tells which source won.
 */
#include "services/MaxABConfig.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "platform/app/Application.h"
#include "platform/log/Log.h"
#include "platform/object/GameObject.h"
#include "platform/object/Transform.h"
#include "platform/scene/SceneManager.h"
#include "platform/sdk/Ads.h"
#include "platform/storage/Settings.h"
#include "platform/util/FloatText.h"
#include "services/AdMgr.h"

namespace game {

namespace {

constexpr std::string_view kFromCache = "fromCache :  ";
constexpr std::string_view kFromServer = "fromServer :  ";
constexpr std::string_view kRefused = "refused :  ";

// The prefix keeps these entries apart from other settings: "ad_frequency" is stored as
// "maxad_frequency".
std::string CacheKey(std::string_view key) { return std::string(MaxABConfig::kCachePrefix) + std::string(key); }

// The shortest text that reads back as the same float: 45, 2.5, 0.1.
std::string FloatText(float v) { return eng::ShortestFloatText(v); }

// Narrows the view without copying, so the result is valid only as long as the caller's text. A
// text of blanks alone ends up empty.
std::string_view Trim(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// Checks the plain decimal shape and drops a leading '+', which from_chars does not take.
std::optional<std::string_view> PlainDecimal(std::string_view text, bool allowPoint) {
    std::string_view s = Trim(text);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    // A second view, used for checking only: the minus sign is skipped here but stays in s, so the
    // number parsers still see it and can refuse the negative value.
    std::string_view digits = s;
    if (!digits.empty() && digits.front() == '-') digits.remove_prefix(1);
    int numerals = 0;
    int points = 0;
    for (char c : digits) {
        if (c >= '0' && c <= '9')
            ++numerals;
        else if (c == '.' && allowPoint)
            ++points;
        else
            return std::nullopt;
    }
    // Refuses "", "-" and ".", which hold no digit, and "1.2.3" with its two points. " +2.5 "
    // passes and comes back as "2.5"; "1e3" has already failed at the letter.
    if (numerals == 0 || points > 1) return std::nullopt;
    return s;
}

}  // namespace

// Checks in three stages: shape, conversion, range. "abc" fails the first; "-3" passes the first
// two and is refused by UsableValue.
std::optional<float> MaxABConfig::ParseFloatValue(std::string_view text) {
    auto s = PlainDecimal(text, true);
    if (!s) return std::nullopt;
    // Out of range or the whole text not taken: refuse rather than guess.
    const std::optional<float> read = eng::ParseFixedFloat(*s);
    if (!read) return std::nullopt;
    const float v = *read;
    if (!UsableValue(v)) return std::nullopt;
    return v == 0.f ? 0.f : v;  // "-0" counts as 0
}

// The finite test matters most for stored values, which do not pass through the text parser and so
// could be infinite or not a number.
bool MaxABConfig::UsableValue(float v) { return std::isfinite(v) && v >= 0.f; }

std::optional<int32_t> MaxABConfig::ParseIntValue(std::string_view text) {
    auto s = PlainDecimal(text, false);
    if (!s) return std::nullopt;
    // Read into 64 bits so that a value too large for the result can be seen and refused:
    // 3000000000 converts here and then fails the range check instead of wrapping. A number too
    // long even for 64 bits makes from_chars report an error.
    int64_t v = 0;
    auto [end, ec] = std::from_chars(s->data(), s->data() + s->size(), v);
    if (ec != std::errc() || end != s->data() + s->size()) return std::nullopt;
    if (v < 0 || v > std::numeric_limits<int32_t>::max()) return std::nullopt;
    return static_cast<int32_t>(v);
}

// The first copy to wake stays for the whole run; a later one disables and destroys itself before
// it can take over kept_.
void MaxABConfig::Awake() {
    if (MaxABConfig* kept = kept_.get(); kept != nullptr && kept != this) {
        SetEnabled(false);
        eng::Destroy(this);
        return;
    }
    kept_ = this;
    eng::DontDestroyOnLoad(gameObject());
    Instance();  // resolve while this is the only one
}

void MaxABConfig::ApplyABValues() { ApplyValues(); }

void MaxABConfig::ApplyValues() {
    // The refresh completes later; this run reads what the service holds now.
    eng::sdk::Ads::Service().RefreshRemoteVariables();
    AdMgr* ads = AdMgr::Instance();
    if (ads == nullptr) return;
    // The fields are passed by reference, so a new value counts from the next ShowInterstitial
    // call, and a refused one leaves the field as it was.
    Mapvalue(kFrequencyKey, ads->DURATION);
    Mapvalue(kStartKey, ads->MIN_LEVEL_SHOW_AD);
    eng::Settings::Save();  // writes only if a server value changed the cache
    // An empty answer means the server sent no address: nothing is changed and no warning is
    // logged.
    const std::string store = eng::sdk::Ads::Service().GetRemoteVariable(kStoreUrlKey, "");
    if (!store.empty() && !eng::Application::SetStorePageAddress(store))
        eng::Log::Warning("Remote value \"" + std::string(kStoreUrlKey) + "\" is not an https address; the page keeps " +
                          (eng::Application::storePageAddress().empty() ? std::string("its own address")
                                                                        : eng::Application::storePageAddress()));
}

// Three outcomes, shown for a field at 30. The server sends "45": the field becomes 45 and 45 is
// cached. The server sends nothing: the cached value is used if it is usable. The server sends
// "abc": the field stays at 30 and the cache is neither read nor changed.
void MaxABConfig::Mapvalue(std::string_view sourceString, float& targetVariable) {
    const std::string text = eng::sdk::Ads::Service().GetRemoteVariable(sourceString, "");
    const std::string key = CacheKey(sourceString);
    std::string_view prefix;
    if (text.empty()) {
        // The cache was written by an earlier run, or by hand: it passes the same check as an
        // answer of the server.
        const float cached = eng::Settings::GetFloat(key, targetVariable);
        if (UsableValue(cached)) {
            targetVariable = cached;
            prefix = kFromCache;
        } else {
            eng::Log::Warning("Stored remote value \"" + key + "\" in " + eng::Settings::FilePath() +
                              " is not a usable number (" + FloatText(cached) + "); keeping " + FloatText(targetVariable));
            prefix = kRefused;
        }
    } else if (std::optional<float> v = ParseFloatValue(text)) {
        targetVariable = *v;
        // Stored only after parsing succeeded, so a refused answer cannot replace the last good
        // one.
        eng::Settings::SetFloat(key, targetVariable);
        prefix = kFromServer;
    } else {
        eng::Log::Warning("Remote value \"" + std::string(sourceString) + "\" is not a usable number (\"" + text +
                          "\"); keeping " + FloatText(targetVariable));
        prefix = kRefused;
    }
    // Written for each outcome with the value now in force, for example "fromServer :
    // ad_frequency : 45".
    debugLogString += "\n" + std::string(prefix) + std::string(sourceString) + " : " + FloatText(targetVariable);
}

// The same three outcomes for a whole number. "2.5" is refused here, since ParseIntValue allows no
// decimal point, and the cached value needs only the sign check because an integer is always
// finite.
void MaxABConfig::Mapvalue(std::string_view sourceString, int32_t& targetVariable) {
    const std::string text = eng::sdk::Ads::Service().GetRemoteVariable(sourceString, "");
    const std::string key = CacheKey(sourceString);
    std::string_view prefix;
    if (text.empty()) {
        const int32_t cached = eng::Settings::GetInt(key, targetVariable);
        if (cached >= 0) {
            targetVariable = cached;
            prefix = kFromCache;
        } else {
            eng::Log::Warning("Stored remote value \"" + key + "\" in " + eng::Settings::FilePath() +
                              " is not a usable number (" + std::to_string(cached) + "); keeping " +
                              std::to_string(targetVariable));
            prefix = kRefused;
        }
    } else if (std::optional<int32_t> v = ParseIntValue(text)) {
        targetVariable = *v;
        eng::Settings::SetInt(key, targetVariable);
        prefix = kFromServer;
    } else {
        eng::Log::Warning("Remote value \"" + std::string(sourceString) + "\" is not a usable number (\"" + text +
                          "\"); keeping " + std::to_string(targetVariable));
        prefix = kRefused;
    }
    debugLogString += "\n" + std::string(prefix) + std::string(sourceString) + " : " + std::to_string(targetVariable);
}

}  // namespace game
