#pragma once
// The parts of the level scene that the game finds by their place among their parent's
// children rather than by name: one accessor per convention, so that the convention is written
// once. The scene's builders put each child there, and the scene's tests check it through these.
// Each returns null where the scene lacks the child (or is given no parent); the caller logs.
#include "platform/object/Transform.h"

namespace game::child {

inline eng::Transform* At(const eng::Transform* parent, int index) {
    return parent != nullptr ? parent->GetChild(index) : nullptr;
}

// The duel's bullet counter: child i is the slot of shot i + 1; a slot's first child is its icon.
inline eng::Transform* BulletSlot(const eng::Transform* counter, int shot) { return At(counter, shot); }
inline eng::Transform* BulletIcon(const eng::Transform* slot) { return At(slot, 0); }

// A fighter's skin parent (and the skin offer's): child i is skin i.
inline eng::Transform* Skin(const eng::Transform* skinParent, int id) { return At(skinParent, id); }

// A gun's muzzle point: its first child carries the muzzle flash (the player's second the laser).
inline eng::Transform* MuzzleFlash(const eng::Transform* shootSpot) { return At(shootSpot, 0); }

// An exploding barrel: its first child is the explosion, hidden until it blows up.
inline eng::Transform* Explosion(const eng::Transform* barrel) { return At(barrel, 0); }

// A bonus level's bottle: its first child is the broken bottle (hidden), whose children are the shards.
inline eng::Transform* BrokenBottle(const eng::Transform* bottle) { return At(bottle, 0); }

// A "BottleBreakText" pop-up: child 0 the coin, child 1 the amount's text.
inline eng::Transform* PopupAmount(const eng::Transform* popup) { return At(popup, 1); }

// The bonus level's reload icons: child i stands for reload i + 1.
inline eng::Transform* ReloadIcon(const eng::Transform* container, int reload) { return At(container, reload); }

// A captioned button: its first child holds the caption's text.
inline eng::Transform* Caption(const eng::Transform* button) { return At(button, 0); }

// The rating prompt's row: child i is the star of rating i + 1.
inline eng::Transform* Star(const eng::Transform* row, int index) { return At(row, index); }

// An aim row: child i is aim point i.
inline eng::Transform* AimPoint(const eng::Transform* row, int index) { return At(row, index); }

}  // namespace game::child
