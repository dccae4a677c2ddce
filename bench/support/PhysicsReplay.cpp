/*
 * Turns the physics activity of a running engine into a flat list of operations and plays that
 * list again on a bare Bullet world, so the library's own cost can be timed. The recorder listens
 * as the physics observer, numbers objects and joints, and writes an operation where the engine's
 * state differs from what was last recorded or stepped. Operations point by index into side tables
 * of descriptions, poses, motion states, joints and rays, so recorder and replay must agree on the
 * meaning of each index. The replay applies the setup operations when it is built and the rest in
 * Play, comparing ray results and, on request, a digest of the world after each step. A separate
 * clock measures the time the engine itself spends in physics.
 */
#include "support/PhysicsReplay.h"

#include <BulletDynamics/ConstraintSolver/btFixedConstraint.h>
#include <LinearMath/btPoolAllocator.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>

#include "platform/physics/ExactRay.h"
#include "platform/physics/Physics.h"

namespace bench {

namespace {

int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Exact, with no tolerance: a small change that went unrecorded would make the replayed steps
// drift away from the recorded digests.
bool Same(const btTransform& a, const btTransform& b) { return a.getOrigin() == b.getOrigin() && a.getBasis() == b.getBasis(); }

// A shape as numbers: its type, its sizes, and for a compound its children (poses apart: they
// move and are recorded as they change).
void ShapeKey(const btCollisionShape& s, std::vector<float>& out) {
    // The key needs no lengths, because each type is followed by a known run of numbers. A
    // compound without a tree holding one sphere of radius 0.5 gives: compound type, 0, 1, sphere
    // type, 0.5.
    const int type = s.getShapeType();
    out.push_back(static_cast<float>(type));
    switch (type) {
        case SPHERE_SHAPE_PROXYTYPE: out.push_back(static_cast<const btSphereShape&>(s).getRadius()); break;
        case BOX_SHAPE_PROXYTYPE: {
            const btVector3 h = static_cast<const btBoxShape&>(s).getHalfExtentsWithMargin();
            out.insert(out.end(), {h.x(), h.y(), h.z(), s.getMargin()});
            break;
        }
        case CAPSULE_SHAPE_PROXYTYPE: {
            const auto& c = static_cast<const btCapsuleShape&>(s);
            out.insert(out.end(), {static_cast<float>(c.getUpAxis()), c.getRadius(), c.getHalfHeight()});
            break;
        }
        case COMPOUND_SHAPE_PROXYTYPE: {
            const auto& c = static_cast<const btCompoundShape&>(s);
            out.push_back(c.getDynamicAabbTree() != nullptr ? 1.f : 0.f);
            out.push_back(static_cast<float>(c.getNumChildShapes()));
            for (int i = 0; i < c.getNumChildShapes(); ++i) ShapeKey(*c.getChildShape(i), out);
            break;
        }
        default: break;  // the empty shape, or one the engine does not make
    }
}

// Builds the shape of a key; `at` walks the key. Children get identity poses until placed.
btCollisionShape* BuildShape(const std::vector<float>& key, std::size_t& at,
                             std::vector<std::unique_ptr<btCollisionShape>>& owned) {
    // Must read the numbers in the very order ShapeKey writes them. The recursion stores children
    // in `owned` before their compound, and the returned pointer stays good when the vector grows,
    // since only the unique_ptrs move.
    const int type = static_cast<int>(key[at++]);
    std::unique_ptr<btCollisionShape> made;
    switch (type) {
        case SPHERE_SHAPE_PROXYTYPE: made = std::make_unique<btSphereShape>(key[at++]); break;
        case BOX_SHAPE_PROXYTYPE: {
            // The constructor takes outer half extents, which is what the key holds. setMargin
            // keeps that outer size and shifts the inner core: 0.5 with a margin of 0.04 leaves a
            // core of 0.46.
            auto box = std::make_unique<btBoxShape>(btVector3(key[at], key[at + 1], key[at + 2]));
            box->setMargin(key[at + 3]);
            at += 4;
            made = std::move(box);
            break;
        }
        case CAPSULE_SHAPE_PROXYTYPE: {
            const int axis = static_cast<int>(key[at]);
            // The library reports half the length of the cylinder part but is built from the
            // whole: 0.4 in the key becomes a height of 0.8.
            const float r = key[at + 1], height = 2.f * key[at + 2];
            at += 3;
            if (axis == 0) {
                made = std::make_unique<btCapsuleShapeX>(r, height);
            } else if (axis == 2) {
                made = std::make_unique<btCapsuleShapeZ>(r, height);
            } else {
                made = std::make_unique<btCapsuleShape>(r, height);
            }
            break;
        }
        case COMPOUND_SHAPE_PROXYTYPE: {
            const bool tree = key[at++] != 0.f;
            const int n = static_cast<int>(key[at++]);
            auto compound = std::make_unique<btCompoundShape>(tree, n);
            for (int i = 0; i < n; ++i) compound->addChildShape(btTransform::getIdentity(), BuildShape(key, at, owned));
            made = std::move(compound);
            break;
        }
        // Of such a shape the key holds just the type, so there is nothing more to read and an
        // empty shape takes its place.
        default: made = std::make_unique<btEmptyShape>(); break;
    }
    owned.push_back(std::move(made));
    return owned.back().get();
}

}  // namespace

// --- recording

struct Recorder::Seen {
    const btCollisionObject* object = nullptr;
    ObjectDesc desc;
    // An object taken out keeps its entry and its id, so when it returns the replay can use the
    // same slot again.
    bool inWorld = false;
    // Chooses what Observe compares: the whole motion state for a dynamic body, the world pose
    // alone for the others.
    bool dynamic = false;
    btTransform pose;                   // as last recorded (or written by the last step)
    std::vector<btTransform> children;  // compound child poses as last recorded
    Trace::Dynamic after;               // a dynamic body's state as last recorded or stepped
};

Recorder::Recorder() {
    // The layer table is read once, here, so the trace holds the pairs as they stand when the
    // recorder is made. If layers 3 and 5 ignore each other, word 3 has bit 5 set and word 5 has
    // bit 3.
    for (int a = 0; a < 32; ++a) {
        for (int b = 0; b < 32; ++b) {
            if (eng::Physics::GetIgnoreLayerCollision(a, b)) trace_.layerIgnore[static_cast<std::size_t>(a)] |= 1u << b;
        }
    }
    eng::physics_trace::SetObserver(this);
}

Recorder::~Recorder() {
    // An observer that was set after this one stays in place.
    if (eng::physics_trace::g_observer == this) eng::physics_trace::SetObserver(nullptr);
}

// Gives -1 for null and for an object never recorded. The same value stands for "no hit" in a ray
// and for the fixed body in a joint.
int Recorder::IdOf(const btCollisionObject* o) const {
    if (o == nullptr) return -1;
    const auto it = ids_.find(o);
    return it == ids_.end() ? -1 : it->second;
}

void Recorder::MarkFrame() {
    // Frames before the first world are dropped, so a trace cannot open with a frame mark.
    if (!begun_) return;
    trace_.ops.push_back({Trace::Kind::Frame});
    ++trace_.frames;
}

namespace {

// A shape that is not a compound leaves the list empty, so two plain shapes compare as having the
// same children.
void ChildPoses(const btCollisionObject& o, std::vector<btTransform>& out) {
    out.clear();
    if (const btCollisionShape* s = o.getCollisionShape(); s->isCompound()) {
        const auto& c = static_cast<const btCompoundShape&>(*s);
        for (int i = 0; i < c.getNumChildShapes(); ++i) out.push_back(c.getChildTransform(i));
    }
}

Trace::Dynamic StateOf(const btCollisionObject& o) {
    Trace::Dynamic d;
    d.pose = o.getWorldTransform();
    d.interpolated = o.getInterpolationWorldTransform();
    // An object that is no rigid body keeps these zeros. For a body the forces count too, since
    // what was applied since the last step is still waiting for the next one.
    d.linear = d.angular = d.force = d.torque = btVector3(0, 0, 0);
    if (const btRigidBody* rb = btRigidBody::upcast(&o)) {
        d.linear = rb->getLinearVelocity();
        d.angular = rb->getAngularVelocity();
        d.force = rb->getTotalForce();
        d.torque = rb->getTotalTorque();
    }
    d.activation = o.getActivationState();
    d.deactivationTime = o.getDeactivationTime();
    return d;
}

bool Same(const Trace::Dynamic& a, const Trace::Dynamic& b) {
    return Same(a.pose, b.pose) && Same(a.interpolated, b.interpolated) && a.linear == b.linear && a.angular == b.angular &&
           a.force == b.force && a.torque == b.torque && a.activation == b.activation && a.deactivationTime == b.deactivationTime;
}

// FNV-1a over the bits of the values given.
struct Digest {
    // Works on bits, not on values: 0 and -0 are equal to Same but feed different bytes in here.
    uint64_t h = 1469598103934665603ull;
    void Bytes(const void* p, std::size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    }
    void Int(int v) { Bytes(&v, sizeof v); }
    void Vec(const btVector3& v) {
        const btScalar xyz[3] = {v.x(), v.y(), v.z()};  // not the padding word
        Bytes(xyz, sizeof xyz);
    }
    void Pose(const btTransform& t) {
        for (int r = 0; r < 3; ++r) Vec(t.getBasis()[r]);
        Vec(t.getOrigin());
    }
};

}  // namespace

// Every object of a world as it stands, in the world's order: what the library treats it as
// (its flags: a kinematic body that is also marked static is left out of the bodies the world
// moves), whether it sleeps, where it is and was, how it moves, and its bounds in the broadphase.
uint64_t StateDigest(const btCollisionWorld& world) {
    // The order of the object array goes into the digest, and removing an object can move another
    // into its place. The replay therefore has to add and remove in the recorded order to get the
    // same number.
    Digest d;
    const btCollisionObjectArray& objects = world.getCollisionObjectArray();
    d.Int(objects.size());
    for (int i = 0; i < objects.size(); ++i) {
        const btCollisionObject& o = *objects[i];
        d.Int(o.getCollisionFlags());
        d.Int(o.getActivationState());
        d.Pose(o.getWorldTransform());
        d.Pose(o.getInterpolationWorldTransform());
        if (const btRigidBody* rb = btRigidBody::upcast(&o)) {
            d.Vec(rb->getLinearVelocity());
            d.Vec(rb->getAngularVelocity());
        }
        // The proxy exists while the object is in a world. Its bounds are part of the digest, so a
        // bounds update that went differently shows up even if no pose changed.
        if (const btBroadphaseProxy* h = o.getBroadphaseHandle()) {
            d.Vec(h->m_aabbMin);
            d.Vec(h->m_aabbMax);
        }
    }
    return d.h;
}

namespace {

bool IsDynamic(const btCollisionObject& o) { return btRigidBody::upcast(&o) != nullptr && !o.isStaticOrKinematicObject(); }

// The two differ only in what the engine's filter and ray rules read.
bool SameButFilter(const ObjectDesc& a, const ObjectDesc& b) {
    // Copies b's filter fields over a's and compares the rest. A field added to ObjectDesc and not
    // listed here counts as a real change and leads to a Reconfigure.
    ObjectDesc x = a;
    x.body = b.body;
    x.layer = b.layer;
    x.parts = b.parts;
    return x == b;
}

}  // namespace

// Describes everything about an object except its pose and motion. Observe calls this for the
// objects of the world at each sync, which is why the lists' memory is handed on instead of being
// allocated again.
void Recorder::DescribeInto(const btCollisionObject& o, ObjectDesc& d) {
    // Every field anew; the lists keep their room.
    std::vector<float> shape = std::move(d.shape);
    std::vector<std::array<int, 2>> parts = std::move(d.parts);
    d = ObjectDesc{};
    d.shape = std::move(shape);
    d.parts = std::move(parts);
    // The lists come back with their old contents, and ShapeKey appends, so both are emptied
    // before they are filled.
    d.shape.clear();
    ShapeKey(*o.getCollisionShape(), d.shape);
    d.collisionFlags = o.getCollisionFlags();
    // Group and mask live in the broadphase proxy. Without one the description keeps its defaults.
    if (const btBroadphaseProxy* h = o.getBroadphaseHandle()) {
        d.group = h->m_collisionFilterGroup;
        d.mask = h->m_collisionFilterMask;
    }
    d.friction = o.getFriction();
    d.restitution = o.getRestitution();
    d.rollingFriction = o.getRollingFriction();
    d.spinningFriction = o.getSpinningFriction();
    d.contactThreshold = o.getContactProcessingThreshold();
    d.ccdRadius = o.getCcdSweptSphereRadius();
    d.ccdThreshold = o.getCcdMotionThreshold();
    if (const btRigidBody* rb = btRigidBody::upcast(&o)) {
        d.rigid = true;
        d.invMass = rb->getInvMass();
        d.localInertia = rb->getLocalInertia();
        d.linearDamping = rb->getLinearDamping();
        d.angularDamping = rb->getAngularDamping();
        d.gravity = rb->getGravity();
        d.rigidFlags = rb->getFlags();
        d.linearFactor = rb->getLinearFactor();
        d.angularFactor = rb->getAngularFactor();
        d.linearSleep = rb->getLinearSleepingThreshold();
        d.angularSleep = rb->getAngularSleepingThreshold();
    }
    const eng::physics_trace::ObjectInfo info = eng::physics_trace::Describe(o);
    if (info.body != nullptr) {
        // Bodies get numbers in the order they are first met: 0, then 1, and so on. The size is
        // read before the insertion, so a new body receives the next free number.
        const auto [it, fresh] = bodyIds_.try_emplace(info.body, static_cast<int>(bodyIds_.size()));
        d.body = it->second;
    }
    d.layer = info.layer;
    const btCollisionShape& s = *o.getCollisionShape();
    // One entry for each child of a compound, or a single one for a plain shape. Add relies on
    // this, as it takes the count of child poses from the length of this list.
    const int n = s.isCompound() ? static_cast<const btCompoundShape&>(s).getNumChildShapes() : 1;
    d.parts.clear();
    for (int i = 0; i < n; ++i) {
        const eng::physics_trace::PartInfo p = eng::physics_trace::DescribePart(o, i);
        // A layer of -1 marks a child with no part behind it, which the replay's rays then pass
        // over.
        d.parts.push_back({p.exists ? p.layer : -1, p.trigger ? 1 : 0});
    }
}

// Starts a new world in the trace. `fresh` says that the world was just made, so there is nothing
// in it to record yet.
void Recorder::Begin(btDiscreteDynamicsWorld& world, bool fresh) {
    world_ = &world;
    begun_ = true;
    // Objects and joints of another world are gone: their addresses may come back as new ones.
    ids_.clear();
    bodyIds_.clear();
    jointIds_.clear();
    // The entries go but the numbering runs on, as trace_.objects is not set back. An id therefore
    // means one object across all the worlds of a trace.
    for (auto& s : seen_) s.reset();
    WorldDesc w;
    w.solver = world.getSolverInfo();
    w.gravity = world.getGravity();
    // The pool sizes matter for the timing: once a pool is full the library turns to the general
    // allocator. With another kind of dispatcher the defaults of WorldDesc stay.
    if (auto* dispatcher = dynamic_cast<btCollisionDispatcher*>(world.getDispatcher())) {
        btCollisionConfiguration* config = dispatcher->getCollisionConfiguration();
        w.manifoldPool = config->getPersistentManifoldPool()->getMaxCount();
        w.algorithmPool = config->getCollisionAlgorithmPool()->getMaxCount();
    }
    trace_.worlds.push_back(w);
    trace_.ops.push_back({Trace::Kind::World, -1, static_cast<int>(trace_.worlds.size() - 1)});
    if (fresh) return;
    // Recording begins in a running world: what it holds is built before the replay is timed.
    const btCollisionObjectArray& objects = world.getCollisionObjectArray();
    // Objects come before joints, because RecordJoint looks up the ids of the two bodies.
    for (int i = 0; i < objects.size(); ++i) RecordAdd(*objects[i]);
    for (int i = 0; i < world.getNumConstraints(); ++i) RecordJoint(*world.getConstraint(i));
    trace_.ops.push_back({Trace::Kind::Sync});
    // The replay applies the operations up to here in its constructor, and Play starts its clock
    // after them.
    trace_.setupOps = trace_.ops.size();
}

// Begins recording when the first event comes from a world that was already running. Once a world
// is being recorded this does nothing, so another one takes over through WorldMade.
void Recorder::Look(btDiscreteDynamicsWorld& world) {
    if (world_ == nullptr) Begin(world, false);
}

void Recorder::WorldMade(btDiscreteDynamicsWorld& world) { Begin(world, true); }

// Writes a full snapshot of the object: description, motion and child poses. An object seen before
// in this world keeps its id, which lets the replay bring back the same body, with any joints that
// hold it.
void Recorder::RecordAdd(const btCollisionObject& o) {
    using K = Trace::Kind;
    int id = IdOf(&o);
    if (id < 0) {
        id = trace_.objects++;
        ids_[&o] = id;
        if (seen_.size() <= static_cast<std::size_t>(id)) seen_.resize(static_cast<std::size_t>(id) + 1);
    }
    auto& slot = seen_[static_cast<std::size_t>(id)];
    if (!slot) slot = std::make_unique<Seen>();
    Seen& s = *slot;
    s.object = &o;
    DescribeInto(o, s.desc);
    s.inWorld = true;
    s.dynamic = IsDynamic(o);
    s.pose = o.getWorldTransform();
    ChildPoses(o, s.children);
    s.after = StateOf(o);
    trace_.descs.push_back(s.desc);
    trace_.dynamics.push_back(s.after);
    // The operation stores just where the child poses begin. A plain shape adds none, so this
    // index may lie past the end of the list, and SetChildren returns before it reads there.
    const int at = static_cast<int>(trace_.poses.size());
    trace_.poses.insert(trace_.poses.end(), s.children.begin(), s.children.end());
    trace_.ops.push_back(
        {K::Add, id, static_cast<int>(trace_.descs.size() - 1), static_cast<int>(trace_.dynamics.size() - 1), at});
}

void Recorder::RecordJoint(const btTypedConstraint& c) {
    JointDesc j;
    j.type = c.getConstraintType();
    j.a = IdOf(&c.getRigidBodyA());
    // A joint with one body is tied to the library's shared fixed body, which belongs to no world
    // and has no id. The replay turns the -1 back into that body.
    j.b = &c.getRigidBodyB() == &btTypedConstraint::getFixedBody() ? -1 : IdOf(&c.getRigidBodyB());
    // The joint does not keep this choice itself. It is read back from the bodies, which refuse to
    // collide with each other when the joint was added that way.
    j.noCollisionBetween = !c.getRigidBodyA().checkCollideWith(&c.getRigidBodyB());
    if (j.type == CONETWIST_CONSTRAINT_TYPE) {
        const auto& cone = static_cast<const btConeTwistConstraint&>(c);
        j.frameA = cone.getAFrame();
        j.frameB = cone.getBFrame();
        j.swing1 = cone.getSwingSpan1();
        j.swing2 = cone.getSwingSpan2();
        j.twist = cone.getTwistSpan();
    } else {
        // Whatever is not a cone twist is read as the base class of the library's fixed joint.
        // Another kind of joint needs its own branch here and in the replay's AddJoint.
        const auto& fixed = static_cast<const btGeneric6DofSpring2Constraint&>(c);
        j.frameA = fixed.getFrameOffsetA();
        j.frameB = fixed.getFrameOffsetB();
    }
    // Joints get a new id each time they are added, unlike objects, because JointRemoving forgets
    // the address.
    const int id = trace_.jointCount++;
    jointIds_[&c] = id;
    trace_.joints.push_back(j);
    trace_.ops.push_back({Trace::Kind::AddJoint, id, static_cast<int>(trace_.joints.size() - 1)});
}

void Recorder::Added(btDiscreteDynamicsWorld& world, const btCollisionObject& object) {
    // If this is the first event heard, Look has just taken a snapshot of the whole world, which
    // can already hold the object. Recording it again would put a second Add into the trace.
    if (world_ != &world) {
        Look(world);
        if (IdOf(&object) >= 0 && seen_[static_cast<std::size_t>(IdOf(&object))]->inWorld) return;  // in the setup
    }
    RecordAdd(object);
}

void Recorder::Removing(btDiscreteDynamicsWorld& world, const btCollisionObject& object) {
    Look(world);
    const int id = IdOf(&object);
    if (id < 0) return;
    // The entry is kept and merely marked, so a later Add finds the id again.
    seen_[static_cast<std::size_t>(id)]->inWorld = false;
    trace_.ops.push_back({Trace::Kind::Remove, id});
}

void Recorder::JointAdded(btDiscreteDynamicsWorld& world, const btTypedConstraint& joint) {
    if (world_ != &world) {
        Look(world);
        if (jointIds_.contains(&joint)) return;  // in the setup
    }
    RecordJoint(joint);
}

void Recorder::JointRemoving(btDiscreteDynamicsWorld& world, const btTypedConstraint& joint) {
    Look(world);
    const auto it = jointIds_.find(&joint);
    // A joint that was never recorded has no number in the replay, so its removal is left out.
    if (it == jointIds_.end()) return;
    trace_.ops.push_back({Trace::Kind::RemoveJoint, it->second});
    jointIds_.erase(it);
}

// What the engine changed in place since the last sync.
void Recorder::Observe(btDiscreteDynamicsWorld& world) {
    using K = Trace::Kind;
    // Compares each object with its last recorded state and writes one operation for each kind of
    // difference. The description goes first, then the pose or motion, then the children: the
    // replay must have the new shape before it can place that shape's children.
    const btCollisionObjectArray& objects = world.getCollisionObjectArray();
    for (int i = 0; i < objects.size(); ++i) {
        const btCollisionObject* o = objects[i];
        const int id = IdOf(o);
        if (id < 0 || !seen_[static_cast<std::size_t>(id)]->inWorld) {
            RecordAdd(*o);  // the engine added it without a word: take it as it is
            continue;
        }
        Seen& s = *seen_[static_cast<std::size_t>(id)];
        // Described into a shared scratch object, so a sync in which nothing changed need not
        // allocate.
        DescribeInto(*o, scratch_);
        if (!(scratch_ == s.desc)) {
            // A changed layer or body number can be swapped in place, while any other change makes
            // the replay take the object out, rebuild it and put it back.
            const bool filterOnly = SameButFilter(scratch_, s.desc);
            s.desc = scratch_;
            trace_.descs.push_back(s.desc);
            trace_.ops.push_back({filterOnly ? K::Filter : K::Reconfigure, id, static_cast<int>(trace_.descs.size() - 1)});
            // The replay builds a new compound with identity poses. Emptying the list makes the
            // sizes differ below, so the poses are written even if they have not changed.
            if (!filterOnly) s.children.clear();  // the new shape's children are placed below
            s.dynamic = IsDynamic(*o);
        }
        if (s.dynamic) {
            const Trace::Dynamic now = StateOf(*o);
            // `after` holds what the last step left behind, so a body that just moved by
            // simulation writes nothing. What remains is a change made by the engine between
            // steps.
            if (!Same(now, s.after)) {
                trace_.dynamics.push_back(now);
                trace_.ops.push_back({K::Teleport, id, static_cast<int>(trace_.dynamics.size() - 1)});
                s.after = now;
            }
        } else if (!Same(o->getWorldTransform(), s.pose)) {
            s.pose = o->getWorldTransform();
            trace_.poses.push_back(s.pose);
            trace_.ops.push_back({K::Place, id, static_cast<int>(trace_.poses.size() - 1)});
        }
        ChildPoses(*o, childScratch_);
        bool moved = childScratch_.size() != s.children.size();
        for (std::size_t c = 0; !moved && c < childScratch_.size(); ++c) moved = !Same(childScratch_[c], s.children[c]);
        if (moved) {
            const int at = static_cast<int>(trace_.poses.size());
            trace_.poses.insert(trace_.poses.end(), childScratch_.begin(), childScratch_.end());
            trace_.ops.push_back({K::Children, id, at, static_cast<int>(childScratch_.size())});
            s.children = childScratch_;
        }
    }
}

void Recorder::BoundsUpdated(btDiscreteDynamicsWorld& world) {
    const bool first = world_ != &world;
    Look(world);
    if (first) return;  // the setup ends with its bounds
    // Differences are written before the Sync mark, so the replay computes its bounds from poses
    // that are already in place.
    Observe(world);
    trace_.ops.push_back({Trace::Kind::Sync});
}

void Recorder::BeforeStep(btDiscreteDynamicsWorld& world, float dt) {
    Look(world);
    // The ids and indexes are unused for a step; the time goes into the last field.
    trace_.ops.push_back({Trace::Kind::Step, -1, -1, -1, -1, dt});
    ++trace_.steps;
}

void Recorder::AfterStep(btDiscreteDynamicsWorld& world) {
    // One digest is stored for each Step operation, in order, so the n-th step of the replay is
    // compared with the n-th entry.
    trace_.stepStates.push_back(StateDigest(world));
    const btCollisionObjectArray& objects = world.getCollisionObjectArray();
    for (int i = 0; i < objects.size(); ++i) {
        const int id = IdOf(objects[i]);
        if (id < 0) continue;
        Seen& s = *seen_[static_cast<std::size_t>(id)];
        // Takes the result of the step as the new baseline. Without this the next sync would see
        // each moved body as changed by the engine and record a Teleport for it.
        if (s.dynamic) s.after = StateOf(*objects[i]);
    }
}

void Recorder::BeforeRay(btDiscreteDynamicsWorld& world, const float from[3], const float to[3], int layerMask,
                         bool hitTriggers) {
    Look(world);
    // The result is filled in by AfterRay, which writes to the last ray in the list. The two calls
    // must therefore come in pairs, with no other ray between them.
    Trace::RayCase r;
    r.from = btVector3(from[0], from[1], from[2]);
    r.to = btVector3(to[0], to[1], to[2]);
    r.mask = layerMask;
    r.triggers = hitTriggers;
    trace_.rays.push_back(r);
    trace_.ops.push_back({Trace::Kind::Ray, -1, static_cast<int>(trace_.rays.size() - 1)});
}

void Recorder::AfterRay(const btCollisionObject* hit, float fraction) {
    if (trace_.rays.empty()) return;
    // A hit on an object that was never recorded is stored as -1, the same as a miss.
    trace_.rays.back().hit = IdOf(hit);
    trace_.rays.back().fraction = fraction;
}

// --- the engine's own physics time

void PhysicsClock::Enter() {
    // Nested sections count once, from the outermost Enter to its Leave. Enter at 0, Enter at 10,
    // Leave at 30 and Leave at 50 add 50, not 70.
    if (depth_++ == 0) begin_ = NowNs();
}

void PhysicsClock::Leave() {
    if (--depth_ == 0) spentNs_ += NowNs() - begin_;
}

// Steps and rays share one start time, which holds as long as neither runs inside the other. Their
// sums are kept apart from the time of the enclosing sections.
void PhysicsClock::BeforeStep(btDiscreteDynamicsWorld&, float) { innerBegin_ = NowNs(); }
void PhysicsClock::AfterStep(btDiscreteDynamicsWorld&) { stepNs_ += NowNs() - innerBegin_; }
void PhysicsClock::BeforeRay(btDiscreteDynamicsWorld&, const float[3], const float[3], int, bool) { innerBegin_ = NowNs(); }
void PhysicsClock::AfterRay(const btCollisionObject*, float) { rayNs_ += NowNs() - innerBegin_; }

// Returns the microseconds since the last call and starts again from zero; the step and ray sums
// run on. A section still open is counted whole once it is left.
double PhysicsClock::Take() {
    const double us = static_cast<double>(spentNs_) / 1000.0;
    spentNs_ = 0;
    return us;
}

// --- the minimal world

namespace {

// Hangs on the object's user pointer, where the dispatcher and the rays read it at each test.
struct Filter {
    int id = -1;  // the object's own
    int body = -1;
    int layer = 0;
    std::vector<std::array<int, 2>> parts;
};

struct ReplayDispatcher final : btCollisionDispatcher {
    const std::array<uint32_t, 32>* ignore = nullptr;
    using btCollisionDispatcher::btCollisionDispatcher;
    // The library's own test goes first, which also covers bodies whose joint forbids contact. Two
    // objects without a body never touch, nor do two of the same body. A layer outside 0 to 31 has
    // no row in the table and collides. Otherwise the table decides: layers 3 and 5 are apart when
    // bit 5 of word 3 is set.
    bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override {
        if (!btCollisionDispatcher::needsCollision(a, b)) return false;
        const auto* fa = static_cast<const Filter*>(a->getUserPointer());
        const auto* fb = static_cast<const Filter*>(b->getUserPointer());
        if (fa->body < 0 && fb->body < 0) return false;
        if (fa->body >= 0 && fa->body == fb->body) return false;
        if (fa->layer < 0 || fa->layer >= 32 || fb->layer < 0 || fb->layer >= 32) return true;
        return ((*ignore)[static_cast<std::size_t>(fa->layer)] >> fb->layer & 1u) == 0;
    }
};

// The nearest hit that passes the layer mask and the trigger rule, per child of a compound.
struct ReplayRay final : btCollisionWorld::RayResultCallback {
    int mask = 0;
    bool triggers = false;
    // Lets every proxy through, because layers belong to the single parts and are tested when a
    // shape is hit.
    bool needsCollision(btBroadphaseProxy*) const override { return true; }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool) override {
        const auto* f = static_cast<const Filter*>(r.m_collisionObject->getUserPointer());
        const int index = r.m_localShapeInfo != nullptr ? r.m_localShapeInfo->m_triangleIndex : -1;
        // With a single part, or an index outside the list, the first part stands for the whole
        // object.
        const std::size_t part = (f->parts.size() > 1 && index >= 0 && index < static_cast<int>(f->parts.size()))
                                     ? static_cast<std::size_t>(index)
                                     : 0;
        // Returning the old fraction leaves the ray as long as it was. The comparison keeps the
        // first of two hits at the same distance, so the order in which objects are tested can
        // decide a tie.
        if (f->parts.empty() || f->parts[part][0] < 0 || r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
        if (((mask >> f->parts[part][0]) & 1) == 0) return m_closestHitFraction;
        if (f->parts[part][1] != 0 && !triggers) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        // The smaller fraction shortens the ray, so whatever lies behind this hit is no longer of
        // interest.
        return r.m_hitFraction;
    }
};

struct Object {
    // The library's object holds plain pointers to the shapes and to the filter, so both must live
    // as long as it does.
    std::unique_ptr<btCollisionObject> object;
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    Filter filter;
    ObjectDesc desc;
    bool inWorld = false;
};

}  // namespace

// A world of the library's own classes, made as the engine makes its own.
struct Space {
    // The order of these members matters: each is built from those above it, and the world, built
    // last, is the first to go.
    btDefaultCollisionConfiguration config;
    ReplayDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};

