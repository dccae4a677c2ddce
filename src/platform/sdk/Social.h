#pragma once
// The social service: start-up, app activation and analytics event logging.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace eng::sdk {

// One parameter value of an analytics event. The service decides how each kind is rendered.
using EventValue = std::variant<int32_t, bool, float, std::string>;
// Parameters in the order the event put them in.
using EventParameters = std::vector<std::pair<std::string, EventValue>>;

class SocialService {
public:
    virtual ~SocialService() = default;

    // Starts the service up. `onInitComplete` is called once the start-up has ended, well or
    // not (IsInitialized() tells which); `onHideGame` whenever the service hides the game
    // behind its own interface (false) or shows it again (true). Both on the main thread.
    virtual void Init(std::function<void()> onInitComplete, std::function<void(bool isGameShown)> onHideGame) = 0;
    virtual bool IsInitialized() const = 0;
    // Reports that the app came to the foreground.
    virtual void ActivateApp() = 0;
    // One analytics event. `parameters` empty means the event has no parameter map at all.
    virtual void LogAppEvent(std::string_view name, std::optional<float> valueToSum,
                             const std::optional<EventParameters>& parameters) = 0;
};

}  // namespace eng::sdk
