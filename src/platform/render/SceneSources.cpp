// What the renderer reads from the scene besides mesh renderers: the main camera, the
// post-processing volume, particles and lines.
#include "platform/render/RendererImpl.h"

namespace eng {

bool DefaultView(float aspect, CameraView& out) {
    (void)aspect;
    (void)out;
    return false;
}

PostSettings DefaultPost() { return {}; }

void Renderer::Impl::CollectFx(const CameraView& view) {
    (void)view;
    fxVertices.clear();
}

}  // namespace eng
