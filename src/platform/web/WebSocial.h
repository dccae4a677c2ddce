#pragma once
// Analytics in the page: as on the desktop (a JSON line per event in the data directory's
// events.jsonl), and each line also goes to the browser's console and to local storage
// (the key "duel.events", lines joined by newlines), where a player or a test can read them.
// The bot of "?bot=1" keeps its events apart, under "duel.bot.events".
#include "platform/sdk/DesktopSocial.h"

namespace eng::web {

class WebSocial final : public sdk::DesktopSocial {
public:
    static constexpr const char* kStorageKey = "duel.events";
    static constexpr const char* kBotStorageKey = "duel.bot.events";
    explicit WebSocial(const char* storageKey = kStorageKey) : storageKey_(storageKey) {}
    void LogAppEvent(std::string_view name, std::optional<float> valueToSum,
                     const std::optional<sdk::EventParameters>& parameters) override;

private:
    const char* storageKey_;
};

}  // namespace eng::web
