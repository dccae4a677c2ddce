#pragma once
// The lifecycle of one scene's components, in one place. Awake once, when a component first
// stands on an active object of a woken scene; OnEnable and OnDisable as its object's state and
// its own enabled flag change; Start before its first Update; Update and LateUpdate in creation
// order; OnDisable and OnDestroy when it is destroyed; OnApplicationQuit at the end.
//
// A scene owns one. Its objects tell it when a component joins or their state changes (Attached,
// Refresh); the scene builds, wakes, destroys and moves objects through it; the frame asks it to
// run each step (RunStart, RunUpdate, RunLateUpdate).
#include <cstdint>
#include <memory>
#include <vector>

namespace eng {

class Component;
class GameObject;

class Lifecycle {
public:
    // Building: between Begin and End new components do not wake; End wakes what was made
    // meanwhile, object by object in the order the objects were made. Builds nest.
    void BeginBuild();
    void EndBuild();
    // Wakes every component of `objects` (the scene's own, in creation order) and from then on
    // each new one as it comes.
    void Wake(const std::vector<std::unique_ptr<GameObject>>& objects);
    bool IsWoken() const { return woken_; }

    // A component joined an object of this scene: listed for the frame, and woken now unless a
    // build is open.
    void Attached(Component& c);
    // The component's object or its enabled flag changed: Awake (once), OnEnable or OnDisable so
    // that the calls match its state.
    void Refresh(Component& c);
    void Refresh(GameObject& go);

    // Destroying, in three passes over what goes: OnDisable for the enabled ones, then OnDestroy
    // for the awoken ones, then off the frame's lists. The scene frees them afterwards.
    void Disable(Component& c);
    void Disable(GameObject& go);
    void Destroy(Component& c);
    void Destroy(GameObject& go);
    void Unlist(Component& c);
    void Unlist(GameObject& go);
    // Listed without waking: a component that moves here from another scene.
    void List(Component& c);

    // Something may have become able to start or run (a component listed, enabled or started,
    // an object shown in the hierarchy): the next Start pass of every scene walks its unstarted
    // list again, and the Update and LateUpdate passes look over their whole lists again. Until
    // then a Start pass has nothing to do, as each unstarted one could not start when it last
    // looked, and the other passes call only the ones that could run when they last looked.
    static void MayStart() { ++mayStart_; }

    // The frame's steps, over this scene's listed components.
    void RunStart();
    void RunUpdate();
    void RunLateUpdate();
    void RunQuit();

    // Components in creation order; the destroyed and moved leave null holes until Compact.
    const std::vector<Component*>& components() const { return components_; }
    // Drops the holes (never while a list is walked).
    void Compact();
    // Forgets every component at once (the scene has destroyed them all).
    void Clear();

private:
    bool CanWake() const { return woken_ && buildDepth_ == 0; }
    // Component::isActiveAndEnabled, inline for the frame's walks: its own flags first, as the
    // object is another cache line.
    static bool Live(const Component& c);
    // Closes up the unstarted list after the Start pass.
    void DropStarted();
    // One per-frame list with the places of its components that could run when it was last
    // looked over (as mayStart_ then stood): a running scene's hidden skin pieces, pool copies
    // and effects are not looked at, nor mispredicted, every frame.
    struct FrameList {
        std::vector<Component*> all;
        std::vector<uint32_t> runnable;
        uint64_t lookedAt = 0;
    };
    template <class Call>
    static void RunEach(FrameList& list, Call&& call);

    // All components, and the ones the frame calls: those with a Start, Update or LateUpdate of
    // their own that have not started yet (unstarted), those with Update, those with LateUpdate.
    // Each component keeps its place in them; unlisting leaves a hole there, so that a walk in
    // progress keeps its place. The Start pass drops the started from its own list as it ends:
    // a running scene's started components cost that pass nothing.
    std::vector<Component*> components_;
    std::vector<Component*> unstarted_;
    FrameList updating_;
    FrameList lateUpdating_;
    std::vector<GameObject*> builtMeanwhile_;
    // The open build's number (unique over all scenes): an object marked with it is listed in
    // builtMeanwhile_ already.
    uint32_t build_ = 0;
    // mayStart_ as the last Start pass began.
    static inline uint64_t mayStart_ = 1;
    uint64_t startPassAt_ = 0;
    bool woken_ = false;
    int buildDepth_ = 0;
};

}  // namespace eng
