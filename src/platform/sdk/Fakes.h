#pragma once
// Scriptable stand-ins for the outside services: they record every call, and the social one
// finishes its start-up only when the test says so.
#include <string>
#include <vector>

#include "platform/sdk/Attribution.h"
#include "platform/sdk/Haptics.h"
#include "platform/sdk/Social.h"

namespace eng::sdk {

class FakeSocial : public SocialService {
public:
    struct Event {
        std::string name;
        std::optional<float> valueToSum;
        std::optional<EventParameters> parameters;
    };

    void Init(std::function<void()> onInitComplete, std::function<void(bool)> onHideGame) override;
    bool IsInitialized() const override { return initialized; }
    void ActivateApp() override { ++activations; }
    void LogAppEvent(std::string_view name, std::optional<float> valueToSum,
                     const std::optional<EventParameters>& parameters) override;

    // Ends a pending start-up with the given outcome and calls its completion handler.
    void CompleteInit(bool success);
    // The service hides the game (false) or shows it again (true).
    void SetGameShown(bool isGameShown);

    // When true, Init completes at once with success (like the desktop service).
    bool completeAtOnce = false;

    bool initialized = false;
    int initCalls = 0;
    int activations = 0;
    std::vector<Event> events;

private:
    std::function<void()> onInitComplete_;
    std::function<void(bool)> onHideGame_;
};

class FakeAttribution : public AttributionService {
public:
    void Init(std::string_view devKey, std::string_view appId) override;
    void Start() override { ++starts; }

    struct InitCall {
        std::string devKey;
        std::string appId;
    };
    std::vector<InitCall> inits;
    int starts = 0;
};

class FakeHaptics : public HapticsService {
public:
    void Pulse(HapticKind kind) override { pulses.push_back(kind); }
    void Vibrate() override { ++vibrations; }

    std::vector<HapticKind> pulses;
    int vibrations = 0;
};

// Installs a fresh fake of each service and hands them out; for test fixtures. The pointers
// stay valid until the next Install or Services::Reset.
struct FakeServices {
    FakeSocial* social = nullptr;
    FakeAttribution* attribution = nullptr;
    FakeHaptics* haptics = nullptr;

    static FakeServices Install();
};

}  // namespace eng::sdk
