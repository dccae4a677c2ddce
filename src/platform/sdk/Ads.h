#pragma once
// The ad mediation service: start-up with a key, interstitial, rewarded and banner ads of an ad
// unit, their notifications, and the service's remote variables.
//
// Notifications never arrive inside a call into the service: they are queued and delivered on
// the main thread at the start of the next frame (the service is an engine system), or by
// Pump() while a full-screen ad holds the game still.
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/math/Math.h"
#include "platform/registry/Object.h"

namespace eng::sdk {

enum class AdFormat { Interstitial, Rewarded, Banner };
const char* ToString(AdFormat format);

enum class BannerPosition { TopCenter, BottomCenter };

// What the service hands to the started notification.
struct AdSdkConfiguration {
    bool isSuccessfullyInitialized = true;
};

// The service's reward record of a rewarded ad.
struct AdReward {
    std::string Label;
    int32_t Amount = 0;
};

// Error codes the local implementations report.
namespace AdError {
inline constexpr int32_t NoFill = 204;           // load: no ad to serve
inline constexpr int32_t NotReady = -24;         // show: nothing loaded for this unit
inline constexpr int32_t DisplayFailed = -4205;  // show: the ad could not be presented
}  // namespace AdError

// A rectangle in screen pixels, origin at the bottom left (as pointer positions are).
struct ScreenRect {
    float x = 0.f, y = 0.f, width = 0.f, height = 0.f;
    bool Contains(Vec2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
};

// A full-screen ad as the renderer draws it. While one is up the game is covered and does not
// advance (the window loop stops stepping the engine and calls Pump instead).
struct AdOverlayView {
    AdFormat format = AdFormat::Interstitial;
    std::string adUnitId;
    std::string title;
    float secondsLeft = 0.f;  // of the countdown
    int countdown = 0;        // secondsLeft rounded up, as shown
    bool closeVisible = false;
    ScreenRect closeButton;  // meaningful while closeVisible
    bool rewardEarned = false;
};

// The banner as the renderer draws it, while it is shown.
struct BannerView {
    std::string adUnitId;
    BannerPosition position = BannerPosition::BottomCenter;
    Color background = Color::White();
    ScreenRect rect;
};

// A list of notification handlers. A handler with an owner is dropped once the owner is
// destroyed, so a component that goes with its scene never hears a later notification.
template <class... Args>
class AdEvent {
public:
    using Handler = std::function<void(Args...)>;

    void Add(const Object* owner, Handler fn) {
        Prune();
        handlers_.push_back(Entry{owner != nullptr ? owner->Id() : ObjectId{}, owner != nullptr, std::move(fn)});
    }
    void RemoveAll(const Object* owner) {
        if (owner == nullptr) return;
        for (Entry& e : handlers_) {
            if (e.hasOwner && e.owner == owner->Id()) e.fn = nullptr;
        }
    }
    // Handlers added while raising hear the next notification, not this one.
    void Raise(Args... args) {
        const std::size_t count = handlers_.size();
        for (std::size_t i = 0; i < count; ++i) {
            if (!Live(handlers_[i])) continue;
            Handler fn = handlers_[i].fn;  // a copy: the handler may change the list
            fn(args...);
        }
        Prune();
    }
    std::size_t Count() const {
        std::size_t n = 0;
        for (const Entry& e : handlers_) n += Live(e) ? 1 : 0;
        return n;
    }
    void Clear() { handlers_.clear(); }

private:
    struct Entry {
        ObjectId owner;
        bool hasOwner = false;
        Handler fn;
    };
    static bool Live(const Entry& e) { return e.fn && (!e.hasOwner || ObjectRegistry::Resolve(e.owner) != nullptr); }
    void Prune() {
        std::erase_if(handlers_, [](const Entry& e) { return !Live(e); });
    }
    std::vector<Entry> handlers_;
};

class AdMediationService : public EngineSystem {
public:
    ~AdMediationService() override = default;

    // Start-up: the key first, then Initialize; OnSdkInitialized follows.
    virtual void SetSdkKey(std::string_view key) = 0;
    virtual void InitializeSdk() = 0;
    virtual bool IsInitialized() const = 0;

    virtual void LoadInterstitial(std::string_view adUnitId) = 0;
    virtual bool IsInterstitialReady(std::string_view adUnitId) const = 0;
    virtual void ShowInterstitial(std::string_view adUnitId) = 0;