    // The pools are sized when the configuration is constructed, so the recorded sizes have to be
    // ready before the constructor's body runs.
    static btDefaultCollisionConstructionInfo Pools(const WorldDesc& d) {
        btDefaultCollisionConstructionInfo info;
        info.m_defaultMaxPersistentManifoldPoolSize = d.manifoldPool;
        info.m_defaultMaxCollisionAlgorithmPoolSize = d.algorithmPool;
        return info;
    }
    Space(const WorldDesc& d, const std::array<uint32_t, 32>* ignore) : config(Pools(d)) {
        dispatcher.ignore = ignore;
        world.setGravity(d.gravity);
        world.getSolverInfo() = d.solver;
    }
};

struct Replay::Impl {
    // Held by reference: the trace must outlive the replay.
    const Trace& trace;
    std::unique_ptr<Space> space;
    // Sized once in the constructor and not changed after that. User pointers lead into its
    // elements, so growing it would leave them pointing at freed memory.
    std::vector<Object> objects;
    std::vector<std::unique_ptr<btTypedConstraint>> joints;
    int raysAsRecorded = 0;
    int firstRayAstray = -1;
    // When set, the digests are computed inside the timed part, so the time of such a run includes
    // them.
    bool checkSteps = false;
    std::size_t stepsPlayed = 0;
    int stepsAsRecorded = 0;
    int firstStepAstray = -1;

