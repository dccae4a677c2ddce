#pragma once
// Install attribution on a desktop: the start-up is accepted and logged, without its key.
#include "platform/sdk/Attribution.h"

namespace eng::sdk {

class DesktopAttribution : public AttributionService {
public:
    void Init(std::string_view devKey, std::string_view appId) override;
    void Start() override;
};

}  // namespace eng::sdk
