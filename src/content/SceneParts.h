#pragma once
// Small scene scripts of the level scene: wiring that a scene editor would hold (an object that
// follows a bone, a pooled effect that replays where it is placed, a pooled pop-up that comes
// back opaque, the duel's layers put away under a full-screen one, the look of the rating stars). None
// of them holds a game rule.
#include <cstdint>
#include <vector>

#include "platform/math/Math.h"
#include "platform/object/Component.h"
#include "platform/object/Ref.h"
#include "platform/object/Transform.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Sprite.h"

namespace eng {
class Button;
class Canvas;
class CanvasGroup;
class Graphic;
class Text;
}  // namespace eng

namespace content {

// Keeps this object on a bone: world pose = bone pose x (offset, turn); local scale = size.
// Lets a skin, which lives under the fighter's skin parent, move with the skeleton and the ragdoll.
class FollowBone final : public eng::Component {
public:
    eng::Ref<eng::Transform> Bone;
    eng::Vec3 Offset{0.f};
    eng::Quat Turn{1.f, 0.f, 0.f, 0.f};
    // Only a viewer sees it (a skin's piece, which nothing touches or aims at): without a
    // window it stays where it was put.
    bool SeenOnly = false;

    void OnEnable() override { Follow(); }
    void LateUpdate() override;
    void Follow();

private:
    // What the last follow read and wrote. While the bone and the parent stay as they were
    // then (their change counts, taken when they were clean) and nothing moved this object, a
    // follow would compute the same pose to the bit and set nothing: it is left out.
    bool Unmoved() const;
    bool kept_ = false;
    eng::ObjectId keptBone_;    // by id: a new transform may take a freed one's address
    eng::ObjectId keptParent_;  // the null id for none
    uint32_t keptBoneChanges_ = 0;
    uint32_t keptParentChanges_ = 0;
    eng::Vec3 keptOffset_{0.f};
    eng::Quat keptTurn_{1.f, 0.f, 0.f, 0.f};
    eng::Vec3 keptPosition_{0.f};
    eng::Quat keptRotation_{1.f, 0.f, 0.f, 0.f};
};

// Turns its object slowly about the vertical axis (a model shown on a turntable).
class Turntable final : public eng::Component {
public:
    float DegreesPerSecond = 40.f;

    void Update() override;
};

// A pooled particle effect: the pool shows the copy before it places it, so the burst is fired
// on the copy's first update (where it now stands), and the copy hides itself once the particles
// are gone, ready to be shown again.
class PooledEffect final : public eng::Component {
public:
    void OnEnable() override { pending_ = true; }
    void Update() override;

private:
    bool pending_ = false;
};

// A pooled pop-up text: its users fade it out and hide it without restoring its opacity, so
// every time it is shown again it starts opaque.
class RestoreOpacity final : public eng::Component {
public:
    void OnEnable() override;
};

// On a full-screen layer (the end screen, the skin offer): once its canvas shows, the layers
// that stood over the duel (health bars, tips, the bonus banner) are put away for the rest of
// the scene, so that nothing of them shows through it. The scene reloads after these screens.
class HidesLayersBelow final : public eng::Component {
public:
    std::vector<eng::Ref<eng::Canvas>> Layers;

    void LateUpdate() override;
};

// The rating prompt's row of stars reads as a choice: empty outlines until the pointer is over
// one (hovering with a mouse, or holding a finger on it), then that star and the ones before it
// fill in gold: the rating a release there gives. The stars are the row's children. Only a
// viewer sees the fill (a release rates by the star's own button), so without a window the row
// stays as it was shown.
class StarRow final : public eng::Component {
public:
    eng::Sprite Filled;
    eng::Sprite Empty;
    eng::Color FilledColor = eng::Color::White();
    eng::Color EmptyColor = eng::Color::White();

    void OnEnable() override { Show(0); }
    void Update() override;
    // Stars 1..count filled, the rest empty.
    void Show(int count);

private:
    int shown_ = -1;
};

// The loading cover's words (DUEL, LOADING...) show only while the cover under them is nearly
// opaque, so they never mix with the screen it fades over: the end screen going, the menu
// coming. Its object carries the words' own group; `Cover` is the group the loader fades.
class CoverWords final : public eng::Component {
public:
    eng::Ref<eng::CanvasGroup> Cover;

    // The words' opacity over a cover at `coverAlpha`: none below kFrom, full at 1.
    static constexpr float kFrom = 0.75f;
    static float WordsAlpha(float coverAlpha);

    void LateUpdate() override;
};

// A press on a button that does nothing now (an upgrade card the player cannot pay for has no
// press action): the card shakes a moment and a dull knock sounds, so the tap is seen to have
// landed. Only what the player sees and hears; nothing of the game changes.
class RefusedPress final : public eng::Component {
public:
    eng::Ref<eng::Button> Button;

