/*
 * Small behaviours that place, fade or hide parts of the scene and the HUD, redone each frame from
 * the current state. Those that follow or fit something read where the other object stands, work
 * out where their own should be, and write only the difference. A shift laid over somebody else's
 * layout is remembered in applied_ and taken off before the next one is worked out, so shifts
 * don't add up. Distances measured on the screen are divided by the lossy scale, which turns
 * pixels into the local units that the constants are given in.
 */
#include "content/SceneParts.h"

#include <algorithm>
#include <cmath>

#include "fighters/AudioMgr.h"
#include "ui/UIMgr.h"

#include "platform/fx/ParticleSystem.h"
#include "platform/input/Input.h"
#include "platform/object/GameObject.h"
#include "platform/screen/Screen.h"
#include "platform/time/Time.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/window/Window.h"

namespace content {

// kept_ is cleared first, so that a missing bone leaves Unmoved() false and LateUpdate() tries
// again each frame. The duel rows call this directly while they are built, so their points stand
// on the bones before any update.
void FollowBone::Follow() {
    kept_ = false;
    eng::Transform* bone = Bone.get();
    if (bone == nullptr) return;
    eng::Transform& t = transform();
    t.SetPosition(bone->TransformPoint(Offset));
    t.SetRotation(bone->rotation() * Turn);
    // Both reads left the bone clean, and the rotation's the parent: a change to either (or
    // above them) from now on raises its count.
    keptBone_ = bone->Id();
    keptBoneChanges_ = bone->changes();
    // Having no parent is kept as a default id, which Unmoved() recognises by its index of 0.
    keptParent_ = t.parent() != nullptr ? t.parent()->Id() : eng::ObjectId{};
    keptParentChanges_ = t.parent() != nullptr ? t.parent()->changes() : 0;
    keptOffset_ = Offset;
    keptTurn_ = Turn;
    // Read back from the transform after the writes above, so that Unmoved() notices when
    // something else moves this object.
    keptPosition_ = t.localPosition();
    keptRotation_ = t.localRotation();
    kept_ = true;
}

bool FollowBone::Unmoved() const {
    if (!kept_) return false;
    const eng::Transform* bone = Bone.get();
    const eng::Transform& t = transform();
    const eng::Transform* parent = t.parent();
    if (bone == nullptr || bone->Id() != keptBone_ || bone->changes() != keptBoneChanges_) return false;
    // With a parent, both its id and its change count must match. Without one, a nonzero kept
    // index means that the object had a parent at the last Follow() and has lost it since.
    if (parent != nullptr ? parent->Id() != keptParent_ || parent->changes() != keptParentChanges_ : keptParent_.index != 0) {
        return false;
    }
    return eng::SameBits(Offset, keptOffset_) && eng::SameBits(Turn, keptTurn_) &&
           eng::SameBits(t.localPosition(), keptPosition_) && eng::SameBits(t.localRotation(), keptRotation_);
}

void FollowBone::LateUpdate() {
    // With SeenOnly set and no window open the object keeps its old pose, so nothing in a headless
    // run may rely on where it stands.
    if (SeenOnly && !eng::Window::IsOpen()) return;
    if (Unmoved()) return;
    Follow();
}

// Unscaled: the turn keeps its pace whatever the game's speed.
void Turntable::Update() { transform().Rotate(eng::Vec3(0.f, DegreesPerSecond * eng::Time::unscaledDeltaTime, 0.f)); }

void PooledEffect::Update() {
    auto* fx = gameObject().GetComponent<eng::ParticleSystem>();
    if (fx == nullptr) return;
    // The start takes a frame of its own: a burst that is not yet playing would look finished to
    // the test below, and the copy would be hidden before it showed.
    if (pending_) {
        pending_ = false;
        fx->Play();
        return;
    }
    if (!fx->isPlaying()) gameObject().SetActive(false);
}

// FadeUnder only ever lowers an opacity and skips what is already at 0, so a reused popup would
// stay invisible without this. The opacity becomes 1 whatever the template's colour had.
void RestoreOpacity::OnEnable() {
    if (auto* text = gameObject().GetComponent<eng::Text>()) text->color.a = 1.f;
    if (auto* group = gameObject().GetComponent<eng::CanvasGroup>()) group->alpha = 1.f;
}

// Nothing here enables the layers again once this canvas goes; whoever wants one back must do
// that.
void HidesLayersBelow::LateUpdate() {
    const eng::Canvas* own = gameObject().GetComponent<eng::Canvas>();
    if (own == nullptr || !own->enabled()) return;
    for (const eng::Ref<eng::Canvas>& layer : Layers) {
        if (eng::Canvas* c = layer.get(); c != nullptr && c->enabled()) c->SetEnabled(false);
    }
}

void StarRow::Update() {
    if (!eng::Window::IsOpen()) return;
    int count = 0;
    if (eng::EventSystem* system = eng::EventSystem::current()) {
        const eng::Vec3 p = eng::Input::mousePosition();
        // The count is the child's place plus one: over the third star it is 3, and Show() fills
        // children 0 to 2. Away from the stars it stays 0 and the row empties.
        if (eng::Button* under = system->ButtonAt(eng::Vec2(p.x, p.y))) {
            for (int i = 0; i < transform().childCount(); ++i) {
                if (&transform().GetChild(i)->gameObject() == &under->gameObject()) count = i + 1;
            }
        }
    }
    if (count != shown_) Show(count);
}

void StarRow::Show(int count) {
    shown_ = count;
    for (int i = 0; i < transform().childCount(); ++i) {
        auto* star = transform().GetChild(i)->gameObject().GetComponent<eng::Image>();
        if (star == nullptr) continue;
        const bool filled = i < count;
        star->sprite = filled ? Filled : Empty;
        star->color = filled ? FilledColor : EmptyColor;
    }
}

// A smooth step from 0 at kFrom to 1 at full cover, so the words appear only once the cover is
// fairly opaque. A quarter of the way along, t = 0.25 gives 0.0625 * 2.5, about 0.16. kFrom must
// stay below 1.
float CoverWords::WordsAlpha(float coverAlpha) {
    const float t = std::clamp((coverAlpha - kFrom) / (1.f - kFrom), 0.f, 1.f);
    return t * t * (3.f - 2.f * t);
}

void CoverWords::LateUpdate() {
    const eng::CanvasGroup* cover = Cover.get();
    eng::CanvasGroup* words = gameObject().GetComponent<eng::CanvasGroup>();
    if (cover == nullptr || words == nullptr) return;
    words->alpha = WordsAlpha(cover->alpha);
}

// A sine of kShakesPerSecond full swings a second, whose height falls in a straight line to
// nothing at kSeconds; halfway through, it is half of kAmplitude.
float RefusedPress::Offset(float t) {
    if (t < 0.f || t >= kSeconds) return 0.f;
    const float fade = 1.f - t / kSeconds;
    return kAmplitude * fade * std::sin(6.2831853f * kShakesPerSecond * t);
}

void RefusedPress::Pressed() {
    const eng::Button* button = Button.get();
    // Only a button that nobody listens to is refused; one with a listener does its own work.
    if (button == nullptr || button->onClick.listenerCount() != 0) return;
    // A press during a shake restarts it. applied_ is left alone, since LateUpdate() still has to
    // take that shift off.
    clock_ = 0.f;
    if (game::AudioMgr* audio = game::AudioMgr::Instance()) audio->PlayOneShot(game::Sounds::Refused);
}

void RefusedPress::LateUpdate() {
    if (clock_ < 0.f) return;
    eng::Transform& t = transform();
    eng::Vec3 p = t.localPosition();
    // Back to the resting place before the new shift goes on. With rest at 100 and a shift of 6, x
    // reads 106, returns to 100, and a new shift of -4 gives 96. The last frame applies 0, which
    // leaves the object at rest.
    p.x -= applied_;
    clock_ += eng::Time::unscaledDeltaTime;
    applied_ = clock_ < kSeconds ? Offset(clock_) : 0.f;
    if (clock_ >= kSeconds) clock_ = -1.f;
    p.x += applied_;
    t.SetLocalPosition(p);
}

}  // namespace content

