#pragma once
// The physics floor: what the physics library alone costs for the work a running duel gives it.
//
// A Recorder watches the engine's physics world (through the physics module's trace observer)
// and writes down, in the order they happen, the library-side changes the engine makes
// (objects added, removed or changed, kinematic and teleported poses, velocities set by code,
// compound parts moved, joints), every step and every ray test with the hit it found. A Replay
// builds a minimal world of the library's own classes from that trace, with the same shapes,
// flags, filters, joints and solver settings and nothing of our engine, and plays it again: its
// time per duel frame is the floor that the engine's physics part is held against.
#include <btBulletDynamicsCommon.h>

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/physics/PhysicsTrace.h"

namespace bench {

// What a collision object is, apart from where it is and how it moves.
struct ObjectDesc {
    bool rigid = false;
    std::vector<float> shape;  // see ShapeKey in the source: types and sizes, recursively
    int collisionFlags = 0;
    int group = 0, mask = 0;
    float friction = 0, restitution = 0, rollingFriction = 0, spinningFriction = 0, contactThreshold = 0;
    float ccdRadius = 0, ccdThreshold = 0;
    float invMass = 0;
    btVector3 localInertia{0, 0, 0};
    float linearDamping = 0, angularDamping = 0;
    btVector3 gravity{0, 0, 0};
    int rigidFlags = 0;
    btVector3 linearFactor{1, 1, 1}, angularFactor{1, 1, 1};
    float linearSleep = 0, angularSleep = 0;
    // The engine's collision filter and ray rules: reporting body (-1: static), layer, and per
    // child shape the collider's layer and trigger flag.
    int body = -1;
    int layer = 0;
    std::vector<std::array<int, 2>> parts;  // {layer, trigger}; layer -1: no collider

    bool operator==(const ObjectDesc&) const = default;
};

struct JointDesc {
    int type = 0;        // CONETWIST_CONSTRAINT_TYPE or FIXED_CONSTRAINT_TYPE
    int a = -1, b = -1;  // object ids; b -1: the fixed world body
    btTransform frameA, frameB;
    float swing1 = 0, swing2 = 0, twist = 0;
    bool noCollisionBetween = false;
};

// A world as the engine made it: solver settings, gravity and the sizes of its pools.
struct WorldDesc {
    btContactSolverInfo solver;
    btVector3 gravity{0, -9.81f, 0};
    int manifoldPool = 4096, algorithmPool = 4096;
};

struct Trace {
    enum class Kind : uint8_t {
        World,        // index (worlds): the old world goes with all it holds, a new one is made
        Add,          // id, index (descs), extra (dynamics), more: where its children's poses begin
        Remove,       // id
        Reconfigure,  // id, desc: out of the world, new settings and shape, back in
        Filter,       // id, desc: only the engine's filter and ray rules changed (layer, trigger, body)
        Place,        // id, pose: a kinematic, static or trigger object follows its transform
        Teleport,     // id, pose, velocities, force, torque, activation: code moved a dynamic body
        Children,     // id, the compound's child poses: index, extra of them
        AddJoint,     // id (joint), joint desc
        RemoveJoint,  // id (joint)
        Sync,         // bounds brought up to date (the engine's sync, before each step and ray test)
        Step,         // dt
        Ray,          // from, to, mask, triggers, the recorded hit and fraction
        Frame,        // end of one engine frame
    };
    struct Op {
        Kind kind;
        int id = -1;
        int index = -1;  // into worlds / descs / joints / poses / rays / dynamics, by kind
        int extra = -1;  // Add: its state in dynamics; Children: how many poses
        int more = -1;   // Add: where its children's poses begin
        float dt = 0;    // Step
    };
    struct Dynamic {
        btTransform pose, interpolated;
        btVector3 linear, angular, force, torque;
        int activation = 0;
        float deactivationTime = 0;
    };
    struct RayCase {
        btVector3 from, to;
        int mask = 0;
        bool triggers = false;
        int hit = -1;  // object id
        float fraction = 1;
    };

    std::array<uint32_t, 32> layerIgnore{};
    std::vector<WorldDesc> worlds;
    std::vector<ObjectDesc> descs;
    std::vector<JointDesc> joints;
    std::vector<btTransform> poses;  // Place: one; Add: the children; Children: n
    std::vector<Dynamic> dynamics;
    std::vector<RayCase> rays;
    // After each step, a digest of every object of the world as the step left it (flags,
    // activation, poses, velocities, bounds; see StateDigest in the source), in step order.
    std::vector<uint64_t> stepStates;
    std::vector<Op> ops;
    std::size_t setupOps = 0;  // the first ops build the world as it stood when recording began
    int frames = 0, steps = 0;
    int objects = 0, jointCount = 0;  // ids handed out
};

// Every object of a world as it stands, as one number: the same world state gives the same
// digest, and a difference in any bit of what it covers almost surely another.
uint64_t StateDigest(const btCollisionWorld& world);

// Records while set as the physics world's observer. MarkFrame() after each engine frame.
// Objects and joints are taken down as the engine adds and removes them, in that order; what
// it changes in place (poses, velocities, settings, compound parts) is compared at each sync.
// A recording may begin in a running world (what it holds then is the setup) or before any.
class Recorder final : public eng::physics_trace::Observer {
public:
    Recorder();
    ~Recorder() override;
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    void MarkFrame();
    const Trace& trace() const { return trace_; }

