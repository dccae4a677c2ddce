/*
 * Runs interstitials, rewarded ads and the banner through the ad service's callbacks, and passes
 * an earned reward on to its listeners. Awake settles which copy stays, Start starts the service,
 * and its initialized callback registers the ad handlers and requests the first ads. From then on
 * interstitials and rewarded ads restock themselves: a closed ad, a failed display or a failed
 * load leads to the next load. AD_TIMER and LEVELS_SINCE_AD pace the interstitials, while
 * CurrentReward links an earned reward to its request in the analytics.
 */
#include "services/AdMgr.h"

#include <algorithm>

#include "account/AccountMgr.h"
#include "platform/log/Log.h"
#include "platform/object/GameObject.h"
#include "platform/object/Transform.h"
#include "platform/scene/SceneManager.h"
#include "platform/time/Time.h"
#include "services/MaxABConfig.h"

namespace game {

using eng::sdk::Ads;

// ---- RewardEvent

bool RewardEvent::Live(const Entry& e) { return e.fn && (!e.hasOwner || eng::ObjectRegistry::Resolve(e.owner) != nullptr); }

// Drops dead entries first, so the list does not grow with listeners whose owners went away with
// their scenes. The owner is kept as an id, not a pointer, so Live can still ask about it after
// its destruction. With a null owner the entry counts as live for as long as it is in the list,
// provided it holds a function.
void RewardEvent::Add(std::vector<Entry>& list, Listener fn, const eng::Object* owner) {
    std::erase_if(list, [](const Entry& e) { return !Live(e); });
    list.push_back(Entry{std::move(fn), owner != nullptr ? owner->Id() : eng::ObjectId{}, owner != nullptr});
}

void RewardEvent::Invoke() {
    // Copies: a listener may add listeners, or end the scene it belongs to.
    std::vector<Listener> calls;
    for (const auto* list : {&persistent_, &runtime_}) {
        for (const Entry& e : *list) {
            if (Live(e)) calls.push_back(e.fn);
        }
    }
    for (const Listener& fn : calls) fn();
    // Pruned after the calls, since a listener may have destroyed an owner. Only the scene
    // listeners need it here: AdMgr clears the runtime list right after Invoke.
    std::erase_if(persistent_, [](const Entry& e) { return !Live(e); });
}

// Counts with Live instead of taking the list's size, because entries of destroyed owners stay in
// the list until the next Add.
std::size_t RewardEvent::ListenerCount() const {
    return static_cast<std::size_t>(std::count_if(runtime_.begin(), runtime_.end(), [](const Entry& e) { return Live(e); }));
}

// ---- Lifetime

void AdMgr::Awake() {
    if (AdMgr* kept = kept_.get(); kept != nullptr && kept != this) {
        // A reloaded scene brought its own copy; the running one keeps the counts.
        duplicate_ = true;
        // Disabled as well as destroyed, so that this copy does not go on counting time while it
        // waits for removal.
        SetEnabled(false);
        eng::Destroy(this);
        return;
    }
    kept_ = this;
    if (transform().parent() != nullptr)
        eng::Log::Warning("AdMgr is not on a root object; its whole root object is kept across scene loads");
    // Keeps the counters and the registered handlers, which capture this object, alive across
    // scene loads.
    eng::DontDestroyOnLoad(gameObject());
    // Resolve the registry now, while this is the only AdMgr, so that a copy waiting for its
    // removal is never taken for a second instance.
    Instance();
}

void AdMgr::Start() {
    // A copy that gave way in Awake must not register handlers or start the service a second time.
    if (duplicate_) return;
    auto& ads = Ads::Service();
    ads.OnSdkInitialized.RemoveAll(this);
    // The handler has to be in place before InitializeSdk, or the service could finish starting
    // with nobody listening and no ad would be requested.
    ads.OnSdkInitialized.Add(this, [this](const eng::sdk::AdSdkConfiguration&) { OnSdkInitializedEvent(); });
    ads.SetSdkKey(SdkKey);
    ads.InitializeSdk();
}

void AdMgr::Update() {
    // Scaled time: slower in slow motion, still while the game is paused.
    AD_TIMER += eng::Time::deltaTime;
}

// Ads are requested only from here, once the service has reported that it is ready. The remote
// values come last and overwrite DURATION and MIN_LEVEL_SHOW_AD; without a MaxABConfig both keep
// the values they have.
void AdMgr::OnSdkInitializedEvent() {
    InitializeInterstitialAds();
    InitializeRewardedAds();
    InitializeBannerAds();
    if (MaxABConfig* config = MaxABConfig::Instance()) config->ApplyABValues();
}

// ---- Interstitials

void AdMgr::InitializeInterstitialAds() {
    auto& ads = Ads::Service();
    // Registering again (the service started twice) must not double every handler.
    ads.OnInterstitialLoaded.RemoveAll(this);
    ads.OnInterstitialLoadFailed.RemoveAll(this);
    ads.OnInterstitialDisplayFailed.RemoveAll(this);
    ads.OnInterstitialHidden.RemoveAll(this);
    ads.OnInterstitialLoaded.Add(this, [this](const std::string& id) { OnInterstitialLoadedEvent(id); });
    ads.OnInterstitialLoadFailed.Add(this, [this](const std::string& id, int32_t code) { OnInterstitialFailedEvent(id, code); });
    ads.OnInterstitialDisplayFailed.Add(
        this, [this](const std::string& id, int32_t code) { InterstitialFailedToDisplayEvent(id, code); });
    ads.OnInterstitialHidden.Add(this, [this](const std::string& id) { OnInterstitialDismissedEvent(id); });
    LoadInterstitial();
}

void AdMgr::LoadInterstitial() { Ads::Service().LoadInterstitial(InterstitialAdUnitId); }

// Counts the level even when no ad is shown. LEVELS_SINCE_AD is not set back after an ad, so it
// holds back only the first one; later ads wait for the timer alone. With 30 and 2: the first call
// counts 1 and shows nothing, however late it comes. The second, at 45 seconds, shows a loaded ad.
// A third call 12 seconds after that ad closed shows nothing.
void AdMgr::ShowInterstitial() {
    ++LEVELS_SINCE_AD;
    auto& ads = Ads::Service();
    if (ads.IsInterstitialReady(InterstitialAdUnitId) && AD_TIMER >= DURATION &&
        static_cast<float>(LEVELS_SINCE_AD) >= MIN_LEVEL_SHOW_AD)
        ads.ShowInterstitial(InterstitialAdUnitId);
}

void AdMgr::OnInterstitialLoadedEvent(const std::string&) { eng::Log::Info("Interstitial loaded"); }

// Tries again after a delay instead of at once, whatever the error code. Each further failure
// comes back here, so the attempts go on until a load succeeds.
void AdMgr::OnInterstitialFailedEvent(const std::string&, int32_t) {
    Invoke("LoadInterstitial", 3.f, [this] { LoadInterstitial(); });
}

// Fetches a replacement but leaves AD_TIMER alone: no ad was seen, so the next finished level may
// show one without a new wait.
void AdMgr::InterstitialFailedToDisplayEvent(const std::string&, int32_t) { LoadInterstitial(); }

void AdMgr::OnInterstitialDismissedEvent(const std::string&) {
    // The wait runs from the closing of the ad, not from its opening, so time spent watching does
    // not count towards the next one.
    AD_TIMER = 0.f;
    LoadInterstitial();
}

// ---- Rewarded ads

void AdMgr::InitializeRewardedAds() {
    auto& ads = Ads::Service();
    ads.OnRewardedAdLoaded.RemoveAll(this);
    ads.OnRewardedAdLoadFailed.RemoveAll(this);
    ads.OnRewardedAdDisplayFailed.RemoveAll(this);
    ads.OnRewardedAdDisplayed.RemoveAll(this);
    ads.OnRewardedAdClicked.RemoveAll(this);
    ads.OnRewardedAdHidden.RemoveAll(this);
    ads.OnRewardedAdReceivedReward.RemoveAll(this);
    ads.OnRewardedAdLoaded.Add(this, [this](const std::string& id) { OnRewardedAdLoadedEvent(id); });
    ads.OnRewardedAdLoadFailed.Add(this, [this](const std::string& id, int32_t code) { OnRewardedAdFailedEvent(id, code); });
    ads.OnRewardedAdDisplayFailed.Add(
        this, [this](const std::string& id, int32_t code) { OnRewardedAdFailedToDisplayEvent(id, code); });
    ads.OnRewardedAdDisplayed.Add(this, [this](const std::string& id) { OnRewardedAdDisplayedEvent(id); });
    ads.OnRewardedAdClicked.Add(this, [this](const std::string& id) { OnRewardedAdClickedEvent(id); });
    ads.OnRewardedAdHidden.Add(this, [this](const std::string& id) { OnRewardedAdDismissedEvent(id); });
    ads.OnRewardedAdReceivedReward.Add(
        this, [this](const std::string& id, const eng::sdk::AdReward& r) { OnRewardedAdReceivedRewardEvent(id, r); });
    LoadRewardedAd();
}

void AdMgr::LoadRewardedAd() { Ads::Service().LoadRewardedAd(RewardedAdUnitId); }

void AdMgr::ShowRewardedAd(Rewards type) {
    eng::Log::Info("Showing Rewarded Ad");
    auto& ads = Ads::Service();
    if (ads.IsRewardedAdReady(RewardedAdUnitId)) ads.ShowRewardedAd(RewardedAdUnitId);
    // Kept for OnRewardedAdReceivedRewardEvent: the service's callback does not say which of the
    // game's rewards was asked for, so the completion event takes its placement from here.
    CurrentReward = type;
    LogAnalytics(Analytics::RvStarted(ToString(CurrentReward), AccountMgr::AccountData.Level));
}

void AdMgr::OnRewardedAdLoadedEvent(const std::string&) { eng::Log::Info("Rewarded ad loaded"); }

void AdMgr::OnRewardedAdFailedEvent(const std::string&, int32_t errorCode) {
    eng::Log::Info("Rewarded ad failed to load with error code: " + std::to_string(errorCode));
    Invoke("LoadRewardedAd", 3.f, [this] { LoadRewardedAd(); });
}

void AdMgr::OnRewardedAdFailedToDisplayEvent(const std::string&, int32_t errorCode) {
    eng::Log::Info("Rewarded ad failed to display with error code: " + std::to_string(errorCode));
    LoadRewardedAd();
}

void AdMgr::OnRewardedAdDisplayedEvent(const std::string&) { eng::Log::Info("Rewarded ad displayed"); }

void AdMgr::OnRewardedAdClickedEvent(const std::string&) { eng::Log::Info("Rewarded ad clicked"); }

// Runs when the ad closes, whether or not a reward was earned. It only loads the next ad; the
// reward has its own callback.
void AdMgr::OnRewardedAdDismissedEvent(const std::string&) {
    eng::Log::Info("Rewarded ad dismissed");
    LoadRewardedAd();
}

void AdMgr::OnRewardedAdReceivedRewardEvent(const std::string&, const eng::sdk::AdReward&) {
    // What the player gets is what the listeners do; the service's label and amount are not used.
    LogAnalytics(Analytics::RvComplete(ToString(CurrentReward), AccountMgr::AccountData.Level));
    eng::Log::Info("Rewarded ad received reward");
    OnRewardReceived.Invoke();
    // Listeners added by code serve one reward. Left in place, they would run again at the next
    // one, so a caller adds its listener anew for each request.
    OnRewardReceived.RemoveAllListeners();
}

// ---- Banner

void AdMgr::InitializeBannerAds() {
    auto& ads = Ads::Service();
    ads.CreateBanner(BannerAdUnitId, eng::sdk::BannerPosition::BottomCenter);
    ads.SetBannerBackgroundColor(BannerAdUnitId, eng::Color::White());
    // isBannerShowing starts out false, so the first toggle shows the new banner.
    ToggleBannerVisibility();
}

void AdMgr::ToggleBannerVisibility() {
    auto& ads = Ads::Service();
    if (isBannerShowing) {
        ads.HideBanner(BannerAdUnitId);
        isBannerShowing = false;
    } else {
        ads.ShowBanner(BannerAdUnitId);
        isBannerShowing = true;
    }
}

// Static, as it needs only the SdkMgr. Without one the event is dropped with an error in the log;
// it is not kept for later.
void AdMgr::LogAnalytics(const AnalyticsEvent& event) {
    if (SdkMgr* sdk = SdkMgr::Instance.get()) {
        sdk->LogEvent(event);
        return;
    }
    eng::Log::Error("No SdkMgr in the scene: the event \"" + event.Name + "\" was not logged");
}

}  // namespace game
