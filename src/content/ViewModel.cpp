#include "content/ViewModel.h"

#include <algorithm>
#include <cmath>

#include "base/SceneNames.h"
#include "content/Effects.h"
#include "duel/GameState.h"
#include "fighters/PlayerController.h"
#include "platform/anim/IKChain.h"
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
#include "platform/tween/Tween.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Text.h"
#include "platform/ui/UITween.h"
#include "platform/window/Window.h"

namespace content {

namespace {

using eng::Quat;
using eng::Rect;
using eng::Vec2;
using eng::Vec3;

// Points of the gun in the aim frame: the hand holds it where the arm's reach ends, and the
// gun's middle (between grip and barrel) is what the placement puts on the screen.
const Vec3 kHand{0.f, 0.f, 0.52f};
const Vec3 kGunMiddle{0.f, -0.05f, 0.6f};
// The hand this near its place holds the gun up as it aims.
constexpr float kHeld = 0.03f;
// Frames the arm holds the aim before the place is fitted to it (the reach settles first).
constexpr int kSettleFrames = 3;
// How far ahead of the shoulder the aim frame looks to its aim point (past the enemy).
constexpr float kAimReach = 12.f;
// The angle between the eye's line to the gun and the barrel: a three-quarter view, so the
// gun's side (cylinder, hammer, grip) shows and not only its back.
constexpr float kSideView = 0.7f;  // radians, 40 degrees
// How much the barrel's line on the screen leans to the left of the aim point (a unit vector
// towards the aim point plus this much of one to the left).
constexpr float kLeftward = 0.8f;
// The view-model camera's focal length, in units of the screen's size (below).
constexpr float kFocal = 1.9f;
// The preferred place: the gun's middle this far from the right edge and up from the bottom
// (in the size unit and the screen's height), this large (pixels per metre, in the size unit).
constexpr float kFromRight = 0.2f;
constexpr float kUp = 0.3f;
constexpr float kSize = 1.55f;
// The share of the room beside the size unit that the gun stands in from the right edge.
constexpr float kWideInset = 0.15f;
// Moved aside: the place and the size a fit moves towards when the preferred place would
// cover the interface (which stands low in the middle): to the right, up and smaller.
constexpr float kAsideFromRight = 0.16f;
constexpr float kAsideUp = 0.46f;
constexpr float kAsideShrink = 0.3f;
constexpr float kFitStep = 0.05f;
// How fast a push towards the corner no longer needed is given back (per second): slowly, so
// that the gun does not swim with the crosshair.
constexpr float kRelax = 0.3f;

// The screen's size unit: its width, or on a screen wider than a tall phone its height's
// share of that width, so the gun is as large beside a portrait column as on a phone.
float SizeUnit(float w, float h) { return std::min(w, h * 0.75f); }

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

// The points of a mesh that stand out furthest along many directions: their screen rectangle
// is the mesh's own within a pixel or two, far tighter than its box's corners give for a limb
// seen at a slant.
std::vector<Vec3> Extremes(const eng::Mesh& mesh) {
    std::vector<Vec3> out;
    if (mesh.positions.empty()) return out;
    for (int x = -2; x <= 2; ++x)
        for (int y = -2; y <= 2; ++y)
            for (int z = -2; z <= 2; ++z) {
                if (std::max({std::abs(x), std::abs(y), std::abs(z)}) != 2) continue;  // the grid's shell
                const Vec3 d(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
                const Vec3* best = &mesh.positions.front();
                for (const Vec3& p : mesh.positions)
                    if (glm::dot(p, d) > glm::dot(*best, d)) best = &p;
                if (std::find(out.begin(), out.end(), *best) == out.end()) out.push_back(*best);
            }
    return out;
}

eng::Mat4 ViewOf(const Vec3& position, const Quat& rotation) {
    return glm::inverse(glm::translate(eng::Mat4(1.f), position) * glm::mat4_cast(rotation));
}

}  // namespace

float ViewModelRig::VerticalFov() const {
    const float w = static_cast<float>(eng::Screen::width), h = static_cast<float>(eng::Screen::height);
    if (w <= 0.f || h <= 0.f) return kFieldOfView;
    // The same focal length in the size unit on every shape: the gun is drawn in the same
    // perspective on a phone, a tablet and a landscape window.
    return glm::degrees(2.f * std::atan(h * 0.5f / (kFocal * SizeUnit(w, h))));
}

ViewModelRig::Placement ViewModelRig::Toward(float t) const {
    const float w = static_cast<float>(eng::Screen::width), h = static_cast<float>(eng::Screen::height);
    const float u = SizeUnit(w, h);
    t = eng::Clamp01(t);
    Placement p;
    // Beside a portrait column (a landscape window), a little in from the far edge.
    const float inset = (w - u) * kWideInset;
    p.gun = Vec2(w - inset - u * eng::Lerp(kFromRight, kAsideFromRight, t), h * eng::Lerp(kUp, kAsideUp, t));
    p.pixelsPerMetre = u * kSize * (1.f - kAsideShrink * t);
    return p;
}

ViewModelRig::Placement ViewModelRig::Preferred() const { return Toward(0.f); }

bool ViewModelRig::PoseFor(const Placement& place, Pose& out) const {
    const eng::Camera* main = Main.get();
    const eng::Transform* aim = Aim.get();
    const float w = static_cast<float>(eng::Screen::width), h = static_cast<float>(eng::Screen::height);
    if (main == nullptr || aim == nullptr || w <= 0.f || h <= 0.f || place.pixelsPerMetre <= 0.f) return false;
    const float a = w / h;
    const float tv = std::tan(glm::radians(VerticalFov()) * 0.5f);
    const float depth = h * 0.5f / tv / place.pixelsPerMetre;
    // The gun's middle in the camera's view, on the ray through its screen point.
    const Vec3 q((2.f * place.gun.x / w - 1.f) * tv * a * depth, (2.f * place.gun.y / h - 1.f) * tv * depth, depth);
    const Vec3 toGun = glm::normalize(q);
    // The barrel points up into the street, between the way to the aim point on the screen and
    // the way to the left, turned by the side view's angle from the eye's line to the gun: the
    // gun is seen from its left and a little from above, the hand and sleeve behind it.
    Vec3 aimed = main->WorldToScreenPoint(aim->position() + aim->forward() * kAimReach);
    if (aimed.z <= 0.f) aimed = Vec3(w * 0.5f, h * 0.5f, 1.f);
    const Vec2 gunAt(toGun.x / toGun.z, toGun.y / toGun.z);
    const Vec2 aimAt((2.f * aimed.x / w - 1.f) * tv * a, (2.f * aimed.y / h - 1.f) * tv);
    Vec2 way = aimAt - gunAt;
    way = glm::length(way) > 1e-5f ? glm::normalize(way) : Vec2(-1.f, 0.f);
    way = glm::normalize(way + Vec2(-kLeftward, 0.f));
    float lo = 0.f, hi = 8.f;
    for (int i = 0; i < 24; ++i) {
        const float mid = (lo + hi) * 0.5f;
        const Vec2 v = gunAt + way * mid;
        (std::acos(std::clamp(glm::dot(glm::normalize(Vec3(v, 1.f)), toGun), -1.f, 1.f)) < kSideView ? lo : hi) = mid;
    }
    const Vec3 barrel = glm::normalize(Vec3(gunAt + way * lo, 1.f));
    // The camera's turn takes the barrel's direction in its view onto the aim frame's ahead,
    // the aim frame's up staying up.
    const Vec3 zv = barrel, xv = glm::normalize(glm::cross(Vec3(0.f, 1.f, 0.f), zv)), yv = glm::cross(zv, xv);
    const Vec3 zw = aim->forward(), xw = glm::normalize(glm::cross(Vec3(0.f, 1.f, 0.f), zw)), yw = glm::cross(zw, xw);
    const glm::mat3 turn = glm::mat3(xw, yw, zw) * glm::transpose(glm::mat3(xv, yv, zv));
    out.rotation = glm::normalize(glm::quat_cast(turn));
    out.position = aim->TransformPoint(kGunMiddle) - out.rotation * q;
    return true;
}

Rect ViewModelRig::PartAt(const eng::MeshRenderer& r, const Pose& pose) const {
    if (!r.isActiveAndEnabled() || !r.mesh) return Rect{};
    const float w = static_cast<float>(eng::Screen::width), h = static_cast<float>(eng::Screen::height);
    if (w <= 0.f || h <= 0.f) return Rect{};
    constexpr float kNear = 0.02f;
    const eng::Mat4 view = ViewOf(pose.position, pose.rotation);
    const eng::Mat4 proj = glm::perspectiveLH_NO(glm::radians(VerticalFov()), w / h, kNear, 100.f);
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    const eng::Mesh* mesh = r.mesh.get();
    auto found = extremes_.find(mesh);
    if (found == extremes_.end()) found = extremes_.emplace(mesh, Extremes(*mesh)).first;
    const eng::Mat4 world = view * r.transform().localToWorldMatrix();
    for (const Vec3& point : found->second) {
        eng::Vec4 p = world * eng::Vec4(point, 1.f);
        // Behind the near plane: clamp it there, which only widens the rectangle.
        p.z = std::max(p.z, kNear);
        const eng::Vec4 clip = proj * p;
        const float sx = (clip.x / clip.w * 0.5f + 0.5f) * w, sy = (clip.y / clip.w * 0.5f + 0.5f) * h;
        x0 = std::min(x0, sx), y0 = std::min(y0, sy), x1 = std::max(x1, sx), y1 = std::max(y1, sy);
    }
    // What is wholly off the screen covers nothing.
    if (x1 <= 0.f || y1 <= 0.f || x0 >= w || y0 >= h) return Rect{};
    return Rect{x0, y0, x1 - x0, y1 - y0};
}

std::vector<Rect> ViewModelRig::PartsAt(const Pose& pose) const {
    std::vector<Rect> out;
    for (const auto& ref : Parts) {
        if (const eng::MeshRenderer* r = ref.get()) {
            const Rect part = PartAt(*r, pose);
            if (part.width > 0.f) out.push_back(part);
        }
    }
    return out;
}

std::vector<Rect> ViewModelRig::DrawnGun() const {
    std::vector<Rect> out;
    for (int i = 0; i < GunParts && i < static_cast<int>(Parts.size()); ++i) {
        if (const eng::MeshRenderer* r = Parts[static_cast<std::size_t>(i)].get()) out.push_back(PartAt(*r, drawn_));
    }
    return out;
}

bool ViewModelRig::ClearAt(const Pose& pose) const {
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
            if (m != nullptr && Overlaps(PartAt(*m, pose), r, kMargin)) return false;
        }
    }
    return true;
}

