#pragma once
// The duel's effects as a player sees them: muzzle flashes and smoke, tracers, casings, blood,
// sparks, dust, glass and the barrel's explosion, and the camera's punch and shake. All of it
// goes to the viewer's effect world (eng::FxWorld), and only while a renderer draws: a
// headless run makes none of it and nothing here touches the game.
#include <cstdint>

#include "platform/math/Math.h"
#include "platform/object/Component.h"

namespace game {
struct ShotFx;
}

namespace eng {
class Scene;
}

namespace content {

// The effects' recipes, at a point of the world.
namespace fx {
enum class Burst : uint8_t { Blood, Sparks, Glass, Explosion, Dust };
// `facing`: which way the burst opens (the shooter's side for a hit).
void Emit(Burst burst, const eng::Vec3& at, const eng::Vec3& facing, float delay = 0.f);
// A shot: the flash (lighting the shooter), smoke, the tracer, the player's casing, punch and
// recoil, and a puff where it struck scenery. `gunRight`: the gun's right as drawn, where
// casings fly. The player's gun is drawn by a camera of its own: `drawnMuzzle` is where its
// muzzle shows in the street's picture (the tracer starts there), and `gunLayer` is the layer
// its flash, smoke and casing are drawn with.
void Shot(const game::ShotFx& shot, const eng::Vec3& gunRight, const eng::Vec3& drawnMuzzle, uint8_t gunLayer);
// True while a renderer draws, so the effects are worth making.
bool Shown();
}  // namespace fx

// Plays a burst where its object is shown: a pooled hit effect or the barrel's explosion. In
// the first update after it is shown, since the pool places a copy after showing it.
class FxBurst final : public eng::Component {
public:
    fx::Burst Kind = fx::Burst::Blood;
    void OnEnable() override { pending_ = true; }
    void Update() override;

private:
    bool pending_ = false;
};

// Steps the effect world with the game's time, hears the duel's shots, and clears the effects
// when the scene goes. One per level scene.
class FxDirector final : public eng::Component {
public:
    void Awake() override;
    void LateUpdate() override;
    void OnDestroy() override;

private:
    void OnShot(const game::ShotFx& shot);
};

// The director's object, made only when a renderer draws.
void BuildEffects(eng::Scene& s);

}  // namespace content