    explicit Impl(const Trace& t) : trace(t) {
        objects.resize(static_cast<std::size_t>(trace.objects));
        joints.resize(static_cast<std::size_t>(trace.jointCount));
        for (std::size_t i = 0; i < trace.setupOps; ++i) Apply(trace.ops[i]);
    }

    // Left to themselves the members would be destroyed joints and objects first, while the world
    // still points to them.
    ~Impl() { Clear(); }

    // Everything of the current world goes, then the world.
    void Clear() {
        if (!space) return;
        btDiscreteDynamicsWorld& world = space->world;
        // Runs backwards so that the indexes still to come stay valid as the list shrinks. The
        // joints go before the bodies, since taking one out also touches both of its bodies.
        for (int i = world.getNumConstraints() - 1; i >= 0; --i) world.removeConstraint(world.getConstraint(i));
        for (auto& j : joints) j.reset();
        for (Object& o : objects) {
            if (o.inWorld) Leave(o);
            o.object.reset();
            o.shapes.clear();
        }
        space.reset();
    }

    void Leave(Object& o) {
        if (!o.inWorld) return;
        // A rigid body is also in the world's list of moving bodies, which its own removal call
        // takes care of.
        if (auto* rb = btRigidBody::upcast(o.object.get())) {
            space->world.removeRigidBody(rb);
        } else {
            space->world.removeCollisionObject(o.object.get());
        }
        o.inWorld = false;
    }