void ViewModelRig::Fit() {
    // Fitted to the gun as it is held: while it comes up from the holster (or falls with its
    // dead owner) it is wherever the animation has it, and the place stays as it was.
    const eng::Transform* hand = Hand.get();
    const eng::Transform* aim = Aim.get();
    const eng::IKChain* arm = Arm.get();
    const bool held = arm != nullptr && arm->isActiveAndEnabled() && hand != nullptr && aim != nullptr &&
                      glm::length(hand->position() - aim->TransformPoint(kHand)) <= kHeld;
    heldFrames_ = held ? heldFrames_ + 1 : 0;
    if (heldFrames_ < kSettleFrames) {
        PoseFor(Toward(push_), pose_);
        return;
    }
    float needed = 1.f;
    Pose pose;
    for (float t = 0.f; t <= 1.f + 1e-4f; t += kFitStep) {
        if (PoseFor(Toward(t), pose) && ClearAt(pose)) {
            needed = t;
            break;
        }
    }
    push_ = needed >= push_ ? needed : std::max(needed, push_ - kRelax * eng::Time::unscaledDeltaTime);
    PoseFor(Toward(push_), pose_);
}

Vec3 ViewModelRig::DrawnPoint(const Vec3& world) const {
    const eng::Camera* main = Main.get();
    const float w = static_cast<float>(eng::Screen::width), h = static_cast<float>(eng::Screen::height);
    if (main == nullptr || w <= 0.f || h <= 0.f) return world;
    const eng::Vec4 q = glm::inverse(transform().localToWorldMatrix()) * eng::Vec4(world, 1.f);
    const eng::Vec4 m = main->worldToCameraMatrix() * eng::Vec4(world, 1.f);
    if (q.z <= 1e-4f || m.z <= 1e-4f) return world;
    const float tv = std::tan(glm::radians(VerticalFov()) * 0.5f);
    const float tm = std::tan(glm::radians(main->fieldOfView) * 0.5f);
    const float k = m.z / q.z * tm / tv;
    return main->transform().TransformPoint(Vec3(q.x * k, q.y * k, m.z));
}