    static constexpr float kSeconds = 0.3f;
    static constexpr float kAmplitude = 9.f;  // reference units, either side
    static constexpr float kShakesPerSecond = 18.f;

    // Called from the button's own (scene) press action, before the actions code adds: a
    // button without any refuses.
    void Pressed();
    void LateUpdate() override;
    bool shaking() const { return clock_ >= 0.f; }
    // The sideways offset the shake gives at `t` seconds into it.
    static float Offset(float t);

private:
    float clock_ = -1.f;
    float applied_ = 0.f;  // what LateUpdate last added to the local x (taken back first)
};

// On the parent of floating texts (pop-ups, damage numbers, the bonus coins, a group fading as
// one): each shown text fades out as its
// letters rise toward the lowest of the `Over` rectangles that show above it and overlap it
// across (a health bar, the tutorial's tip) or the top of the safe area, and is gone by the time
// it would touch one (then it is hidden, as its own fade would have hidden it). Only its
// opacity changes, never above what its own fade has reached.
class FadeUnder final : public eng::Component {
public:
    std::vector<eng::Ref<eng::Graphic>> Over;
    // How far (reference units) under the ceiling a text begins to fade, and the gap it keeps.
    static constexpr float kBand = 28.f;
    static constexpr float kGap = 4.f;

    void LateUpdate() override;
    // The screen rectangle of a label's letters: capitals and figures stand about 0.8 of its
    // size; across, the width its text lays out to (the box where nothing measures text).
    static eng::Rect Letters(const eng::Text& label);
    // What a group of pieces (a coin beside its amount) covers: its pictures and its letters.
    static eng::Rect Pieces(const eng::Transform& group);
    // The opacity a text may keep with its top `below` under the ceiling, in a band `band` deep.
    static float Allowed(float below, float band);
};

// On the parent of floating pop-ups that stand where something broke (the bonus level's coins
// over its bottles): of two that would overlap, the higher one (the older, further in its rise)
// stays a small gap above the lower, so that bottles broken side by side show each their coins.
class KeepApart final : public eng::Component {
public:
    static constexpr float kGap = 4.f;  // reference units

    void Awake() override { shown_.reserve(16); }
    void LateUpdate() override;

private:
    std::vector<eng::Transform*> shown_;  // kept between frames: no allocation per frame
};

// The duel's pop-ups' parent, held to the bottom with the player's bar, goes up on a tall screen
// as far as keeps it `Under` reference units below the enemy's bar, so that the pop-ups rise
// over the enemy there as on the phone the layout was made for, and never under his bar's reach.
// It also tells the HUD how high the pop-ups' stack may reach: the oldest's letters stay under
// the fading band below `Ceiling` (the enemy's bar) or the top of the safe area, `Head` reference
// units over the middle of a pop-up, so that a short screen closes the stack up rather than
// pushing the oldest out at once.
class HoldUnder final : public eng::Component {
public:
    eng::Ref<eng::Transform> Bar;
    float Under = 0.f;
    eng::Ref<eng::Graphic> Ceiling;
    float Head = 0.f;

    void LateUpdate() override;

private:
    float applied_ = 0.f;  // what LateUpdate last added to the local y (taken back first)
};

// On a screen wider than tall, a full-screen layer made for a phone would stand in a narrow
// column at the scale of the screen's small height: its two parts stand side by side instead,
// each in a half of the safe area, as large as both fit (never past `MostScale` times the
// canvas's own factor), and go back to the column when the screen turns upright. The parts are
// poses under elements the layout places (at no offset from them upright); each one's extent is
// what it covers about its origin, in reference units.
class SideBySide final : public eng::Component {
public:
    eng::Ref<eng::Transform> Left;
    eng::Ref<eng::Transform> Right;
    eng::Rect LeftExtent;
    eng::Rect RightExtent;
    // Poses that grow as much where they stand (a counter at the top, clear of both halves).
    std::vector<eng::Ref<eng::Transform>> Grown;
    float MostScale = 2.f;

    void LateUpdate() override;
    // The pixels per reference unit of both parts on a wide safe area of w x h pixels, at most `most`.
    float PartScale(float w, float h, float most) const;
};

// The tutorial's tip under the menu's top bar while that shows, and up in the bar's band while
// it does not (the first menu, the duel), where the duel's damage numbers rise clear of it.
class TipPlace final : public eng::Component {
public:
    eng::Ref<eng::Canvas> Menu;
    eng::Ref<eng::GameObject> TopBar;
    float Lift = 0.f;  // reference units up from its place under the bar

    void LateUpdate() override;

private:
    float applied_ = 0.f;  // what LateUpdate last added to the local y (taken back first)
};

}  // namespace content