    void Enter(Object& o) {
        if (o.inWorld) return;
        if (auto* rb = btRigidBody::upcast(o.object.get())) {
            space->world.addRigidBody(rb, o.desc.group, o.desc.mask);
            // Adding a body can give it the world's gravity, so its recorded gravity is set again
            // afterwards.
            rb->setGravity(o.desc.gravity);
        } else {
            space->world.addCollisionObject(o.object.get(), o.desc.group, o.desc.mask);
        }
        o.object->setUserIndex(-1);  // its bounds are computed at the next sync
        o.inWorld = true;
    }

    // The bounds brought up to date as economically as the library allows: computed for what may
    // have moved (a dynamic body, or an object whose pose or shape was set since), handed back as
    // they are to the rest. The library's own updateAabbs() computes every one; the engine's
    // sync makes these same calls, so the floor does not stand on work the engine spares.
    void Sync() {
        btDiscreteDynamicsWorld& world = space->world;
        btCollisionObjectArray& all = world.getCollisionObjectArray();
        for (int i = 0; i < all.size(); ++i) {
            btCollisionObject* o = all[i];
            btBroadphaseProxy* handle = o->getBroadphaseHandle();
            const bool dynamic = o->getInternalType() == btCollisionObject::CO_RIGID_BODY && !o->isStaticOrKinematicObject();
            // The user index holds the revision at which the bounds were last computed, and the
            // library raises the revision when a pose or a shape is set. The limit applies to a
            // squared length, so it stands for a diagonal of one million units; larger bounds go
            // through updateSingleAabb, which has its own handling for them.
            const bool kept = !dynamic && handle != nullptr && o->getUserIndex() == o->getUpdateRevisionInternal() &&
                              (o->isStaticObject() || (handle->m_aabbMax - handle->m_aabbMin).length2() < btScalar(1e12));
            if (!kept) {
                world.updateSingleAabb(o);
                o->setUserIndex(o->getUpdateRevisionInternal());
            } else {
                // Unchanged bounds are handed over as well, because the tree broadphase moves
                // proxies that were not set for a while into its tree for resting objects.
                space->broadphase.setAabb(handle, handle->m_aabbMin, handle->m_aabbMax, &space->dispatcher);
            }
        }
    }

