#pragma once
// A window on the physics library's own world for tools that record its work (the benchmark
// that replays a duel's physics without the engine around it). Nothing watches unless a tool
// sets an observer; until then the world pays one test of a null pointer per step and per ray.
class btDiscreteDynamicsWorld;
class btCollisionObject;
class btTypedConstraint;

namespace eng::physics_trace {

class Observer {
public:
    virtual ~Observer() = default;
    // The world's physics work begins (a fixed step or a ray query, before the sync) and ends.
    virtual void Enter() {}
    virtual void Leave() {}
    // A world was made (one per scene), with its settings, still empty.
    virtual void WorldMade(btDiscreteDynamicsWorld& world) {}
    // The engine put an object or a joint into the world (just after, settings and all) or is
    // about to take one out (just before). Everything else it changes in place between syncs.
    virtual void Added(btDiscreteDynamicsWorld& world, const btCollisionObject& object) {}
    virtual void Removing(btDiscreteDynamicsWorld& world, const btCollisionObject& object) {}
    virtual void JointAdded(btDiscreteDynamicsWorld& world, const btTypedConstraint& joint) {}
    virtual void JointRemoving(btDiscreteDynamicsWorld& world, const btTypedConstraint& joint) {}
    // The sync has handed over what changed and brought every object's bounds up to date (before
    // each step and each ray query).
    virtual void BoundsUpdated(btDiscreteDynamicsWorld& world) {}
    // Just before and after the library steps the synchronised world by dt.
    virtual void BeforeStep(btDiscreteDynamicsWorld& world, float dt) {}
    virtual void AfterStep(btDiscreteDynamicsWorld& world) {}
    // One ray test of the synchronised world (a query may make two), and the nearest hit it
    // kept (null when none) at its fraction of the way.
    virtual void BeforeRay(btDiscreteDynamicsWorld& world, const float from[3], const float to[3], int layerMask,
                           bool hitTriggers) {}
    virtual void AfterRay(const btCollisionObject* hit, float fraction) {}
};

inline Observer* g_observer = nullptr;
inline void SetObserver(Observer* observer) { g_observer = observer; }

// What a collision object of the world stands for, as the world's own collision filter and ray
// queries see it: the body it reports for (null: static), the layer it collides on, and for
// the collider behind child shape `child` (0 for a single shape) its layer and trigger flag.
struct ObjectInfo {
    const void* body = nullptr;
    int layer = 0;
};
struct PartInfo {
    bool exists = false;
    int layer = 0;
    bool trigger = false;
};
ObjectInfo Describe(const btCollisionObject& object);
PartInfo DescribePart(const btCollisionObject& object, int child);

}  // namespace eng::physics_trace
