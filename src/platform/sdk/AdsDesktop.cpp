/*
 * Simulates an ad network on the local machine: loads are timers, a full-screen ad is an overlay
 * with a countdown, a banner is a rectangle, and remote variables come from a JSON file. A unit
 * has to be loaded, become ready and be shown, and each showing uses up the load. Advance moves
 * all the timers by real seconds. Outcomes are posted to the base class's queue instead of being
 * raised on the spot, so handlers never run in the middle of a state change here.
 */
#include "platform/sdk/AdsDesktop.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/screen/Screen.h"
#include "platform/storage/AtomicFile.h"
#include "platform/storage/DataDir.h"

namespace eng::sdk {

namespace {

// Time left below this counts as none: sums of float frame times miss by a few ulps.
constexpr float kTimeEpsilon = 1e-5f;

// Both the drawn button and the press test use this rectangle, so they cannot drift apart. On a
// 540 x 960 screen without a cutout, size is 48.6 rounded to 49 and margin 19.6 rounded to 20,
// which puts the corner at x 471, y 891, counted from the bottom left.
ScreenRect CloseButtonRect() {
    const float w = static_cast<float>(Screen::width);
    const float h = static_cast<float>(Screen::height);
    const float size = std::max(32.f, std::round(0.09f * std::min(w, h)));
    const float margin = std::round(size * 0.4f);
    // Clear of what the display hides (a notch, a rounded corner), where a finger cannot reach.
    const ScreenInsets& c = Screen::cutout;
    return ScreenRect{w - c.right - margin - size, h - c.top - margin - size, size, size};
}

}  // namespace

// Reads a comma-separated list. For "load,display" the first item ends at 4 and the second at 12,
// the list's size; start then becomes 13 and the loop ends. Items are not trimmed, so a space
// after the comma makes the name unknown.
DesktopAdOptions DesktopAdOptions::FromEnvironment() {
    DesktopAdOptions options;
    const char* fail = std::getenv(DesktopAdNetwork::kFailEnvironment);
    const std::string list = fail != nullptr ? fail : "";
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = list.find(',', start);
        if (end == std::string::npos) end = list.size();
        const std::string item = list.substr(start, end - start);
        if (item == "load")
            options.failLoads = true;
        else if (item == "display")
            options.failDisplays = true;
        else if (!item.empty())
            Log::Warning(std::string(DesktopAdNetwork::kFailEnvironment) + ": unknown failure '" + item + "'");
        start = end + 1;
    }
    return options;
}

std::string DesktopAdNetwork::RemoteConfigPath() const {
    if (!options_.remoteConfigPath.empty()) return options_.remoteConfigPath;
    return DataDir::Path() + "/" + kRemoteConfigFile;
}

// A missing key only warns. A repeated call posts the notification again but does not reread the
// file; after the first call only a refresh changes the variables.
void DesktopAdNetwork::InitializeSdk() {
    if (!hasKey_) Log::Warning("Ad network: started without an SDK key");
    // The real service comes up with the variables of its last fetch; this one with the file.
    if (!initialized_) ReadRemoteConfig();
    initialized_ = true;
    PostInitialized(AdSdkConfiguration{true});
}

// The answer comes from Advance, so even a zero delay waits for the next step of the clock. Asking
// again while the unit is loading or ready posts nothing.
void DesktopAdNetwork::Load(AdFormat format, std::string_view adUnitId) {
    Slot& slot = slots_[{format, std::string(adUnitId)}];
    if (slot.state != SlotState::Empty) return;  // one ad per unit, already on its way or there
    slot.state = SlotState::Loading;
    slot.untilReady = options_.loadDelay;
}

// Looks up with find, so merely asking never creates a slot.
bool DesktopAdNetwork::IsReady(AdFormat format, std::string_view adUnitId) const {
    auto it = slots_.find({format, std::string(adUnitId)});
    return it != slots_.end() && it->second.state == SlotState::Ready;
}

