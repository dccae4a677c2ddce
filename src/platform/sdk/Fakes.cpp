/*
 * Records what the game asks of the outside services and lets a test drive the social start-up.
 * Install hands the fakes to Services, which owns them, and keeps plain pointers through which the
 * test scripts and inspects them.
 */
#include "platform/sdk/Fakes.h"

#include <memory>

#include "platform/sdk/Services.h"

namespace eng::sdk {

void FakeSocial::Init(std::function<void()> onInitComplete, std::function<void(bool)> onHideGame) {
    ++initCalls;
    onInitComplete_ = std::move(onInitComplete);
    onHideGame_ = std::move(onHideGame);
    if (completeAtOnce) CompleteInit(true);
}

void FakeSocial::LogAppEvent(std::string_view name, std::optional<float> valueToSum,
                             const std::optional<EventParameters>& parameters) {
    events.push_back(Event{std::string(name), valueToSum, parameters});
}

void FakeSocial::CompleteInit(bool success) {
    // The outcome is stored first, so the handler can read it through IsInitialized().
    initialized = success;
    // The handler may start the service again; take it out first.
    auto handler = std::move(onInitComplete_);
    // A moved-from std::function has an unspecified value; clearing it makes sure a second
    // completion without a new Init calls nothing.
    onInitComplete_ = nullptr;
    if (handler) handler();
}

void FakeSocial::SetGameShown(bool isGameShown) {
    if (onHideGame_) onHideGame_(isGameShown);
}

void FakeAttribution::Init(std::string_view devKey, std::string_view appId) {
    inits.push_back(InitCall{std::string(devKey), std::string(appId)});
}

FakeServices FakeServices::Install() {
    FakeServices f;
    auto social = std::make_unique<FakeSocial>();
    auto attribution = std::make_unique<FakeAttribution>();
    auto haptics = std::make_unique<FakeHaptics>();
    // Taken before the moves below, which leave the local owners null.
    f.social = social.get();
    f.attribution = attribution.get();
    f.haptics = haptics.get();
    Services::SetSocial(std::move(social));
    Services::SetAttribution(std::move(attribution));
    Services::SetHaptics(std::move(haptics));
    return f;
}

}  // namespace eng::sdk
