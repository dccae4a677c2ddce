/*
 * Keeps banner records, ready flags and remote values in maps keyed by ad unit. The service calls
 * change or read those maps, while the script calls set a state and then post the matching
 * notification through the base class. No call here checks that an earlier one took place, so a
 * test can play events in any order.
 */
#include "platform/sdk/AdsFake.h"

namespace eng::sdk {

void FakeAdNetwork::CreateBanner(std::string_view id, BannerPosition position) {
    BannerRecord& b = banners_[std::string(id)];
    // Creating a banner again starts its record over: background, visibility and both counters are
    // lost, so a colour has to be set after this call.
    b = BannerRecord{};
    b.position = position;
}

void FakeAdNetwork::SetBannerBackgroundColor(std::string_view id, Color color) { banners_[std::string(id)].background = color; }

void FakeAdNetwork::ShowBanner(std::string_view id) {
    BannerRecord& b = banners_[std::string(id)];
    b.visible = true;
    ++b.shows;
}

void FakeAdNetwork::HideBanner(std::string_view id) {
    BannerRecord& b = banners_[std::string(id)];
    b.visible = false;
    ++b.hides;
}

// Null for an id no banner call has used. The pointer leads into the map and sees later changes.
const FakeAdNetwork::BannerRecord* FakeAdNetwork::banner(std::string_view id) const {
    auto it = banners_.find(id);
    return it != banners_.end() ? &it->second : nullptr;
}

std::optional<BannerView> FakeAdNetwork::Banner() const {
    // At most one banner is reported, the first visible one in id order: with "a" and "b" both
    // visible, "a" wins.
    for (const auto& [id, b] : banners_) {
        if (!b.visible) continue;
        BannerView view;
        view.adUnitId = id;
        view.position = b.position;
        view.background = b.background.value_or(Color::White());
        return view;
    }
    return std::nullopt;
}

std::string FakeAdNetwork::GetRemoteVariable(std::string_view key, std::string_view defaultValue) const {
    auto it = remote_.find(key);
    return it != remote_.end() ? it->second : std::string(defaultValue);
}

void FakeAdNetwork::CompleteInitialization() {
    initialized_ = true;
    PostInitialized(AdSdkConfiguration{true});
}

void FakeAdNetwork::CompleteLoad(AdFormat format, std::string_view id) {
    // Set before the post, so a handler that asks for readiness finds the ad ready.
    ready_[{format, std::string(id)}] = true;
    PostLoaded(format, std::string(id));
}

void FakeAdNetwork::FailLoad(AdFormat format, std::string_view id, int32_t errorCode) {
    ready_[{format, std::string(id)}] = false;
    PostLoadFailed(format, std::string(id), errorCode);
}

void FakeAdNetwork::SetReady(AdFormat format, std::string_view id, bool ready) { ready_[{format, std::string(id)}] = ready; }

void FakeAdNetwork::FailDisplay(AdFormat format, std::string_view id, int32_t errorCode) {
    PostDisplayFailed(format, std::string(id), errorCode);
}

}  // namespace eng::sdk