    // Shape and settings of a description onto an object that is out of the world.
    void Configure(Object& o, const ObjectDesc& d) {
        o.desc = d;
        // The new shapes are built beside the old ones, which must stay alive until the object
        // points to its new shape.
        std::vector<std::unique_ptr<btCollisionShape>> shapes;
        std::size_t at = 0;
        btCollisionShape* shape = BuildShape(d.shape, at, shapes);
        // An existing object is changed in place, so joints that hold its address stay valid.
        if (!o.object) {
            if (d.rigid) {
                // The library takes a mass where the trace has the inverse: 0.25 becomes 4. Zero
                // stays zero, which means a body that forces do not move.
                btRigidBody::btRigidBodyConstructionInfo info(d.invMass > 0 ? 1.f / d.invMass : 0.f, nullptr, shape,
                                                              d.localInertia);
                o.object = std::make_unique<btRigidBody>(info);
            } else {
                o.object = std::make_unique<btCollisionObject>();
            }
        }
        btCollisionObject& c = *o.object;
        c.setCollisionShape(shape);
        o.shapes.swap(shapes);  // the old ones go now that nothing uses them
        c.setCollisionFlags(d.collisionFlags);
        c.setFriction(d.friction);
        c.setRestitution(d.restitution);
        c.setRollingFriction(d.rollingFriction);
        c.setSpinningFriction(d.spinningFriction);
        c.setContactProcessingThreshold(d.contactThreshold);
        c.setCcdSweptSphereRadius(d.ccdRadius);
        c.setCcdMotionThreshold(d.ccdThreshold);
        if (auto* rb = btRigidBody::upcast(&c)) {
            rb->setMassProps(d.invMass > 0 ? 1.f / d.invMass : 0.f, d.localInertia);
            rb->updateInertiaTensor();
            rb->setDamping(d.linearDamping, d.angularDamping);
            rb->setFlags(d.rigidFlags);
            rb->setLinearFactor(d.linearFactor);
            rb->setAngularFactor(d.angularFactor);
            rb->setSleepingThresholds(d.linearSleep, d.angularSleep);
            // Setting a mass of none (a kinematic body's) marks the body static as well: the
            // recorded flags go on after it, or the world would take the fighters' kinematic
            // parts for static ones and leave them out of the bodies it moves.
            c.setCollisionFlags(d.collisionFlags);
        }
        SetFilter(o, d);
    }

