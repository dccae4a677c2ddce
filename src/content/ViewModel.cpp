#include "content/ViewModel.h"

#include <algorithm>
#include <cmath>

#include "content/Effects.h"
#include "fighters/PlayerController.h"
#include "platform/camera/Camera.h"
#include "platform/fx/FxWorld.h"
#include "platform/fx/LineRenderer.h"
#include "platform/object/GameObject.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Scene.h"
#include "platform/screen/Screen.h"
#include "platform/time/Time.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/window/Window.h"

namespace content {

namespace {

using eng::Rect;
using eng::Vec3;

// The way the camera moves off the main one, in its own axes: left, up and back, so the drawn
// arm goes right, down and a little smaller, towards the corner it comes in from.
const Vec3 kShiftWay = glm::normalize(Vec3(-0.6f, -0.35f, -0.5f));
constexpr float kMaxShift = 0.6f;
constexpr float kShiftStep = 0.01f;
// How fast a shift no longer needed is given back (metres per second): slowly, so that the
// arm does not swim with the crosshair.
constexpr float kRelax = 0.05f;

bool Overlaps(const Rect& a, const Rect& b, float margin) {
    if (a.width <= 0.f || a.height <= 0.f) return false;
    return a.x < b.xMax() + margin && b.x < a.xMax() + margin && a.y < b.yMax() + margin && b.y < a.yMax() + margin;
}

bool Physical(const eng::GameObject& go) {
    return go.GetComponent<eng::Collider>() != nullptr || go.GetComponent<eng::Rigidbody>() != nullptr;
}

void Collect(eng::Scene& s, eng::Transform& root, std::vector<eng::Ref<eng::MeshRenderer>>& parts) {
    std::vector<eng::MeshRenderer*> found;
    root.gameObject().GetComponentsInChildren<eng::MeshRenderer>(found, true);
    for (eng::MeshRenderer* r : found) {
        eng::GameObject& go = r->gameObject();
        if (!Physical(go)) {
            go.SetLayer(kViewModelLayer);
            parts.emplace_back(r);
            continue;
        }
        // The gun itself carries its collider: its look goes to a child on the arm's layer.
        eng::GameObject& look = s.CreateGameObject(go.name() + "Look", &go.transform());
        look.SetLayer(kViewModelLayer);
        auto& copy = look.AddComponent<eng::MeshRenderer>(r->mesh, r->material);
        r->SetEnabled(false);
        parts.emplace_back(&copy);
    }
}

}  // namespace

Rect ViewModelRig::PartAt(const eng::MeshRenderer& r, const Vec3& shift) const {
    const eng::Camera* main = Main.get();
    if (main == nullptr || !r.isActiveAndEnabled() || !r.mesh) return Rect{};
    const eng::Mat4 view = main->worldToCameraMatrix();
    const eng::Mat4 proj = main->projectionMatrix();
    const float w = static_cast<float>(eng::Screen::width), h = static_cast<float>(eng::Screen::height);
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    const Vec3 lo = r.mesh->boundsMin(), hi = r.mesh->boundsMax();
    const eng::Mat4 world = r.transform().localToWorldMatrix();
    for (int c = 0; c < 8; ++c) {
        const Vec3 corner((c & 1) ? hi.x : lo.x, (c & 2) ? hi.y : lo.y, (c & 4) ? hi.z : lo.z);
        eng::Vec4 p = view * (world * eng::Vec4(corner, 1.f));
        p -= eng::Vec4(shift, 0.f);
        // Behind the near plane: clamp it there, which only widens the rectangle.
        p.z = std::max(p.z, main->nearClipPlane);
        const eng::Vec4 clip = proj * p;
        const float sx = (clip.x / clip.w * 0.5f + 0.5f) * w, sy = (clip.y / clip.w * 0.5f + 0.5f) * h;
        x0 = std::min(x0, sx), y0 = std::min(y0, sy), x1 = std::max(x1, sx), y1 = std::max(y1, sy);
    }
    // What is off the screen covers nothing.
    x0 = std::max(x0, 0.f), y0 = std::max(y0, 0.f), x1 = std::min(x1, w), y1 = std::min(y1, h);
    if (x1 <= x0 || y1 <= y0) return Rect{};
    return Rect{x0, y0, x1 - x0, y1 - y0};
}

std::vector<Rect> ViewModelRig::PartsAt(const Vec3& shift) const {
    std::vector<Rect> out;
    for (const auto& ref : Parts) {
        if (const eng::MeshRenderer* r = ref.get()) {
            const Rect part = PartAt(*r, shift);
            if (part.width > 0.f) out.push_back(part);
        }
    }
    return out;
}

bool ViewModelRig::ClearAt(const Vec3& shift) const {
    for (const auto& ref : KeepClear) {
        const eng::Graphic* g = ref.get();
        // What the screen shows now, and what it may show at any moment (the reload button
        // that comes up with the last shot): whatever stands on a shown canvas.
        const eng::Canvas* canvas = g != nullptr ? eng::Canvas::Of(g->gameObject()) : nullptr;
        if (canvas == nullptr || !canvas->enabled()) continue;
        const Rect r = g->screenRect();
        if (r.width <= 0.f) continue;
        for (const auto& part : Parts) {
            const eng::MeshRenderer* m = part.get();
            if (m != nullptr && Overlaps(PartAt(*m, shift), r, kMargin)) return false;
        }
    }
    return true;
}

void ViewModelRig::Fit() {
    float needed = kMaxShift;
    for (float t = 0.f; t <= kMaxShift; t += kShiftStep) {
        if (ClearAt(kShiftWay * t)) {
            needed = t;
            break;
        }
    }
    push_ = needed >= push_ ? needed : std::max(needed, push_ - kRelax * eng::Time::unscaledDeltaTime);
    shift_ = kShiftWay * push_;
}

void ViewModelRig::LateUpdate() {
    eng::Camera* cam = gameObject().GetComponent<eng::Camera>();
    if (cam == nullptr || Main == nullptr || !eng::Window::IsOpen()) return;
    const eng::Canvas* menu = HiddenWith.get();
    const bool shown = menu == nullptr || !menu->enabled();
    if (cam->enabled() != shown) cam->SetEnabled(shown);
    if (!shown) return;
    cam->fieldOfView = Main->fieldOfView;
    cam->nearClipPlane = 0.02f;
    Fit();
    // The effects' punch moves the picture; the arm kicks with it, a little more.
    const eng::FxWorld& fx = eng::FxWorld::Get();
    transform().SetLocalPosition(shift_ + fx.kickOffset() * 1.5f);
    transform().SetLocalRotation(eng::EulerDegrees(fx.kickPitch() * 0.6f, 0.f, 0.f));
}

ViewModelRig* BuildViewModel(eng::Scene& s, eng::Camera& main, const FighterRig& player, eng::Canvas& menu,
                             const std::vector<eng::Graphic*>& keepClear) {
    if (!fx::Shown()) return nullptr;
    eng::GameObject& go = s.CreateGameObject("ViewModelCamera", &main.transform());
    auto& cam = go.AddComponent<eng::Camera>();
    cam.clearFlags = eng::Camera::ClearFlags::Depth;
    cam.cullingMask = 1u << kViewModelLayer;
    cam.depth = 1.f;
    cam.fieldOfView = main.fieldOfView;
    cam.nearClipPlane = 0.02f;
    main.cullingMask &= ~(1u << kViewModelLayer);
    auto& rig = go.AddComponent<ViewModelRig>();
    rig.Main = &main;
    rig.HiddenWith = &menu;
    if (player.gun != nullptr) Collect(s, *player.gun, rig.Parts);
    if (eng::Transform* skins = player.controller != nullptr ? player.controller->SkinParent.get() : nullptr)
        Collect(s, *skins, rig.Parts);
    // The laser leaves the drawn muzzle.
    if (player.shootSpot != nullptr) {
        std::vector<eng::LineRenderer*> lines;
        player.shootSpot->gameObject().GetComponentsInChildren<eng::LineRenderer>(lines, true);
        for (eng::LineRenderer* l : lines) l->gameObject().SetLayer(kViewModelLayer);
    }
    for (eng::Graphic* g : keepClear) rig.KeepClear.emplace_back(g);
    return &rig;
}

}  // namespace content