// The checks run in this order so that a refusal because another ad is up leaves the slot Ready,
// while a simulated display failure uses the ad up and calls for a new load.
void DesktopAdNetwork::Show(AdFormat format, std::string_view adUnitId) {
    const std::string id(adUnitId);
    Slot& slot = slots_[{format, id}];
    if (slot.state != SlotState::Ready) {
        PostDisplayFailed(format, id, AdError::NotReady);
        return;
    }
    if (overlay_) {  // one full-screen ad at a time; this one stays loaded
        PostDisplayFailed(format, id, AdError::DisplayFailed);
        return;
    }
    slot.state = SlotState::Empty;  // shown or not, a loaded ad is used once
    if (options_.failDisplays) {
        PostDisplayFailed(format, id, AdError::DisplayFailed);
        return;
    }
    AdOverlayView view;
    view.format = format;
    view.adUnitId = id;
    view.title = format == AdFormat::Rewarded ? "Rewarded ad" : "Advertisement";
    view.secondsLeft = format == AdFormat::Rewarded ? options_.rewardedSeconds : options_.interstitialSeconds;
    // Rounded up, so 2.3 seconds shows as 3 and 0 appears only when the time is over.
    view.countdown = static_cast<int>(std::ceil(view.secondsLeft));
    // A rewarded ad may be left early, without its reward; an interstitial only after the count.
    view.closeVisible = format == AdFormat::Rewarded || view.secondsLeft <= 0.f;
    overlay_ = std::move(view);
    PostDisplayed(format, id);
    // Advance counts down only from above zero, so a rewarded ad without a countdown has to earn
    // its reward here. It is queued after the displayed notification.
    if (format == AdFormat::Rewarded && overlay_->secondsLeft <= 0.f) {
        overlay_->rewardEarned = true;
        PostReward(id, AdReward{"Reward", 1});
    }
}

// Posts only the hidden notification: a rewarded ad closed before its countdown ends gives no
// reward. Format and id are copied out first because reset destroys the view.
void DesktopAdNetwork::CloseOverlay() {
    if (!overlay_) return;
    const AdFormat format = overlay_->format;
    std::string id = overlay_->adUnitId;
    overlay_.reset();
    PostHidden(format, std::move(id));
}

void DesktopAdNetwork::Advance(float dt) {
    // Posting only queues, so no handler can call Load or Show and change slots_ while this loop
    // walks it.
    for (auto& [key, slot] : slots_) {
        if (slot.state != SlotState::Loading) continue;
        slot.untilReady -= dt;
        if (slot.untilReady > kTimeEpsilon) continue;
        if (options_.failLoads) {
            slot.state = SlotState::Empty;
            PostLoadFailed(key.first, key.second, AdError::NoFill);
        } else {
            slot.state = SlotState::Ready;
            PostLoaded(key.first, key.second);
        }
    }
    if (overlay_ && overlay_->secondsLeft > 0.f) {
        overlay_->secondsLeft -= dt;
        // Without the snap to zero, a leftover of 0.000004 seconds would be rounded up and keep
        // the countdown at 1 for another step.
        if (overlay_->secondsLeft <= kTimeEpsilon) overlay_->secondsLeft = 0.f;
        overlay_->countdown = static_cast<int>(std::ceil(overlay_->secondsLeft));
        if (overlay_->secondsLeft <= 0.f) {
            overlay_->closeVisible = true;
            if (overlay_->format == AdFormat::Rewarded && !overlay_->rewardEarned) {
                overlay_->rewardEarned = true;
                PostReward(overlay_->adUnitId, AdReward{"Reward", 1});
            }
        }
    }
    // A negative value means no refresh is under way. It is set back before the read, so a later
    // request can start a new delay.
    if (remoteRefreshIn_ >= 0.f) {
        remoteRefreshIn_ -= dt;
        if (remoteRefreshIn_ <= kTimeEpsilon) {
            remoteRefreshIn_ = -1.f;
            ReadRemoteConfig();
        }
    }
}

// While the close button is hidden, a press on its place counts as a click on the ad, like a press
// anywhere else.
bool DesktopAdNetwork::HandlePointerDown(Vec2 p) {
    if (!overlay_) return false;
    if (overlay_->closeVisible && CloseButtonRect().Contains(p))
        CloseOverlay();
    else
        PostClicked(overlay_->format, overlay_->adUnitId);
    return true;
}

void DesktopAdNetwork::BeginFrame() {
    // The engine is running under the overlay (no window loop holds it): presses go to the ad.
    if (overlay_ && Input::GetMouseButtonDown(0)) {
        const Vec3 p = Input::mousePosition();
        HandlePointerDown(Vec2(p.x, p.y));
    }
    // Runs after the press, so the press is judged by the overlay as it stood before this frame's
    // step, and what it posted is already queued for this frame's delivery.
    AdMediationService::BeginFrame();
}

