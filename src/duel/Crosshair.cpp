/*
 * Moves the aim marker over the screen from one aim point to the next. SetShootSpots has to come
 * before Show, which picks the first target from those rows and sets Started; until then Update
 * does nothing. Each Update steps the marker towards NewPosition, draws a new target on arrival
 * and stores the world points under both, which the next frame uses if the view has changed.
 */
#include "duel/Crosshair.h"

#include <algorithm>
#include <string>

#include "base/SceneChildren.h"
#include "platform/camera/Camera.h"
#include "platform/log/Log.h"
#include "platform/object/GameObject.h"
#include "platform/object/Transform.h"
#include "platform/random/Random.h"
#include "platform/screen/Screen.h"
#include "platform/time/Time.h"
#include "platform/tween/Tween.h"
#include "world/GameMgr.h"

namespace game {

namespace {

// Straight-line step towards `target`, landing on it exactly once it is within reach.
eng::Vec3 MoveTowards(const eng::Vec3& current, const eng::Vec3& target, float maxDelta) {
    const eng::Vec3 d = target - current;
    const float dist = glm::length(d);
    // Landing exactly avoids overshoot: at 350 pixels per second a 0.02 s frame covers 7 pixels,
    // so a target 5 pixels away is reached. The zero test keeps the division below defined.
    if (dist <= maxDelta || dist == 0.f) return target;
    return current + d / dist * maxDelta;
}

}  // namespace

void Crosshair::Awake() {
    if (CrosshairImage == nullptr) CrosshairImage = gameObject().GetComponent<eng::Image>();
}

void Crosshair::SetShootSpots(const ShootSpots& spots) { CurrentShootSpots = spots; }

eng::Vec3 Crosshair::position() const {
    eng::Image* image = CrosshairImage.get();
    return image != nullptr ? image->transform().position() : transform().position();
}

// Writes `out` only on success, so after a failure callers keep the previous NewPosition.
bool Crosshair::ScreenPointOf(int row, int index, eng::Vec3& out) const {
    const auto& rows = CurrentShootSpots.ShootRows;
    if (row < 0 || row >= static_cast<int>(rows.size()) || rows[row] == nullptr) {
        eng::Log::Error("[Crosshair] Aim row " + std::to_string(row) + " is missing.");
        return false;
    }
    eng::Transform* point = child::AimPoint(rows[row], index);
    if (point == nullptr) {
        eng::Log::Error("[Crosshair] Aim row " + std::to_string(row) + " has no aim point " + std::to_string(index) + ".");
        return false;
    }
    out = GameMgr::Instance()->MainCamera->WorldToScreenPoint(point->position());
    return true;
}

void Crosshair::SetStartPosition() {
    Positions = eng::Random::Range(0, 2);
    const auto& rows = CurrentShootSpots.ShootRows;
    // A missing row counts as having no points; ScreenPointOf then logs it and leaves NewPosition
    // alone.
    const int count = Positions < static_cast<int>(rows.size()) && rows[Positions] != nullptr ? rows[Positions]->childCount() : 0;
    const int index = eng::Random::Range(0, count);
    ScreenPointOf(Positions, index, NewPosition);
}

void Crosshair::SetNewPosition() {
    const auto& rows = CurrentShootSpots.ShootRows;
    const int rowCount = static_cast<int>(rows.size());
    // Drawn from the current floor to the last row: with five rows and a floor of 2, that is row
    // 2, 3 or 4. If the lookup fails, the marker is still on its old target, so the next Update
    // draws again.
    const int row = eng::Random::Range(Positions, rowCount);
    const int count = row < rowCount && rows[row] != nullptr ? rows[row]->childCount() : 0;
    const int index = eng::Random::Range(0, count);
    ScreenPointOf(row, index, NewPosition);
    // The floor rises with three chances in four and stops at 3 (or at the last row).
    if (eng::Random::value() <= 0.75f && Positions <= 2) {
        // With three rows and a floor of 2, the raise to 3 is clamped back to 2. The inner max
        // keeps the upper bound at 0 when there are no rows, since std::clamp needs it no lower
        // than the lower one.
        Positions = std::clamp(Positions + 1, 0, std::max(rowCount - 1, 0));
    }
}

void Crosshair::Show() {
    SetStartPosition();
    eng::Image* image = CrosshairImage.get();
    if (image == nullptr) {
        eng::Log::Error("[Crosshair] No crosshair image.");
        return;
    }
    eng::Transform& t = image->transform();
    t.SetPosition(NewPosition);
    Started = true;
    image->gameObject().SetActive(true);
    image->SetEnabled(true);
    // Appears at five times its size and shrinks to normal in a quarter of a second, while Update
    // already moves it.
    t.SetLocalScale(eng::Vec3(5.f));
    eng::Tween::Vector(
        &t, [&t] { return t.localScale(); }, [&t](eng::Vec3 s) { t.SetLocalScale(s); }, eng::Vec3(1.f), 0.25f);
}

bool Crosshair::ViewChanged(const eng::Camera& camera) const {
    // The field of view is compared bit for bit, so while it is being animated each changed value
    // counts as a new view.
    return eng::Screen::width != viewW_ || eng::Screen::height != viewH_ || !eng::SameBits(camera.fieldOfView, viewFov_);
}

void Crosshair::RememberView(const eng::Camera& camera, const eng::Vec3& screenPoint) {
    viewW_ = eng::Screen::width;
    viewH_ = eng::Screen::height;
    viewFov_ = camera.fieldOfView;
    // The z of both screen points is their depth, which the way back to a world point needs.
    markerWorld_ = camera.ScreenToWorldPoint(screenPoint);
    targetWorld_ = camera.ScreenToWorldPoint(NewPosition);
    remembered_ = true;
}

void Crosshair::Update() {
    if (!Started) return;
    eng::Image* image = CrosshairImage.get();
    if (image == nullptr) return;
    eng::Transform& t = image->transform();
    eng::Camera* camera = GameMgr::Instance()->MainCamera.get();
    // The old pixels would aim where the enemy stood on the old screen, for as long as the
    // marker needs to crawl back: put both over what they stood over.
    if (camera != nullptr && remembered_ && ViewChanged(*camera)) {
        // Has to run before the step and before RememberView overwrites the stored points. For
        // example, a marker at the centre of an 800 pixel wide screen goes from x 400 to x 800
        // when the width becomes 1600; crawling there would take over a second.
        t.SetPosition(camera->WorldToScreenPoint(markerWorld_));
        NewPosition = camera->WorldToScreenPoint(targetWorld_);
    }
    const eng::Vec3 pos = MoveTowards(t.position(), NewPosition, Speed * eng::Time::deltaTime);
    t.SetPosition(pos);
    // Picks the next target in the frame it lands on this one.
    if (glm::distance(pos, NewPosition) <= 0.1f) SetNewPosition();
    // Comes last, so that a target picked in this frame is the one stored, together with the view
    // that produced its pixels.
    if (camera != nullptr) RememberView(*camera, pos);
}

void Crosshair::PauseCrosshair() { StartSequence(Pause()); }

eng::Sequence Crosshair::Pause() {
    // A speed of 0 makes the step in Update zero, so the marker holds its place while Update keeps
    // running.
    Speed = 0.f;
    co_await eng::Wait(0.1f);
    // Overlapping pauses: the first to end lets the crosshair go again.
    Speed = kSpeed;
}

void Crosshair::SetCrosshairColor(eng::Color color) {
    if (eng::Image* image = CrosshairImage.get()) image->color = color;
}

}  // namespace game
