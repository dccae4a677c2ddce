#pragma once
// An interface image that shows a render texture, the picture a camera draws into. While one
// is shown, the renderer draws that camera's picture; while none is, the camera costs nothing.
#include <memory>

#include "platform/camera/RenderTexture.h"
#include "platform/ui/Graphic.h"

namespace eng {

class RawImage final : public Graphic {
public:
    RawImage() = default;
    explicit RawImage(std::shared_ptr<const RenderTexture> t) : texture(std::move(t)) {}

    // Null draws a plain rectangle of the colour, as an image without a picture does.
    std::shared_ptr<const RenderTexture> texture;

    GraphicKind kind() const override { return GraphicKind::RawImage; }
};

}  // namespace eng
