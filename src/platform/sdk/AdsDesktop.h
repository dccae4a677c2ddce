#pragma once
// A local ad network that behaves like the real service on a phone: requested ads become ready
// after a short delay, a full-screen ad covers the game with a countdown and a close control,
// a rewarded ad pays when it has run to its end, the banner is a strip at the screen's edge.
// Loads and displays can be made to fail to exercise the retries. Remote variables come from
// a JSON file standing for the server's answer: {"ad_frequency": "45", "ad_start": 3}.
#include <map>
#include <string>
#include <utility>

#include "platform/sdk/Ads.h"

namespace eng::sdk {

struct DesktopAdOptions {
    float loadDelay = 1.5f;           // seconds from a load request to the ad being ready
    float interstitialSeconds = 5.f;  // countdown before an interstitial can be closed
    float rewardedSeconds = 15.f;     // length of a rewarded ad; the reward comes at its end
    bool failLoads = false;
    bool failDisplays = false;
    std::string remoteConfigPath;  // empty: the data directory's kRemoteConfigFile

    // Defaults, with failures switched on by the environment variable kFailEnvironment:
    // a comma-separated list of "load" and "display".
    static DesktopAdOptions FromEnvironment();
};

class DesktopAdNetwork : public AdMediationService {
public:
    static constexpr const char* kRemoteConfigFile = "remote_config.json";
    static constexpr const char* kFailEnvironment = "DUEL_ADS_FAIL";

    DesktopAdNetwork() : DesktopAdNetwork(DesktopAdOptions::FromEnvironment()) {}
    explicit DesktopAdNetwork(DesktopAdOptions options) : options_(std::move(options)) {}

    void SetFailLoads(bool fail) { options_.failLoads = fail; }
    void SetFailDisplays(bool fail) { options_.failDisplays = fail; }
    const DesktopAdOptions& options() const { return options_; }

    void SetSdkKey(std::string_view key) override { hasKey_ = !key.empty(); }
    void InitializeSdk() override;
    bool IsInitialized() const override { return initialized_; }

    void LoadInterstitial(std::string_view adUnitId) override { Load(AdFormat::Interstitial, adUnitId); }
    bool IsInterstitialReady(std::string_view adUnitId) const override { return IsReady(AdFormat::Interstitial, adUnitId); }
    void ShowInterstitial(std::string_view adUnitId) override { Show(AdFormat::Interstitial, adUnitId); }

    void LoadRewardedAd(std::string_view adUnitId) override { Load(AdFormat::Rewarded, adUnitId); }
    bool IsRewardedAdReady(std::string_view adUnitId) const override { return IsReady(AdFormat::Rewarded, adUnitId); }
    void ShowRewardedAd(std::string_view adUnitId) override { Show(AdFormat::Rewarded, adUnitId); }

    void CreateBanner(std::string_view adUnitId, BannerPosition position) override;
    void SetBannerBackgroundColor(std::string_view adUnitId, Color color) override;
    void ShowBanner(std::string_view adUnitId) override;
    void HideBanner(std::string_view adUnitId) override;

    void RefreshRemoteVariables() override;
    std::string GetRemoteVariable(std::string_view key, std::string_view defaultValue) const override;

    const AdOverlayView* Overlay() const override;
    std::optional<BannerView> Banner() const override;
    bool HandlePointerDown(Vec2 screenPoint) override;
    void BeginFrame() override;

    // Where the remote variables are read from.
    std::string RemoteConfigPath() const;

protected:
    void Advance(float realSeconds) override;

private:
    enum class SlotState { Empty, Loading, Ready };
    struct Slot {
        SlotState state = SlotState::Empty;
        float untilReady = 0.f;
    };
    struct BannerState {
        BannerPosition position = BannerPosition::BottomCenter;
        Color background = Color::White();
        bool visible = false;
    };

    void Load(AdFormat format, std::string_view adUnitId);
    bool IsReady(AdFormat format, std::string_view adUnitId) const;
    void Show(AdFormat format, std::string_view adUnitId);
    void CloseOverlay();
    void ReadRemoteConfig();

    DesktopAdOptions options_;
    bool hasKey_ = false;
    bool initialized_ = false;
    std::map<std::pair<AdFormat, std::string>, Slot> slots_;
    std::map<std::string, BannerState, std::less<>> banners_;
    std::map<std::string, std::string, std::less<>> remote_;
    float remoteRefreshIn_ = -1.f;  // < 0: no refresh under way
    std::optional<AdOverlayView> overlay_;
    mutable AdOverlayView overlayView_;  // overlay_ with the close control placed for the screen
};

}  // namespace eng::sdk