void ViewModelRig::Apply(eng::Camera& cam) {
    const eng::Transform* aim = Aim.get();
    if (aim == nullptr) return;
    // The recoil: the gun turns up about the hand and comes back towards the eye; the camera
    // makes the opposite move.
    const eng::FxWorld& fx = eng::FxWorld::Get();
    const Vec3 pivot = aim->TransformPoint(kHand);
    const Vec3 ahead = aim->forward();
    const Quat kick = glm::angleAxis(glm::radians(fx.gunPitch()), glm::normalize(glm::cross(ahead, aim->up())));
    const Quat undo = glm::conjugate(kick);
    const Quat rotation = undo * pose_.rotation;
    Vec3 position = pivot + undo * (pose_.position - pivot) + ahead * fx.gunBack();
    // The explosion's shake jolts the gun with the picture.
    position += rotation * fx.kickOffset();
    cam.transform().SetPosition(position);
    cam.transform().SetRotation(rotation);
    drawn_ = Pose{position, rotation};
    // The laser runs from the drawn muzzle to the aim point on the screen.
    if (eng::LineRenderer* laser = Laser.get(); laser != nullptr && laser->isActiveAndEnabled()) {
        const eng::Camera* main = Main.get();
        const eng::Vec3 aimed = main->WorldToScreenPoint(aim->position() + ahead * kAimReach);
        const float w = static_cast<float>(eng::Screen::width), h = static_cast<float>(eng::Screen::height);
        const float tv = std::tan(glm::radians(VerticalFov()) * 0.5f);
        if (aimed.z > 0.f) {
            const Vec3 ray((2.f * aimed.x / w - 1.f) * tv * (w / h), (2.f * aimed.y / h - 1.f) * tv, 1.f);
            const Vec3 end = position + rotation * (ray * 6.f);
            laser->SetPositions({Vec3(0.f), laser->transform().InverseTransformPoint(end)});
        }
    }
}

