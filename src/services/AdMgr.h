#pragma once
// Interstitials between levels (paced by time and by finished levels), rewarded ads on request,
// and the banner, through the ad mediation service.
//
// Placement: the pacing counts from the start of the application, so the first AdMgr that wakes
// keeps itself (its root object is marked to survive scene loads) and every later one, placed
// by a reloaded scene, removes itself at once. Put AdMgr on a root object of its own in the
// start-up scene, next to the other services that outlive levels.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "BuildConfig.h"
#include "base/Singleton.h"
#include "platform/object/Ref.h"
#include "platform/registry/Object.h"
#include "platform/sdk/Ads.h"
#include "services/Rewards.h"
#include "services/SdkMgr.h"

namespace game {

// The listeners of an earned reward. Listeners added by code are removed after every reward;
// the ones set up with the scene (AddPersistentListener) stay. A listener with an owner is
// skipped, and dropped, once that owner is destroyed: AdMgr outlives the scenes whose buttons
// ask for rewards.
class RewardEvent {
public:
    using Listener = std::function<void()>;

    void AddListener(Listener fn, const eng::Object* owner = nullptr) { Add(runtime_, std::move(fn), owner); }
    void AddPersistentListener(Listener fn, const eng::Object* owner = nullptr) { Add(persistent_, std::move(fn), owner); }
    // Removes the listeners added by code.
    void RemoveAllListeners() { runtime_.clear(); }
    // Scene listeners first, then the others, each in the order added.
    void Invoke();
    // Live listeners added by code.
    std::size_t ListenerCount() const;

private:
    struct Entry {
        Listener fn;
        eng::ObjectId owner;
        bool hasOwner = false;
    };
    static bool Live(const Entry& e);
    static void Add(std::vector<Entry>& list, Listener fn, const eng::Object* owner);
    std::vector<Entry> persistent_;
    std::vector<Entry> runtime_;
};

class AdMgr final : public Singleton<AdMgr> {
public:
    RewardEvent OnRewardReceived;

    static constexpr std::string_view InterstitialAdUnitId = buildconfig::kInterstitialAdUnitId;
    static constexpr std::string_view RewardedAdUnitId = buildconfig::kRewardedAdUnitId;
    static constexpr std::string_view BannerAdUnitId = buildconfig::kBannerAdUnitId;

    // Seconds of game time since the last interstitial closed before another may show.
    float DURATION = 30.f;
    // ShowInterstitial calls to count before the first interstitial may show.
    float MIN_LEVEL_SHOW_AD = 2.f;

    // One finished level: counts it, then shows an interstitial if the pacing allows.
    // Wired by the scene to the end screen's button.
    void ShowInterstitial();
    // Shows a rewarded ad if one is loaded; the request is logged either way.
    void ShowRewardedAd(Rewards type);

    // Read-only views of the pacing state (tests, debug display).
    int32_t LevelsSinceAd() const { return LEVELS_SINCE_AD; }
    float AdTimer() const { return AD_TIMER; }
    bool IsBannerShowing() const { return isBannerShowing; }
    Rewards LastRewardRequested() const { return CurrentReward; }
    // False for a copy that removed itself because another AdMgr was already running.
    bool IsKeptInstance() const { return !duplicate_; }

    void Awake() override;
    void Start() override;
    void Update() override;

private:
    static constexpr std::string_view SdkKey = buildconfig::kAdSdkKey;

    void OnSdkInitializedEvent();
    void InitializeInterstitialAds();
    void LoadInterstitial();
    void InitializeRewardedAds();
    void LoadRewardedAd();
    void InitializeBannerAds();
    void ToggleBannerVisibility();

    void OnInterstitialLoadedEvent(const std::string& adUnitId);
    void OnInterstitialFailedEvent(const std::string& adUnitId, int32_t errorCode);
    void InterstitialFailedToDisplayEvent(const std::string& adUnitId, int32_t errorCode);
    void OnInterstitialDismissedEvent(const std::string& adUnitId);

    void OnRewardedAdLoadedEvent(const std::string& adUnitId);
    void OnRewardedAdFailedEvent(const std::string& adUnitId, int32_t errorCode);
    void OnRewardedAdFailedToDisplayEvent(const std::string& adUnitId, int32_t errorCode);
    void OnRewardedAdDisplayedEvent(const std::string& adUnitId);
    void OnRewardedAdClickedEvent(const std::string& adUnitId);
    void OnRewardedAdDismissedEvent(const std::string& adUnitId);
    void OnRewardedAdReceivedRewardEvent(const std::string& adUnitId, const eng::sdk::AdReward& reward);

    static void LogAnalytics(const AnalyticsEvent& event);

    bool isBannerShowing = false;
    int32_t LEVELS_SINCE_AD = 0;
    float AD_TIMER = 0.f;
    Rewards CurrentReward = Rewards::Upgrade;
    bool duplicate_ = false;

    // The AdMgr that runs for the whole application.
    static inline eng::Ref<AdMgr> kept_;
};

}  // namespace game
