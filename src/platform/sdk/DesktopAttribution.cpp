#include "platform/sdk/DesktopAttribution.h"

#include "platform/log/Log.h"

namespace eng::sdk {

// The key and the id are build settings that must never reach a log.
void DesktopAttribution::Init(std::string_view, std::string_view) { Log::Info("Install attribution: start-up accepted"); }

void DesktopAttribution::Start() { Log::Info("Install attribution: tracking begun"); }

}  // namespace eng::sdk
