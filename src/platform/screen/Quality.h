#pragma once
// How much the look may cost on this device: High (the shadow map, every effect) or Low (blob
// shadows, fewer particles, no shadow map) for weak phones. The desktop's --quality and the
// page's ?quality= fix it; otherwise the page picks it by its measured frame time. The renderer
// and the effects read it each frame; headless runs draw nothing and never look.
#include <cstdint>

namespace eng {

enum class Quality : uint8_t { High, Low };

struct Graphics {
    static inline Quality quality = Quality::High;
    static bool Low() { return quality == Quality::Low; }
};

}  // namespace eng
