#pragma once
// The install-attribution service: started once per launch, nothing is read back.
#include <string_view>

namespace eng::sdk {

class AttributionService {
public:
    virtual ~AttributionService() = default;
    // Hands over the developer key and the store's app id; no conversion-data listener.
    virtual void Init(std::string_view devKey, std::string_view appId) = 0;
    // Begins tracking after Init.
    virtual void Start() = 0;
};

}  // namespace eng::sdk