    void WorldMade(btDiscreteDynamicsWorld& world) override;
    void Added(btDiscreteDynamicsWorld& world, const btCollisionObject& object) override;
    void Removing(btDiscreteDynamicsWorld& world, const btCollisionObject& object) override;
    void JointAdded(btDiscreteDynamicsWorld& world, const btTypedConstraint& joint) override;
    void JointRemoving(btDiscreteDynamicsWorld& world, const btTypedConstraint& joint) override;
    void BoundsUpdated(btDiscreteDynamicsWorld& world) override;
    void BeforeStep(btDiscreteDynamicsWorld& world, float dt) override;
    void AfterStep(btDiscreteDynamicsWorld& world) override;
    void BeforeRay(btDiscreteDynamicsWorld& world, const float from[3], const float to[3], int layerMask,
                   bool hitTriggers) override;
    void AfterRay(const btCollisionObject* hit, float fraction) override;

private:
    struct Seen;
    // The first sight of a world: its settings, and what it holds when recording begins in it.
    void Begin(btDiscreteDynamicsWorld& world, bool fresh);
    void Look(btDiscreteDynamicsWorld& world);  // Begin unless this world is the one watched
    void Observe(btDiscreteDynamicsWorld& world);
    void RecordAdd(const btCollisionObject& o);
    void RecordJoint(const btTypedConstraint& c);
    void DescribeInto(const btCollisionObject& o, ObjectDesc& d);
    int IdOf(const btCollisionObject* o) const;

    Trace trace_;
    const btDiscreteDynamicsWorld* world_ = nullptr;
    std::unordered_map<const btCollisionObject*, int> ids_;
    std::unordered_map<const void*, int> bodyIds_;
    std::unordered_map<const btTypedConstraint*, int> jointIds_;
    std::vector<std::unique_ptr<Seen>> seen_;  // by object id
    ObjectDesc scratch_;
    std::vector<btTransform> childScratch_;
    bool begun_ = false;
};

// Sums the wall time the engine spends in its physics work (syncs, steps, ray queries) while
// set as the observer.
class PhysicsClock final : public eng::physics_trace::Observer {
public:
    void Enter() override;
    void Leave() override;
    void BeforeStep(btDiscreteDynamicsWorld&, float) override;
    void AfterStep(btDiscreteDynamicsWorld&) override;
    void BeforeRay(btDiscreteDynamicsWorld&, const float[3], const float[3], int, bool) override;
    void AfterRay(const btCollisionObject*, float) override;
    // Time since the last Take(), in microseconds.
    double Take();
    // Of all the time taken so far, what the library's own steps and ray tests took (us).
    double stepUs() const { return static_cast<double>(stepNs_) / 1000.0; }
    double rayUs() const { return static_cast<double>(rayNs_) / 1000.0; }

private:
    int depth_ = 0;
    int64_t begin_ = 0, innerBegin_ = 0;
    int64_t spentNs_ = 0, stepNs_ = 0, rayNs_ = 0;
};

// A minimal world built from a trace and played through once.
class Replay {
public:
    explicit Replay(const Trace& trace);  // builds the world as recording began (not timed)
    ~Replay();
    Replay(const Replay&) = delete;
    Replay& operator=(const Replay&) = delete;

    // Plays the recorded frames; returns the wall time in seconds. Each frame's time (us) is
    // added to `frameUs` when given: its median stands up to a busy machine better than a mean.
    double Play(std::vector<double>* frameUs = nullptr);
    // Of the recorded ray tests, how many hit the same object at the same fraction again, and
    // the first that did not (-1: none).
    int raysAsRecorded = 0;
    int firstRayAstray = -1;
    // Set before Play: after each step the replay's world is compared with the recorded one's,
    // bit for bit (every object's flags, activation, poses, velocities and bounds). A ray test
    // looks at a few objects only; this sees a body that moves otherwise where no ray looks.
    // Off in timed plays: the digest is not the library's work.
    bool checkSteps = false;
    int stepsAsRecorded = 0;
    int firstStepAstray = -1;
    // The processor time of the last Play, in seconds.
    double cpuSeconds = 0;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace bench