void ViewModelRig::LateUpdate() {
    eng::Camera* cam = gameObject().GetComponent<eng::Camera>();
    if (cam == nullptr || Main == nullptr || !eng::Window::IsOpen()) return;
    bool shown = true;
    for (const auto& canvas : HiddenWith) shown = shown && (canvas == nullptr || !canvas->enabled());
    if (cam->enabled() != shown) cam->SetEnabled(shown);
    if (!shown) return;
    cam->fieldOfView = VerticalFov();
    cam->nearClipPlane = 0.02f;
    for (const auto& piece : Pieces)
        if (FollowBone* f = piece.get(); f != nullptr && f->isActiveAndEnabled()) f->Follow();
    Fit();
    Apply(*cam);
}

ViewModelRig* BuildViewModel(eng::Scene& s, eng::Camera& main, const FighterRig& player, eng::Transform& aim, eng::IKChain* arm,
                             eng::LineRenderer* laser, const std::vector<eng::Canvas*>& hiddenWith,
                             const std::vector<eng::Graphic*>& keepClear) {
    if (!fx::Shown()) return nullptr;
    eng::GameObject& go = s.CreateGameObject("ViewModelCamera", &main.transform());
    auto& cam = go.AddComponent<eng::Camera>();
    cam.clearFlags = eng::Camera::ClearFlags::Depth;
    cam.cullingMask = 1u << kViewModelLayer;
    cam.depth = 1.f;
    cam.fieldOfView = ViewModelRig::kFieldOfView;
    cam.nearClipPlane = 0.02f;
    main.cullingMask &= ~(1u << kViewModelLayer);
    auto& rig = go.AddComponent<ViewModelRig>();
    rig.Main = &main;
    rig.Aim = &aim;
    rig.Hand = player.handR;
    rig.Arm = arm;
    for (eng::Canvas* c : hiddenWith) rig.HiddenWith.emplace_back(c);
    if (player.gun != nullptr) Collect(s, *player.gun, rig.Parts);
    rig.GunParts = static_cast<int>(rig.Parts.size());
    if (eng::Transform* skins = player.controller != nullptr ? player.controller->SkinParent.get() : nullptr) {
        Collect(s, *skins, rig.Parts);
        // The upper arm runs past the eye and the forearm, seen from the gun's side, lies over
        // the street the gun aims at: of the arm only the hand is drawn, holding the grip.
        std::vector<eng::MeshRenderer*> pieces;
        skins->gameObject().GetComponentsInChildren<eng::MeshRenderer>(pieces, true);
        for (eng::MeshRenderer* r : pieces) {
            const std::string& bone = r->gameObject().name();
            if (bone == game::bones::kShoulderR || bone == game::bones::kElbowR) r->SetEnabled(false);
        }
        std::vector<FollowBone*> follows;
        skins->gameObject().GetComponentsInChildren<FollowBone>(follows, true);
        for (FollowBone* f : follows) rig.Pieces.emplace_back(f);
    }
    // The laser leaves the drawn muzzle.
    if (player.shootSpot != nullptr) {
        std::vector<eng::LineRenderer*> lines;
        player.shootSpot->gameObject().GetComponentsInChildren<eng::LineRenderer>(lines, true);
        for (eng::LineRenderer* l : lines) l->gameObject().SetLayer(kViewModelLayer);
    }
    if (laser != nullptr) rig.Laser = laser;
    for (eng::Graphic* g : keepClear) rig.KeepClear.emplace_back(g);
    return &rig;
}

