#pragma once
// Driving the real level scene from a test the way a player would: load it, tap to start,
// hold the crosshair on a target, fire, reload, press buttons.
#include <functional>
#include <string>

#include "flow/StateMachine.h"
#include "platform/math/Math.h"
#include "platform/object/Transform.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"

namespace level_test {

eng::Transform* FindDeep(eng::Transform& root, const std::string& name);

game::StateMachine& Machine();
// `state` is current and no change of state runs.
bool In(game::State* state);
// Steps frames until `done` holds; false if it still does not after `maxFrames`.
bool RunUntil(const std::function<bool()>& done, int maxFrames = 3000);

// Writes a saved account for the next scene build to read.
void SaveAccount(int level, int currency = 0, int rewardLevel = 0, int healthLevel = 0, int damageLevel = 0);

// Loads the level scene and waits for the menu and for the loading cover to fade out.
void LoadLevel();
// Waits until the loading cover, which takes taps, has faded out.
void WaitForCover();
// A tap on the open street; waits until the duel allows shooting.
void TapToStart();
// A tap on the open street at any screen size: the first point down the screen's middle with
// nothing of the interface under it; waits until the duel allows shooting.
void TapToStartOnOpenStreet();
// A win in a running duel: a moment in, the enemy left one health and shot in the head; waits
// for the end screen.
void WinWithAHeadshot();
// A tap at a screen point; runs the frame it goes down in and the one it comes up in.
void TapAt(eng::Vec3 point);
// The screen rectangle of an element's graphic (empty without one).
eng::Rect RectOf(const eng::GameObject& element);
// A tap at the middle of a button.
void Press(eng::Button& button);

// Holds the crosshair on `target` from now on: every aim row's only point sits at the middle
// of the target's collider (raised by `lift` metres), where the aim ray surely meets it.
void PinOn(eng::Transform& target, float lift = 0.f);
// A tap at the crosshair.
void Fire();
// Waits for the reload button, presses it and waits for the full magazine.
void Reload();

}  // namespace level_test
