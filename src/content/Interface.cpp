/*
 * Builds interface objects in code, in the units of the reference screen. Element gives the object
 * its layer, place and rectangle; the box, label and button helpers put their drawing components
 * on top of that. Anchoring is a separate, later step that looks a built element up by its path,
 * so the names given at creation must match the paths used there.
 */
#include "content/Interface.h"

#include "platform/log/Log.h"
#include "platform/object/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

namespace content::ui {

// The position is a point on the reference screen even under a parent, not an offset from it:
// CaptionButton hands its caption the same point as the button itself.
eng::GameObject& Element(eng::Scene& s, const std::string& name, eng::Transform* parent, eng::Vec2 at, eng::Vec2 size) {
    eng::GameObject& go = s.CreateGameObject(name, parent);
    go.SetLayer(eng::Layers::UI);
    go.transform().SetPosition(eng::Vec3(at.x, at.y, 0.f));
    go.AddComponent<eng::RectTransform>(size);
    return go;
}

eng::Canvas& MakeCanvas(eng::Scene& s, const std::string& name, int order, bool group, bool enabled) {
    eng::GameObject& go = s.CreateGameObject(name);
    go.SetLayer(eng::Layers::UI);
    go.AddComponent<eng::RectTransform>(eng::Vec2(kWidth, kHeight), eng::Vec2(0.f));
    go.AddComponent<eng::CanvasScaler>(eng::Vec2(kWidth, kHeight), eng::CanvasScaler::ScreenMatchMode::Expand).portraitColumn =
        true;
    auto& canvas = go.AddComponent<eng::Canvas>(order);
    if (group) go.AddComponent<eng::CanvasGroup>();
    // Switches only the canvas component; the object and its other components are left as they
    // are.
    canvas.SetEnabled(enabled);
    return canvas;
}

eng::Image& Box(eng::Scene& s, const std::string& name, eng::Transform* parent, eng::Vec2 at, eng::Vec2 size, eng::Color colour,
                bool blocksTaps, const char* sprite) {
    auto& image = Element(s, name, parent, at, size).AddComponent<eng::Image>();
    image.color = colour;
    image.raycastTarget = blocksTaps;
    // Without a sprite name the image keeps the sprite it was constructed with.
    if (sprite != nullptr) image.sprite = eng::Sprite(sprite);
    return image;
}

eng::Text& Label(eng::Scene& s, const std::string& name, eng::Transform* parent, eng::Vec2 at, eng::Vec2 size,
                 const std::string& text, int fontSize, eng::Color colour, eng::TextAnchor anchor, bool bold) {
    auto& label = Element(s, name, parent, at, size).AddComponent<eng::Text>(text);
    label.fontSize = fontSize;
    label.color = colour;
    label.alignment = anchor;
    label.bold = bold;
    // A label often lies over something that can be tapped; CaptionButton's caption covers the
    // whole button and must not take its taps.
    label.raycastTarget = false;
    return label;
}

eng::Button& CaptionButton(eng::Scene& s, const std::string& name, eng::Transform* parent, eng::Vec2 at, eng::Vec2 size,
                           eng::Color colour, const std::string& caption, int fontSize) {
    eng::GameObject& go = Element(s, name, parent, at, size);
    auto& image = go.AddComponent<eng::Image>(eng::Sprite("rounded"));
    image.color = colour;
    auto& button = go.AddComponent<eng::Button>();
    Label(s, "Text", &go.transform(), at, size, caption, fontSize);
    return button;
}

bool Anchor(eng::Transform& root, const std::string& path, eng::AnchorPreset preset) {
    eng::Transform* t = root.Find(path);
    // A path that finds nothing and an element without a RectTransform both end as null here, so
    // they give the same error and false.
    eng::RectTransform* rt = t != nullptr ? t->gameObject().GetComponent<eng::RectTransform>() : nullptr;
    if (rt == nullptr) {
        eng::Log::Error("Interface: no element " + root.gameObject().name() + "/" + path + " to anchor");
        return false;
    }
    rt->SetAnchors(preset);
    return true;
}

}  // namespace content::ui