void PromptAtDrawnGun::LateUpdate() {
    std::erase_if(moved_, [](const eng::Ref<eng::GameObject>& m) {
        const eng::GameObject* go = m.get();
        const eng::Text* label = go != nullptr && go->activeSelf() ? go->GetComponent<eng::Text>() : nullptr;
        return label == nullptr || label->text != game::GameState::kReloadPrompt;
    });
    const ViewModelRig* rig = Rig.get();
    const eng::Transform* gun = Gun.get();
    const eng::Camera* main = rig != nullptr ? rig->Main.get() : nullptr;
    const float unit = std::abs(transform().lossyScale().y);
    if (main == nullptr || gun == nullptr || unit <= 0.f) return;
    for (eng::Transform* child : transform().children()) {
        eng::GameObject& go = child->gameObject();
        const eng::Text* label = go.activeSelf() ? go.GetComponent<eng::Text>() : nullptr;
        if (label == nullptr || label->text != game::GameState::kReloadPrompt) continue;
        if (std::any_of(moved_.begin(), moved_.end(), [&](const eng::Ref<eng::GameObject>& m) { return m.get() == &go; }))
            continue;
        // Shown this frame at the street's picture of the gun: over to just above the drawn one.
        Vec3 drawn = main->WorldToScreenPoint(rig->DrawnPoint(gun->position()));
        bool any = false;
        float x0 = 0.f, x1 = 0.f, y1 = 0.f;
        for (const Rect& r : rig->DrawnGun()) {
            if (r.width <= 0.f || r.height <= 0.f) continue;  // not drawn
            x0 = any ? std::min(x0, r.x) : r.x, x1 = any ? std::max(x1, r.xMax()) : r.xMax();
            y1 = any ? std::max(y1, r.yMax()) : r.yMax();
            any = true;
        }
        if (any) drawn = Vec3((x0 + x1) * 0.5f, y1 + FadeUnder::Letters(*label).height * 0.5f, 0.f);
        const Vec3 at = child->position();
        eng::Vec3 p = child->localPosition();
        p += Vec3((drawn.x - at.x) / unit, (drawn.y - at.y) / unit, 0.f);
        child->SetLocalPosition(p);
        // Its letters in the safe area from the start of the rise to its end.
        float sx0 = 0.f, sy0 = 0.f, sx1 = 0.f, sy1 = 0.f;
        eng::Screen::SafeArea(sx0, sy0, sx1, sy1);
        const Rect r = FadeUnder::Letters(*label);
        const float top = r.yMax() + kRise * unit;
        const float dx = r.x < sx0 ? sx0 - r.x : (r.xMax() > sx1 ? sx1 - r.xMax() : 0.f);
        const float dy = r.y < sy0 ? sy0 - r.y : (top > sy1 ? sy1 - top : 0.f);
        p += Vec3(dx / unit, dy / unit, 0.f);
        child->SetLocalPosition(p);
        eng::Tween::KillAll(child);
        eng::TweenLocalMoveY(*child, p.y + kRise, kRiseSeconds);
        moved_.emplace_back(&go);
    }
}

}  // namespace content