    void SetFilter(Object& o, const ObjectDesc& d) {
        // The stored description follows too. Otherwise the next Add would find a difference and
        // rebuild an object that is already right.
        o.desc.body = d.body;
        o.desc.layer = d.layer;
        o.desc.parts = d.parts;
        // The id is the position in `objects`, worked out from the address, so `o` must be an
        // element of that vector.
        o.filter = Filter{static_cast<int>(&o - objects.data()), d.body, d.layer, d.parts};
        o.object->setUserPointer(&o.filter);
    }

    void SetChildren(Object& o, std::size_t at, std::size_t n) {
        btCollisionShape* shape = o.object->getCollisionShape();
        if (!shape->isCompound()) return;
        auto* compound = static_cast<btCompoundShape*>(shape);
        // The count may be larger than the number of children and is cut off there. The compound's
        // own bounds are left alone for each child and computed once after the loop.
        for (std::size_t i = 0; i < n && static_cast<int>(i) < compound->getNumChildShapes(); ++i) {
            compound->updateChildTransform(static_cast<int>(i), trace.poses[at + i], false);
        }
        compound->recalculateLocalAabb();
    }

    void SetDynamic(btCollisionObject& c, const Trace::Dynamic& s) {
        c.setWorldTransform(s.pose);
        c.setInterpolationWorldTransform(s.interpolated);
        if (auto* rb = btRigidBody::upcast(&c)) {
            rb->setLinearVelocity(s.linear);
            rb->setAngularVelocity(s.angular);
            // The apply calls add to what is there, so the old sums are cleared first.
            rb->clearForces();
            if (!s.force.isZero()) rb->applyCentralForce(s.force);
            if (!s.torque.isZero()) rb->applyTorque(s.torque);
        }
        // The plain setter refuses to leave the states that disable sleeping or simulation; the
        // forcing one always takes the recorded state.
        c.forceActivationState(s.activation);
        c.setDeactivationTime(s.deactivationTime);
    }

