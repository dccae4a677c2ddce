#pragma once
// The social service on a desktop: start-up always succeeds, app activations are counted, and
// every analytics event is appended as one JSON line to "events.jsonl" in the data directory.
#include <string>

#include "platform/sdk/Social.h"

namespace eng::sdk {

class DesktopSocial : public SocialService {
public:
    void Init(std::function<void()> onInitComplete, std::function<void(bool)> onHideGame) override;
    bool IsInitialized() const override { return initialized_; }
    void ActivateApp() override { ++activations_; }
    void LogAppEvent(std::string_view name, std::optional<float> valueToSum,
                     const std::optional<EventParameters>& parameters) override;

    int Activations() const { return activations_; }

    static constexpr const char* kEventsFile = "events.jsonl";
    // {"name": "Level Started", "parameters": {"Level": 3}}, keys in their order; no
    // "parameters" when the event has no map; "valueToSum" only when one is given.
    static std::string EventLine(std::string_view name, std::optional<float> valueToSum,
                                 const std::optional<EventParameters>& parameters);

private:
    bool initialized_ = false;
    int activations_ = 0;
    std::function<void(bool)> onHideGame_;
    bool writeFailed_ = false;  // logged once until a write works again
};

}  // namespace eng::sdk
