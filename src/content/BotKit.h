#pragma once
// What the bot's files share: how long it looks before it reacts, and the look-ups that stand
// for a person's eye (is it on screen, which upgrade level, what did the shot strike).
#include <cstdint>
#include <string>

#include "account/AccountMgr.h"
#include "base/SceneNames.h"
#include "platform/object/GameObject.h"
#include "platform/object/Ref.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/scene/SceneManager.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"

namespace content::botkit {

// Frames the bot lets pass before it reacts, like a person who first has to see the change.
inline constexpr uint64_t kMenuLookFrames = 20;
inline constexpr uint64_t kMenuTapFrames = 40;
inline constexpr uint64_t kPurchaseGap = 8;  // between two purchases of one menu visit
inline constexpr uint64_t kRetapFrames = 30;
inline constexpr uint64_t kPressWait = 6;  // frames a tapped button has to show its effect
inline constexpr uint64_t kMinTapGap = 3;  // a tap is down one frame and up the next
inline constexpr uint64_t kReloadDelay = 8;
inline constexpr uint64_t kOfferDelay = 30;
inline constexpr uint64_t kRatingDelay = 10;
inline constexpr uint64_t kNextDelay = 20;
inline constexpr uint64_t kAdCloseDelay = 10;

inline bool Shown(const eng::GameObject* go) { return go != nullptr && go->activeInHierarchy(); }

inline bool CanvasShown(const eng::Canvas* canvas) {
    return canvas != nullptr && canvas->enabled() && canvas->gameObject().activeInHierarchy();
}

inline bool ButtonShown(const eng::Button* button) { return button != nullptr && Shown(&button->gameObject()); }

// The account's level of an upgrade (0 before the first purchase).
inline int32_t UpgradeLevel(game::UpgradeType type) {
    const auto& upgrades = game::AccountMgr::AccountData.Upgrades;
    return upgrades.contains(type) ? upgrades.at(type) : 0;
}

// What a shot's ray met, for the log: the bone of a body part, or the tag (or name) of anything else.
inline std::string HitName(const eng::RaycastHit& hit) {
    const eng::Collider* collider = hit.collider.get();
    if (collider == nullptr) return "";
    const eng::GameObject& go = collider->gameObject();
    if (go.CompareTag(game::tags::kBodyPart)) return go.name();
    if (!go.tag().empty() && go.tag() != "Untagged") return go.tag();
    return go.name();
}

// What a search of the scenes would find, without the search (it walks every component of the
// scene, several times a frame): the one kept from last time while it is alive, active and in
// the active scene, else a new search. The managers stand once in each level scene, and a later
// one would come after it in the search's order, so the kept one is the one a search finds.
template <class T>
T* Kept(eng::Ref<T>& kept) {
    T* t = kept.get();
    if (t == nullptr || t->IsDestroyed() || !t->gameObject().activeInHierarchy() ||
        &t->scene() != eng::SceneManager::ActiveScene()) {
        t = eng::FindObjectOfType<T>();
        kept = t;
    }
    return t;
}

}  // namespace content::botkit
