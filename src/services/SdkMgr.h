#pragma once
// The one way into the outside services: analytics events, haptic pulses and the device
// vibration, and the start-up of the social and install-attribution services. Unlike the other
// managers it keeps its own instance, which survives every scene reload; the copy that comes
// with each reloaded scene starts the services again and removes itself.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "BuildConfig.h"
#include "platform/object/Component.h"
#include "platform/object/Ref.h"
#include "platform/sdk/Haptics.h"
#include "platform/sdk/Social.h"

namespace game {

// An analytics event: a name and either no parameter map at all or one with its keys in order.
struct AnalyticsEvent {
    std::string Name;
    std::optional<eng::sdk::EventParameters> Parameters;
};

// Every event the game logs, with its exact name and keys. `level` is AccountData.Level.
namespace Analytics {
AnalyticsEvent LevelStarted(int32_t level);
AnalyticsEvent Reloaded();
AnalyticsEvent CompletedBonusLevel(int32_t level);
// `level` is the duel's own level, taken before a win advances it.
AnalyticsEvent LevelCompleted(int32_t level, bool outcome);
AnalyticsEvent UpgradePurchased(std::string_view upgradeName, int32_t upgradeLevel, int32_t gameLevel);
AnalyticsEvent SkinUnlocked(int32_t skin);
AnalyticsEvent SkinSkipped(int32_t skin);
// `placement`: the name of the reward asked for ("Upgrade").
AnalyticsEvent RvStarted(std::string_view placement, int32_t level);
AnalyticsEvent RvComplete(std::string_view placement, int32_t level);
AnalyticsEvent TutorialComplete();
// `rating`: the star pressed, 1 for the first.
AnalyticsEvent Rated(int32_t rating);
}  // namespace Analytics

class SdkMgr : public eng::Component {
public:
    // The living instance: the first SdkMgr ever woken. Reads as null before that (and after
    // an engine reset, which destroys even the surviving objects).
    static inline eng::Ref<SdkMgr> Instance;

    // The store's numeric app id (a build setting), handed to the install attribution.
    static constexpr std::string_view AppId = buildconfig::kStoreAppId;

    // Hands the event to the social service; no parameters stays no parameters.
    void LogEvent(std::string_view eventName, std::optional<eng::sdk::EventParameters> par = std::nullopt);
    void LogEvent(const AnalyticsEvent& event);
    // One haptic pulse, unless vibration is switched off in the account.
    void HapticVibrate(eng::sdk::HapticKind type);
    // The device's plain vibration; not subject to the vibration switch.
    void Vibrate();

    void Awake() override;

    static constexpr const char* kInitializedMessage = "Initialized the social SDK";
    static constexpr const char* kInitFailedMessage = "Failed to Initialize the social SDK";

private:
    void Init();
    static void InitCallback();
    static void OnHideGame(bool isGameShown);
};

}  // namespace game
