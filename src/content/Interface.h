#pragma once
// Helpers for the level scene's screen-overlay interface, laid out in the units of a 540 x 960
// portrait reference screen (origin bottom left). Every canvas scales that reference to the
// window; anchors then keep each element at its edge, corner or the middle.
#include <string>

#include "platform/math/Math.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace eng {
class Scene;
class GameObject;
class Transform;
class Canvas;
class Image;
class Button;
}  // namespace eng

namespace content::ui {

constexpr float kWidth = 540.f;
constexpr float kHeight = 960.f;

// An element centred on the screen point `at`.
eng::GameObject& Element(eng::Scene& s, const std::string& name, eng::Transform* parent, eng::Vec2 at, eng::Vec2 size);
// A root canvas object (layer UI) with an optional panel-opacity group, scaled to the window
// from the reference size so that the whole reference rectangle stays on screen.
eng::Canvas& MakeCanvas(eng::Scene& s, const std::string& name, int order, bool group, bool enabled);
eng::Image& Box(eng::Scene& s, const std::string& name, eng::Transform* parent, eng::Vec2 at, eng::Vec2 size, eng::Color colour,
                bool blocksTaps = false, const char* sprite = nullptr);
eng::Text& Label(eng::Scene& s, const std::string& name, eng::Transform* parent, eng::Vec2 at, eng::Vec2 size,
                 const std::string& text, int fontSize, eng::Color colour = eng::Color::White(),
                 eng::TextAnchor anchor = eng::TextAnchor::MiddleCenter, bool bold = true);
// A button with a background image and a caption as its first child.
eng::Button& CaptionButton(eng::Scene& s, const std::string& name, eng::Transform* parent, eng::Vec2 at, eng::Vec2 size,
                           eng::Color colour, const std::string& caption, int fontSize);

// Ties an element, as built, to a point of its parent's rectangle or stretches it over it, so
// that it holds on to its edge, corner or the middle when the window is not the reference
// 540 x 960. Each canvas anchors its own elements where it builds them; elements not anchored
// keep the middle of their parent, and the children of an element go with it.
// False (and an error in the log) if `path` names no element under `root`.
bool Anchor(eng::Transform& root, const std::string& path, eng::AnchorPreset preset);

}  // namespace content::ui
