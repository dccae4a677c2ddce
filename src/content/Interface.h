#pragma once
// Helpers for the level scene's screen-overlay interface, laid out in pixels for a 540 x 960
// portrait screen (origin bottom left).
#include <string>

#include "platform/math/Math.h"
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
// A root canvas object (layer UI) with an optional panel-opacity group.
eng::Canvas& MakeCanvas(eng::Scene& s, const std::string& name, int order, bool group, bool enabled);
eng::Image& Box(eng::Scene& s, const std::string& name, eng::Transform* parent, eng::Vec2 at, eng::Vec2 size, eng::Color colour,
                bool blocksTaps = false, const char* sprite = nullptr);
eng::Text& Label(eng::Scene& s, const std::string& name, eng::Transform* parent, eng::Vec2 at, eng::Vec2 size,
                 const std::string& text, int fontSize, eng::Color colour = eng::Color::White(),
                 eng::TextAnchor anchor = eng::TextAnchor::MiddleCenter, bool bold = true);
// A button with a background image and a caption as its first child.
eng::Button& CaptionButton(eng::Scene& s, const std::string& name, eng::Transform* parent, eng::Vec2 at, eng::Vec2 size,
                           eng::Color colour, const std::string& caption, int fontSize);

}  // namespace content::ui