    void Apply(const Trace::Op& op) {
        using K = Trace::Kind;
        const auto at = [](int i) { return static_cast<std::size_t>(i); };
        switch (op.kind) {
            case K::World:
                // The old world is emptied and destroyed before its successor is built, so no
                // object is left pointing into a world that is gone.
                Clear();
                space = std::make_unique<Space>(trace.worlds[at(op.index)], &trace.layerIgnore);
                break;
            case K::Add: {
                // An object comes back as it was (a pooled one) or with new settings (joints may
                // hold it); one of another kind is made anew.
                Object& o = objects[at(op.id)];
                const ObjectDesc& d = trace.descs[at(op.index)];
                Leave(o);
                if (o.object && o.desc.rigid != d.rigid) o.object.reset();
                if (!o.object || !(o.desc == d)) Configure(o, d);
                // Pose and children are set before the object enters, because entering computes
                // the first bounds from them.
                SetDynamic(*o.object, trace.dynamics[at(op.extra)]);
                SetChildren(o, at(op.more), o.desc.parts.size());
                Enter(o);
                break;
            }
            case K::Remove: Leave(objects[at(op.id)]); break;
            case K::Reconfigure: {
                Object& o = objects[at(op.id)];
                const bool was = o.inWorld;
                // Group and mask are read when an object enters the world, so it has to go out and
                // back in for new ones to count. One that was outside stays outside.
                Leave(o);
                Configure(o, trace.descs[at(op.index)]);
                if (was) Enter(o);
                break;
            }
            // Needs no removal, as the filter is looked up anew at each test.
            case K::Filter: SetFilter(objects[at(op.id)], trace.descs[at(op.index)]); break;
            case K::Place: objects[at(op.id)].object->setWorldTransform(trace.poses[at(op.index)]); break;
            case K::Teleport: SetDynamic(*objects[at(op.id)].object, trace.dynamics[at(op.index)]); break;
            case K::Children: SetChildren(objects[at(op.id)], at(op.index), at(op.extra)); break;
            case K::AddJoint: {
                const JointDesc& j = trace.joints[at(op.index)];
                auto& slot = joints[at(op.id)];
                if (slot) space->world.removeConstraint(slot.get());
                // Both bodies must exist by now; the recorder ensures this by writing objects
                // ahead of the joints between them.
                auto* a = btRigidBody::upcast(objects[at(j.a)].object.get());
                btRigidBody* b =
                    j.b >= 0 ? btRigidBody::upcast(objects[at(j.b)].object.get()) : &btTypedConstraint::getFixedBody();
                if (j.type == CONETWIST_CONSTRAINT_TYPE) {
                    auto cone = std::make_unique<btConeTwistConstraint>(*a, *b, j.frameA, j.frameB);
                    cone->setLimit(j.swing1, j.swing2, j.twist);
                    slot = std::move(cone);
                } else {
                    slot = std::make_unique<btFixedConstraint>(*a, *b, j.frameA, j.frameB);
                }
                space->world.addConstraint(slot.get(), j.noCollisionBetween);
                break;
            }
            case K::RemoveJoint: {
                auto& slot = joints[at(op.id)];
                if (slot) space->world.removeConstraint(slot.get());
                slot.reset();
                break;
            }
            case K::Sync: Sync(); break;
            case K::Step:
                // With zero substeps the library makes a single step of exactly the time given,
                // with no leftover carried to the next call.
                space->world.stepSimulation(op.dt, 0, op.dt);
                if (checkSteps) {
                    const std::size_t n = stepsPlayed;
                    if (n < trace.stepStates.size() && StateDigest(space->world) == trace.stepStates[n]) {
                        ++stepsAsRecorded;
                    } else if (firstStepAstray < 0) {
                        firstStepAstray = static_cast<int>(n);
                    }
                }
                // Counted even when nothing is compared, so the number keeps matching the position
                // in stepStates.
                ++stepsPlayed;
                break;
            case K::Ray: {
                const Trace::RayCase& r = trace.rays[at(op.index)];
                ReplayRay cb;
                cb.mask = r.mask;
                cb.triggers = r.triggers;
                eng::physics_detail::ExactRayTest(space->world, r.from, r.to, cb);
                int hit = -1;
                if (cb.m_collisionObject != nullptr) hit = static_cast<const Filter*>(cb.m_collisionObject->getUserPointer())->id;
                // Both the object and the exact fraction must agree. For a miss the fraction has
                // no meaning and the id alone is compared.
                if (hit == r.hit && (hit < 0 || cb.m_closestHitFraction == r.fraction)) {
                    ++raysAsRecorded;
                } else if (firstRayAstray < 0) {
                    firstRayAstray = op.index;
                }
                break;
            }
            // A frame mark changes nothing in the world; it matters to Play when frame times are
            // wanted.
            case K::Frame: break;
        }
    }
};

