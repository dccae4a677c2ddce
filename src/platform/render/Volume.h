#pragma once
// The post-processing volume: a profile of overrides that the renderer applies to the whole
// picture. Only data lives here; the renderer reads the active overrides of every enabled
// volume each frame.
//
//   ColorCurves       remaps colours through curves; the game's profile holds curves that take
//                     the saturation away, so switching it on turns the picture grey.
//   ColorAdjustments  colour filter (multiplied into the picture; white = no tint), exposure,
//                     contrast, saturation.
#include <memory>
#include <vector>

#include "platform/math/Math.h"
#include "platform/object/Component.h"

namespace eng {

class VolumeComponent {
public:
    virtual ~VolumeComponent() = default;
    bool active = true;
};

// A curve of (x, y) keys, x ascending, evaluated linearly and held beyond its ends.
struct Curve {
    std::vector<Vec2> keys;
    float Evaluate(float x, float fallback) const;
};

class ColorCurves final : public VolumeComponent {
public:
    // Output level by input level (0..1) for all channels; empty = identity.
    Curve master;
    // Saturation factor by hue (0..1); empty = unchanged. All zero = greyscale.
    Curve hueVsSat;
    // Saturation factor by saturation (0..1); empty = unchanged.
    Curve satVsSat;

    // The curves applied to one colour (what a shader would do, for tests and software paths).
    Color Apply(const Color& c) const;
};

class ColorAdjustments final : public VolumeComponent {
public:
    Color colorFilter = Color::White();
    float postExposure = 0.f;  // stops
    float contrast = 0.f;      // -100..100
    float saturation = 0.f;    // -100..100
};

class VolumeProfile {
public:
    template <class T>
    T& Add() {
        auto c = std::make_unique<T>();
        T& ref = *c;
        components_.push_back(std::move(c));
        return ref;
    }
    template <class T>
    bool TryGet(T*& out) const {
        for (const auto& c : components_) {
            if (auto* t = dynamic_cast<T*>(c.get())) {
                out = t;
                return true;
            }
        }
        out = nullptr;
        return false;
    }
    const std::vector<std::unique_ptr<VolumeComponent>>& components() const { return components_; }

private:
    std::vector<std::unique_ptr<VolumeComponent>> components_;
};

class Volume final : public Component {
public:
    bool isGlobal = true;
    float weight = 1.f;
    float priority = 0.f;
    std::shared_ptr<VolumeProfile> profile;
};

}  // namespace eng