// Returns a pointer to one member that each call refills, so callers should ask again each frame.
// Placing the button here lets it follow a resize while the ad is up.
const AdOverlayView* DesktopAdNetwork::Overlay() const {
    if (!overlay_) return nullptr;
    overlayView_ = *overlay_;
    overlayView_.closeButton = CloseButtonRect();
    return &overlayView_;
}

// Creating a unit again starts it over, dropping the earlier colour and visibility. The colour
// must be set afterwards, since SetBannerBackgroundColor ignores an unknown unit.
void DesktopAdNetwork::CreateBanner(std::string_view adUnitId, BannerPosition position) {
    BannerState& b = banners_[std::string(adUnitId)];
    b = BannerState{};
    b.position = position;
}

void DesktopAdNetwork::SetBannerBackgroundColor(std::string_view adUnitId, Color color) {
    if (auto it = banners_.find(adUnitId); it != banners_.end()) it->second.background = color;
}

void DesktopAdNetwork::ShowBanner(std::string_view adUnitId) {
    if (auto it = banners_.find(adUnitId); it != banners_.end())
        it->second.visible = true;
    else
        Log::Warning("Ad network: show of a banner that was never created");
}

void DesktopAdNetwork::HideBanner(std::string_view adUnitId) {
    if (auto it = banners_.find(adUnitId); it != banners_.end()) it->second.visible = false;
}

// Gives the first visible banner in the container's order, so one is drawn even if several are
// shown. At 540 x 960 without a cutout the height is 60, with y 0 at the bottom or 900 at the top.
std::optional<BannerView> DesktopAdNetwork::Banner() const {
    for (const auto& [id, b] : banners_) {
        if (!b.visible) continue;
        const float w = static_cast<float>(Screen::width);
        const float h = static_cast<float>(Screen::height);
        const float height = std::max(50.f, std::round(h * 0.0625f));
        BannerView view;
        view.adUnitId = id;
        view.position = b.position;
        view.background = b.background;
        // Inside the safe area: above a home bar, below a notch, clear of rounded corners.
        const ScreenInsets& c = Screen::cutout;
        const float y = b.position == BannerPosition::BottomCenter ? c.bottom : h - c.top - height;
        view.rect = ScreenRect{c.left, y, std::max(0.f, w - c.left - c.right), height};
        return view;
    }
    return std::nullopt;
}

void DesktopAdNetwork::RefreshRemoteVariables() {
    // A request during a running refresh joins it and does not restart the delay. Reads give the
    // old values until Advance finishes it.
    if (remoteRefreshIn_ < 0.f) remoteRefreshIn_ = options_.loadDelay;
}

std::string DesktopAdNetwork::GetRemoteVariable(std::string_view key, std::string_view defaultValue) const {
    auto it = remote_.find(key);
    return it != remote_.end() ? it->second : std::string(defaultValue);
}

// A missing file empties the variables, an unreadable or malformed one leaves them alone, and a
// good one replaces the whole set, so keys it no longer has disappear.
void DesktopAdNetwork::ReadRemoteConfig() {
    const std::string path = RemoteConfigPath();
    if (!FileExists(path)) {
        remote_.clear();  // no answer from the server: nothing to hand out
        return;
    }
    auto bytes = ReadWholeFile(path, 1u << 20);
    if (!bytes) {
        Log::Warning("Ad network: could not read the remote variables: " + bytes.error());
        return;
    }
    // The last argument turns exceptions off: bad JSON comes back as a discarded value, which the
    // next check catches.
    const nlohmann::json doc = nlohmann::json::parse(bytes->begin(), bytes->end(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        Log::Warning("Ad network: " + path + " is not a JSON object; the remote variables are left as they were");
        return;
    }
    remote_.clear();
    for (const auto& [key, value] : doc.items()) {
        // A null counts as absent, so GetRemoteVariable falls back to the caller's default for
        // that key.
        if (value.is_null()) continue;
        // The server's variables are text; numbers come as their JSON spelling ("45", "2.5").
        remote_[key] = value.is_string() ? value.get<std::string>() : value.dump();
    }
}

}  // namespace eng::sdk
