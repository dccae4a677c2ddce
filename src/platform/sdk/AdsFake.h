#pragma once
// A scripted ad service for tests. It records every call and does nothing by itself: the test
// completes the start-up, completes or fails loads, displays, clicks, hides and rewards, and
// sets the remote variables. Notifications are queued like the real service's and delivered at
// the next frame start (or by DeliverPending()).
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/sdk/Ads.h"

namespace eng::sdk {

class FakeAdNetwork : public AdMediationService {
public:
    struct BannerRecord {
        BannerPosition position = BannerPosition::BottomCenter;
        std::optional<Color> background;
        bool visible = false;
        int shows = 0;
        int hides = 0;
    };

    // --- The service, as the game sees it.
    void SetSdkKey(std::string_view key) override { sdkKey_ = std::string(key); }
    void InitializeSdk() override { ++initializeCalls_; }
    bool IsInitialized() const override { return initialized_; }

    void LoadInterstitial(std::string_view id) override { ++loads_[{AdFormat::Interstitial, std::string(id)}]; }
    bool IsInterstitialReady(std::string_view id) const override { return Ready(AdFormat::Interstitial, id); }
    void ShowInterstitial(std::string_view id) override { Shown(AdFormat::Interstitial, id); }

    void LoadRewardedAd(std::string_view id) override { ++loads_[{AdFormat::Rewarded, std::string(id)}]; }
    bool IsRewardedAdReady(std::string_view id) const override { return Ready(AdFormat::Rewarded, id); }
    void ShowRewardedAd(std::string_view id) override { Shown(AdFormat::Rewarded, id); }

    void CreateBanner(std::string_view id, BannerPosition position) override;
    void SetBannerBackgroundColor(std::string_view id, Color color) override;
    void ShowBanner(std::string_view id) override;
    void HideBanner(std::string_view id) override;

    void RefreshRemoteVariables() override { ++remoteRefreshes_; }
    std::string GetRemoteVariable(std::string_view key, std::string_view defaultValue) const override;

    std::optional<BannerView> Banner() const override;

    // --- Script.
    void CompleteInitialization();
    // Makes an ad of the unit ready and posts "loaded".
    void CompleteLoad(AdFormat format, std::string_view id);
    void FailLoad(AdFormat format, std::string_view id, int32_t errorCode = AdError::NoFill);
    // Ready without a notification (as if loaded before the test looked).
    void SetReady(AdFormat format, std::string_view id, bool ready);
    void Display(AdFormat format, std::string_view id) { PostDisplayed(format, std::string(id)); }
    void FailDisplay(AdFormat format, std::string_view id, int32_t errorCode = AdError::DisplayFailed);
    void Click(AdFormat format, std::string_view id) { PostClicked(format, std::string(id)); }
    void Hide(AdFormat format, std::string_view id) { PostHidden(format, std::string(id)); }
    void Reward(std::string_view id, AdReward reward = {"Reward", 1}) { PostReward(std::string(id), std::move(reward)); }
    void SetRemoteValue(std::string key, std::string value) { remote_[std::move(key)] = std::move(value); }
    void ClearRemoteValues() { remote_.clear(); }

    // --- What the game did.
    const std::string& sdkKey() const { return sdkKey_; }
    int initializeCalls() const { return initializeCalls_; }
    int loadRequests(AdFormat format, std::string_view id) const { return Count(loads_, format, id); }
    int showRequests(AdFormat format, std::string_view id) const { return Count(shows_, format, id); }
    int remoteRefreshes() const { return remoteRefreshes_; }
    const BannerRecord* banner(std::string_view id) const;
    std::size_t bannerCount() const { return banners_.size(); }

private:
    using Key = std::pair<AdFormat, std::string>;
    static int Count(const std::map<Key, int>& m, AdFormat format, std::string_view id) {
        auto it = m.find({format, std::string(id)});
        return it != m.end() ? it->second : 0;
    }
    bool Ready(AdFormat format, std::string_view id) const {
        auto it = ready_.find({format, std::string(id)});
        return it != ready_.end() && it->second;
    }
    // A shown ad is used up; what happens on screen is the script's to say.
    void Shown(AdFormat format, std::string_view id) {
        ++shows_[{format, std::string(id)}];
        ready_[{format, std::string(id)}] = false;
    }

    std::string sdkKey_;
    int initializeCalls_ = 0;
    bool initialized_ = false;
    std::map<Key, int> loads_;
    std::map<Key, int> shows_;
    std::map<Key, bool> ready_;
    std::map<std::string, BannerRecord, std::less<>> banners_;
    std::map<std::string, std::string, std::less<>> remote_;
    int remoteRefreshes_ = 0;
};

}  // namespace eng::sdk
