#pragma once
// The player's own arm and gun, drawn by a camera of their own after the street (depth cleared,
// so the street never cuts into them) and placed by the screen's shape: the camera sits where
// the main one is, shifted just enough that the drawn arm keeps clear of the interface it must
// never cover (the magazine row, the reload button, the upgrade cards). While the menu shows,
// the arm is not drawn at all. Only a viewer sees any of it: the game's arm, gun, muzzle and
// aim are the same objects as before, on the same physics layers, and are never moved.
#include <vector>

#include "content/Fighter.h"
#include "platform/math/Math.h"
#include "platform/object/Component.h"
#include "platform/object/Ref.h"
#include "platform/ui/RectTransform.h"

namespace eng {
class Camera;
class Canvas;
class Graphic;
class MeshRenderer;
class Scene;
}  // namespace eng

namespace content {

// The layer of the player's arm and gun: only the view-model camera draws it.
inline constexpr int kViewModelLayer = 9;

class ViewModelRig final : public eng::Component {
public:
    eng::Ref<eng::Camera> Main;
    // What it draws, and the interface it keeps clear of (their screen rectangles).
    std::vector<eng::Ref<eng::MeshRenderer>> Parts;
    std::vector<eng::Ref<eng::Graphic>> KeepClear;
    // While this canvas shows (the menu), the arm is not drawn.
    eng::Ref<eng::Canvas> HiddenWith;

    // Screen pixels between the arm and what it keeps clear of.
    static constexpr float kMargin = 6.f;

    void LateUpdate() override;

    // The screen rectangles of the drawn arm's parts with the camera shifted by `shift` (in the
    // main camera's own axes), and whether they all keep clear of the interface.
    eng::Rect PartAt(const eng::MeshRenderer& part, const eng::Vec3& shift) const;
    std::vector<eng::Rect> PartsAt(const eng::Vec3& shift) const;
    bool ClearAt(const eng::Vec3& shift) const;
    std::vector<eng::Rect> DrawnParts() const { return PartsAt(shift_); }
    const eng::Vec3& shift() const { return shift_; }

    // Fits the shift to the arm's pose and the screen now.
    void Fit();

private:
    eng::Vec3 shift_{0.f};
    float push_ = 0.f;
};

// Moves the player's arm and gun onto the view-model layer (a renderer on an object with a
// collider or a body goes to a child of its own, so no physics object changes layer), makes
// the camera and leaves the layer out of the main camera. Made only where a renderer draws.
ViewModelRig* BuildViewModel(eng::Scene& s, eng::Camera& main, const FighterRig& player, eng::Canvas& menu,
                             const std::vector<eng::Graphic*>& keepClear);

}  // namespace content