Replay::Replay(const Trace& trace) : impl_(std::make_unique<Impl>(trace)) {}
Replay::~Replay() = default;

namespace {
// CPU time of the whole process, over all its threads. Set against the wall time it shows whether
// the run was held up by other work on the machine.
double ProcessSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}
}  // namespace

// Returns the wall time in seconds of all operations after the setup. With `frameUs` it also
// appends the microseconds between frame marks; what follows the last mark is in the total but not
// in the list. The world and the counters carry on from where they are, so a second call does not
// start afresh.
double Replay::Play(std::vector<double>* frameUs) {
    const Trace& t = impl_->trace;
    impl_->checkSteps = checkSteps;
    const double c0 = ProcessSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    // The plain run has its own loop, so no clock is read and no kind is tested between
    // operations.
    if (frameUs == nullptr) {
        for (std::size_t i = t.setupOps; i < t.ops.size(); ++i) impl_->Apply(t.ops[i]);
    } else {
        auto frameStart = t0;
        for (std::size_t i = t.setupOps; i < t.ops.size(); ++i) {
            if (t.ops[i].kind != Trace::Kind::Frame) {
                impl_->Apply(t.ops[i]);
                continue;
            }
            const auto now = std::chrono::steady_clock::now();
            frameUs->push_back(std::chrono::duration<double, std::micro>(now - frameStart).count());
            frameStart = now;
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    cpuSeconds = ProcessSeconds() - c0;
    // Copied out after both clocks have been read, so it adds nothing to the measured time.
    raysAsRecorded = impl_->raysAsRecorded;
    firstRayAstray = impl_->firstRayAstray;
    stepsAsRecorded = impl_->stepsAsRecorded;
    firstStepAstray = impl_->firstStepAstray;
    return seconds;
}

}  // namespace bench
