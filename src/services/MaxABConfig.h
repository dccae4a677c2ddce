#pragma once
// Maps the ad service's remote variables onto the interstitial pacing of AdMgr, and keeps the
// last server value of each in the stored settings (under "max" + key) for runs without an
// answer. Runs once, when the ad service has started.
//
// A remote value that is not a plain non-negative decimal number ("30", "2.5") is refused: the
// field keeps its value, nothing is stored, and a warning is logged. Taking it as 0 would show
// an interstitial at every opportunity. A stored value is checked the same way.
//
// One more remote value, "store_url", is the https address the page's rating prompt opens (a
// browser has no store for the market link; the desktop keeps that link). It is not cached in
// the stored settings: the page keeps the server's last answer itself. Anything but an https
// address is refused with a warning.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/Singleton.h"

namespace game {

class MaxABConfig final : public Singleton<MaxABConfig> {
public:
    // Trace of every mapping made, one line each, each opening with a line break.
    static inline std::string debugLogString;

    static constexpr std::string_view kCachePrefix = "max";
    static constexpr std::string_view kFrequencyKey = "ad_frequency";  // AdMgr::DURATION
    static constexpr std::string_view kStartKey = "ad_start";          // AdMgr::MIN_LEVEL_SHOW_AD
    static constexpr std::string_view kStoreUrlKey = "store_url";      // the page's store address

    void ApplyABValues();
    void ApplyValues();

    // The accepted forms: optional blanks, an optional sign, digits with at most one decimal
    // point (".5" and "5." too); finite and not negative. Anything else gives nothing.
    static std::optional<float> ParseFloatValue(std::string_view text);
    static std::optional<int32_t> ParseIntValue(std::string_view text);
    // The check every value passes, from the server or from the stored settings: finite and
    // not negative.
    static bool UsableValue(float value);

    void Awake() override;

private:
    friend struct MaxABConfigTestAccess;

    void Mapvalue(std::string_view sourceString, float& targetVariable);
    void Mapvalue(std::string_view sourceString, int32_t& targetVariable);

    // The one that runs for the whole application; later copies remove themselves.
    static inline eng::Ref<MaxABConfig> kept_;
};

}  // namespace game