namespace content {

eng::Rect FadeUnder::Letters(const eng::Text& label) {
    const eng::Rect box = label.screenRect();
    const eng::Vec3 scale = label.transform().lossyScale();
    const float measured = label.PreferredWidth() * std::abs(scale.x);
    const float w = measured > 0.f ? std::min(measured, box.width) : box.width;
    const float h = static_cast<float>(label.fontSize) * 0.8f * std::abs(scale.y);
    return {box.center().x - w * 0.5f, box.center().y - h * 0.5f, w, h};
}

eng::Rect FadeUnder::Pieces(const eng::Transform& group) {
    // Tells the first piece from the rest; otherwise the starting zeros would stretch the union to
    // the screen's origin.
    bool any = false;
    float x0 = 0.f, y0 = 0.f, x1 = 0.f, y1 = 0.f;
    for (const eng::Transform* piece : group.children()) {
        const eng::GameObject& go = piece->gameObject();
        const eng::Graphic* g = go.activeSelf() ? go.GetComponent<eng::Graphic>() : nullptr;
        if (g == nullptr) continue;
        const eng::Rect r = g->kind() == eng::GraphicKind::Text ? Letters(*static_cast<const eng::Text*>(g)) : g->screenRect();
        x0 = any ? std::min(x0, r.x) : r.x;
        y0 = any ? std::min(y0, r.y) : r.y;
        x1 = any ? std::max(x1, r.xMax()) : r.xMax();
        y1 = any ? std::max(y1, r.yMax()) : r.yMax();
        any = true;
    }
    return any ? eng::Rect{x0, y0, x1 - x0, y1 - y0} : eng::Rect{};
}

// The opacity left with `below` units of room: with a band of 40, 10 units give 0.25. Without a
// band it is a hard cut at 0.
float FadeUnder::Allowed(float below, float band) {
    return band > 0.f ? std::clamp(below / band, 0.f, 1.f) : (below > 0.f ? 1.f : 0.f);
}

void FadeUnder::LateUpdate() {
    const float unit = std::abs(transform().lossyScale().y);
    if (unit <= 0.f) return;
    float sx0 = 0.f, sy0 = 0.f, sx1 = 0.f, sy1 = 0.f;
    eng::Screen::SafeArea(sx0, sy0, sx1, sy1);
    for (eng::Transform* child : transform().children()) {
        eng::GameObject& go = child->gameObject();
        if (!go.activeSelf()) continue;
        eng::Text* label = go.GetComponent<eng::Text>();
        eng::CanvasGroup* group = label == nullptr ? go.GetComponent<eng::CanvasGroup>() : nullptr;
        // A label, or a group of pieces (a coin and its amount) that fades as one.
        float* alpha = label != nullptr ? &label->color.a : group != nullptr ? &group->alpha : nullptr;
        if (alpha == nullptr || *alpha <= 0.f) continue;
        const eng::Rect letters = label != nullptr ? Letters(*label) : Pieces(*child);
        if (letters.width <= 0.f) continue;
        float ceiling = sy1;
        for (const eng::Ref<eng::Graphic>& ref : Over) {
            const eng::Graphic* over = ref.get();
            if (over == nullptr || !over->IsShown() || over->EffectiveColor().a < 0.02f) continue;
            const auto* text = over->kind() == eng::GraphicKind::Text ? static_cast<const eng::Text*>(over) : nullptr;
            const eng::Rect r = text != nullptr ? Letters(*text) : over->screenRect();
            // Only what stands over the text's foot, across its letters (what it rose from, under
            // its foot, does not count; what a push took it into does).
            if (r.center().y <= letters.y || r.xMax() <= letters.x || r.x >= letters.xMax()) continue;
            ceiling = std::min(ceiling, r.y);
        }
        // The room between the top of the letters and the lowest thing above them, in local units.
        // With a unit of 2, 40 pixels are 20 units, from which kGap is taken. The minimum below
        // lets a popup's own fade go on, as this never brightens it.
        const float allowed = Allowed((ceiling - letters.yMax()) / unit - kGap, kBand);
        *alpha = std::min(*alpha, allowed);
        // Gone for good: past the ceiling it would show again over what it rose to.
        if (allowed <= 0.f) go.SetActive(false);
    }
}

void KeepApart::LateUpdate() {
    shown_.clear();
    for (eng::Transform* child : transform().children()) {
        const eng::GameObject& go = child->gameObject();
        if (go.activeSelf() && go.GetComponent<eng::RectTransform>() != nullptr && eng::CanvasGroup::EffectiveAlpha(go) > 0.f)
            shown_.push_back(child);
    }
    // The lifts below stay in the children's positions; no applied_ takes them off again, so
    // children once apart need no further lift.
    if (shown_.size() < 2) return;
    std::sort(shown_.begin(), shown_.end(),
              [](const eng::Transform* a, const eng::Transform* b) { return a->localPosition().y < b->localPosition().y; });
    // From the lowest up: each clears every lower one it overlaps across.
    for (std::size_t i = 1; i < shown_.size(); ++i) {
        eng::Transform& upper = *shown_[i];
        const eng::Rect u = upper.gameObject().GetComponent<eng::RectTransform>()->LocalRect();
        float lift = 0.f;
        for (std::size_t j = 0; j < i; ++j) {
            // Read afresh for each pair, since an earlier round may have lifted this lower child.
            const eng::Rect l = shown_[j]->gameObject().GetComponent<eng::RectTransform>()->LocalRect();
            if (l.xMax() <= u.x || u.xMax() <= l.x) continue;
            // The largest lift wins, so that one move clears them all. A lower top at 50, a gap of
            // 4 and an upper bottom at 40 ask for 14.
            lift = std::max(lift, l.yMax() + kGap - u.y);
        }
        if (lift <= 0.f) continue;
        eng::Vec3 p = upper.localPosition();
        p.y += lift;
        upper.SetLocalPosition(p);
    }
}

void HoldUnder::LateUpdate() {
    eng::Transform& t = transform();
    eng::Transform* parent = t.parent();
    const eng::Transform* bar = Bar.get();
    eng::Vec3 p = t.localPosition();
    p.y -= applied_;  // where the layout holds it
    float lift = 0.f;
    const float unit = parent != nullptr ? std::abs(parent->lossyScale().y) : 0.f;
    if (bar != nullptr && unit > 0.f && bar->gameObject().activeInHierarchy()) {
        const float held = parent->TransformPoint(eng::Vec3(p.x, p.y, 0.f)).y;
        // Rises only as far as needed to stand no more than Under below the bar. With the bar at
        // 900 pixels, the held place at 700, a unit of 2 and Under at 60, the lift is 100 - 60 =
        // 40. A hidden bar gives 0, back to the layout's place.
        lift = std::max(0.f, (bar->position().y - held) / unit - Under);
    }
    if (lift != applied_) {
        p.y += lift;
        applied_ = lift;
        t.SetLocalPosition(p);
    }
    game::UIMgr* hud = game::UIMgr::Instance();
    if (hud == nullptr) return;
    float sx0 = 0.f, sy0 = 0.f, sx1 = 0.f, sy1 = 0.f;
    eng::Screen::SafeArea(sx0, sy0, sx1, sy1);
    float ceiling = sy1;
    if (const eng::Graphic* over = Ceiling.get(); over != nullptr && over->IsShown())
        ceiling = std::min(ceiling, over->screenRect().y);
    const float own = std::abs(t.lossyScale().y);
    // Measured after the move above, so the room up to the ceiling, less Head, counts from where
    // the stack now stands.
    hud->StackTop = own > 0.f ? std::max((ceiling - t.position().y) / own - Head, 0.f) : 0.f;
}

void TipPlace::LateUpdate() {
    const eng::Canvas* menu = Menu.get();
    const eng::GameObject* bar = TopBar.get();
    const bool underBar = menu != nullptr && menu->enabled() && bar != nullptr && bar->activeInHierarchy() &&
                          eng::CanvasGroup::EffectiveAlpha(*bar) > 0.01f;
    const float want = underBar ? 0.f : Lift;
    if (want == applied_) return;
    eng::Transform& t = transform();
    eng::Vec3 p = t.localPosition();
    // Moves by the difference alone, which keeps whatever position the layout gave: with Lift at
    // 80, leaving the bar adds 80 and coming back under it takes 80 off.
    p.y += want - applied_;
    applied_ = want;
    t.SetLocalPosition(p);
}

// The largest scale, up to `most`, at which either extent fits half the width and the whole height
// with 8% to spare. For 2000 by 1000 and an extent of 500 by 800, the width allows 1.84 and the
// height 1.15, so 1.15 is taken. An extent of zero size sets no limit.
float SideBySide::PartScale(float w, float h, float most) const {
    const float half = w * 0.5f;
    float k = most;
    for (const eng::Rect& e : {LeftExtent, RightExtent}) {
        if (e.width > 0.f) k = std::min(k, half * 0.92f / e.width);
        if (e.height > 0.f) k = std::min(k, h * 0.92f / e.height);
    }
    return k;
}

void SideBySide::LateUpdate() {
    const eng::Transform* root = transform().parent() != nullptr ? transform().parent() : &transform();
    const float unit = std::abs(root->lossyScale().x);
    float x0 = 0.f, y0 = 0.f, x1 = 0.f, y1 = 0.f;
    eng::Screen::SafeArea(x0, y0, x1, y1);
    const bool wide = unit > 0.f && eng::Screen::width > eng::Screen::height && x1 - x0 > y1 - y0;
    const float k = wide ? PartScale(x1 - x0, y1 - y0, MostScale * unit) : unit;  // pixels per reference unit
    // Growth over the reference size: 3 pixels per unit where the root has 2 gives 1.5. It never
    // drops below 1, even where PartScale() asks for less. When not wide it is 1, which undoes an
    // earlier growth.
    const float own = wide ? std::max(k / unit, 1.f) : 1.f;
    // The extent's point `of` (0..1 across and up) on the screen's point `at`.
    auto place = [&](eng::Transform* part, const eng::Rect& extent, eng::Vec2 of, eng::Vec2 at) {
        if (part == nullptr) return;
        eng::Vec3 want(0.f);
        const eng::Transform* parent = part->parent();
        if (wide && parent != nullptr) {
            const eng::Vec3 point(extent.x + extent.width * of.x, extent.y + extent.height * of.y, 0.f);
            // The part scales about its own origin, so the extent's point lands at the local
            // position plus point * own; solving for the position gives this. A target at 400 with
            // the point at 100 and a growth of 1.5 gives 250. When not wide, the part returns to
            // its parent's origin.
            want = parent->InverseTransformPoint(eng::Vec3(at.x, at.y, 0.f)) - point * own;
            want.z = 0.f;
        }
        if (!eng::SameBits(part->localPosition(), want)) part->SetLocalPosition(want);
        const eng::Vec3 scale(own, own, 1.f);
        if (!eng::SameBits(part->localScale(), scale)) part->SetLocalScale(scale);
    };
    // Each half's middle, at the middle of the safe area's height.
    place(Left.get(), LeftExtent, eng::Vec2(0.5f), eng::Vec2(x0 + (x1 - x0) * 0.25f, (y0 + y1) * 0.5f));
    place(Right.get(), RightExtent, eng::Vec2(0.5f), eng::Vec2(x0 + (x1 - x0) * 0.75f, (y0 + y1) * 0.5f));
    // The rest grow where they stand.
    const eng::Vec3 scale(own, own, 1.f);
    for (const eng::Ref<eng::Transform>& ref : Grown) {
        eng::Transform* part = ref.get();
        if (part != nullptr && !eng::SameBits(part->localScale(), scale)) part->SetLocalScale(scale);
    }
}

}  // namespace content