    virtual void LoadRewardedAd(std::string_view adUnitId) = 0;
    virtual bool IsRewardedAdReady(std::string_view adUnitId) const = 0;
    virtual void ShowRewardedAd(std::string_view adUnitId) = 0;

    virtual void CreateBanner(std::string_view adUnitId, BannerPosition position) = 0;
    virtual void SetBannerBackgroundColor(std::string_view adUnitId, Color color) = 0;
    virtual void ShowBanner(std::string_view adUnitId) = 0;
    virtual void HideBanner(std::string_view adUnitId) = 0;

    // Remote variables: text values by key from the service's server. A refresh completes
    // later; reads give what the service holds at that moment.
    virtual void RefreshRemoteVariables() = 0;
    virtual std::string GetRemoteVariable(std::string_view key, std::string_view defaultValue) const = 0;

    // What the screen shows of the ads (for the renderer and the window loop).
    virtual const AdOverlayView* Overlay() const { return nullptr; }
    bool OverlayActive() const { return Overlay() != nullptr; }
    virtual std::optional<BannerView> Banner() const { return std::nullopt; }
    // A pointer press (screen pixels, bottom-left origin) while an overlay is up. True if the
    // ad took it; an overlay takes every press, since it covers the game.
    virtual bool HandlePointerDown(Vec2 screenPoint) { return false; }

    // Advances the service's own clock by real seconds, then delivers queued notifications.
    // The engine does this at every frame start; the window loop calls it while an overlay
    // holds the game still.
    void Pump(float realSeconds);
    // Delivers the queued notifications now, in the order they were queued.
    void DeliverPending();
    std::size_t PendingCount() const { return pending_.size(); }

    void BeginFrame() override;

    // Notifications. The ad unit id comes first; error codes are the service's.
    AdEvent<const AdSdkConfiguration&> OnSdkInitialized;

    AdEvent<const std::string&> OnInterstitialLoaded;
    AdEvent<const std::string&, int32_t> OnInterstitialLoadFailed;
    AdEvent<const std::string&> OnInterstitialDisplayed;
    AdEvent<const std::string&, int32_t> OnInterstitialDisplayFailed;
    AdEvent<const std::string&> OnInterstitialClicked;
    AdEvent<const std::string&> OnInterstitialHidden;

    AdEvent<const std::string&> OnRewardedAdLoaded;
    AdEvent<const std::string&, int32_t> OnRewardedAdLoadFailed;
    AdEvent<const std::string&> OnRewardedAdDisplayed;
    AdEvent<const std::string&, int32_t> OnRewardedAdDisplayFailed;
    AdEvent<const std::string&> OnRewardedAdClicked;
    AdEvent<const std::string&> OnRewardedAdHidden;
    AdEvent<const std::string&, const AdReward&> OnRewardedAdReceivedReward;

protected:
    // The implementation's clock: load delays, countdowns, input while an overlay is up.
    virtual void Advance(float realSeconds) {}
    // Queues one notification for the next delivery.
    void Post(std::function<void()> notification) { pending_.push_back(std::move(notification)); }

    // Shorthands for the implementations.
    void PostInitialized(AdSdkConfiguration config);
    void PostLoaded(AdFormat format, std::string adUnitId);
    void PostLoadFailed(AdFormat format, std::string adUnitId, int32_t errorCode);
    void PostDisplayed(AdFormat format, std::string adUnitId);
    void PostDisplayFailed(AdFormat format, std::string adUnitId, int32_t errorCode);
    void PostClicked(AdFormat format, std::string adUnitId);
    void PostHidden(AdFormat format, std::string adUnitId);
    void PostReward(std::string adUnitId, AdReward reward);

private:
    std::vector<std::function<void()>> pending_;
};

// The ad service the game talks to: the desktop simulation unless something else is installed.
class Ads {
public:
    static AdMediationService& Service();
    // Replaces the service (and its place among the engine systems); null goes back to the
    // desktop one at the next use.
    static void Set(std::unique_ptr<AdMediationService> service);
    template <class T, class... A>
    static T& Install(A&&... args) {
        auto owned = std::make_unique<T>(std::forward<A>(args)...);
        T& ref = *owned;
        Set(std::move(owned));
        return ref;
    }
    static void Reset() { Set(nullptr); }
};

}  // namespace eng::sdk
