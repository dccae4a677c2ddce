/*
 * Holds the part of the ad service that does not depend on the network behind it: the notification
 * queue, the per-frame update and the one installed service. Implementations call the Post
 * helpers, which wrap an event and its arguments in a closure; DeliverPending later runs the
 * closures in order. BeginFrame drives this once a frame and then publishes the space the banner
 * takes. Ads owns the service, while the engine's system list holds a plain pointer to it, so the
 * two are changed together.
 */
#include "platform/sdk/Ads.h"

#include "platform/screen/Screen.h"
#include "platform/sdk/AdsDesktop.h"
#include "platform/time/Time.h"

namespace eng::sdk {

const char* ToString(AdFormat format) {
    switch (format) {
        case AdFormat::Interstitial: return "Interstitial";
        case AdFormat::Rewarded: return "Rewarded";
        case AdFormat::Banner: return "Banner";
    }
    return "Unknown";
}

// The clock runs first, so what Advance queues is delivered in the same call.
void AdMediationService::Pump(float realSeconds) {
    Advance(realSeconds);
    DeliverPending();
}

void AdMediationService::DeliverPending() {
    // What a handler posts while this runs waits for the next delivery.
    std::vector<std::function<void()>> batch;
    // The swap leaves pending_ empty, so a handler can post without growing the list that is being
    // walked.
    batch.swap(pending_);
    for (auto& notify : batch) notify();
}

void AdMediationService::BeginFrame() {
    // Unscaled time, so ad timers do not follow the game's time scale. The banner is read after
    // this because a handler may have just shown or hidden it.
    Pump(Time::unscaledDeltaTime);
    // The banner's strip is no place for the game's interface while it is up.
    ScreenInsets strip;
    if (auto banner = Banner(); banner && banner->rect.height > 0.f) {
        if (banner->position == BannerPosition::BottomCenter)
            strip.bottom = banner->rect.y + banner->rect.height;
        else
            strip.top = static_cast<float>(Screen::height) - banner->rect.y;
    }
    // Written every frame, also when empty, so a hidden banner gives its strip back. On a screen
    // 960 high, a top banner with y 900 reserves 960 - 900 = 60 pixels.
    Screen::reserved = strip;
}

void AdMediationService::PostInitialized(AdSdkConfiguration config) {
    Post([this, config] { OnSdkInitialized.Raise(config); });
}

// The id is taken by value and moved into the closure, which runs after the caller's string may be
// gone. The format picks the event at delivery; a Banner matches neither branch and raises
// nothing. The helpers below work the same way.
void AdMediationService::PostLoaded(AdFormat format, std::string id) {
    Post([this, format, id = std::move(id)] {
        if (format == AdFormat::Interstitial)
            OnInterstitialLoaded.Raise(id);
        else if (format == AdFormat::Rewarded)
            OnRewardedAdLoaded.Raise(id);
    });
}

void AdMediationService::PostLoadFailed(AdFormat format, std::string id, int32_t code) {
    Post([this, format, id = std::move(id), code] {
        if (format == AdFormat::Interstitial)
            OnInterstitialLoadFailed.Raise(id, code);
        else if (format == AdFormat::Rewarded)
            OnRewardedAdLoadFailed.Raise(id, code);
    });
}

void AdMediationService::PostDisplayed(AdFormat format, std::string id) {
    Post([this, format, id = std::move(id)] {
        if (format == AdFormat::Interstitial)
            OnInterstitialDisplayed.Raise(id);
        else if (format == AdFormat::Rewarded)
            OnRewardedAdDisplayed.Raise(id);
    });
}

void AdMediationService::PostDisplayFailed(AdFormat format, std::string id, int32_t code) {
    Post([this, format, id = std::move(id), code] {
        if (format == AdFormat::Interstitial)
            OnInterstitialDisplayFailed.Raise(id, code);
        else if (format == AdFormat::Rewarded)
            OnRewardedAdDisplayFailed.Raise(id, code);
    });
}

void AdMediationService::PostClicked(AdFormat format, std::string id) {
    Post([this, format, id = std::move(id)] {
        if (format == AdFormat::Interstitial)
            OnInterstitialClicked.Raise(id);
        else if (format == AdFormat::Rewarded)
            OnRewardedAdClicked.Raise(id);
    });
}

void AdMediationService::PostHidden(AdFormat format, std::string id) {
    Post([this, format, id = std::move(id)] {
        if (format == AdFormat::Interstitial)
            OnInterstitialHidden.Raise(id);
        else if (format == AdFormat::Rewarded)
            OnRewardedAdHidden.Raise(id);
    });
}

void AdMediationService::PostReward(std::string id, AdReward reward) {
    Post([this, id = std::move(id), reward = std::move(reward)] { OnRewardedAdReceivedReward.Raise(id, reward); });
}

namespace {

std::unique_ptr<AdMediationService>& Current() {
    static std::unique_ptr<AdMediationService> service;
    return service;
}

}  // namespace

// Creates the desktop service on first use, or after Set was given null. The reference is good
// only until the next Set, which destroys the service behind it.
AdMediationService& Ads::Service() {
    auto& current = Current();
    if (!current) {
        current = std::make_unique<DesktopAdNetwork>();
        Engine::AddSystem(current.get());
    }
    return *current;
}

void Ads::Set(std::unique_ptr<AdMediationService> service) {
    Screen::reserved = {};  // the old service's banner goes with it
    auto& current = Current();
    // The engine must let go of its pointer before the assignment below destroys the old service.
    if (current) Engine::RemoveSystem(current.get());
    current = std::move(service);
    if (current) Engine::AddSystem(current.get());
}

}  // namespace eng::sdk
