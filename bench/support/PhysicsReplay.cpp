/*
 * Records what happens to a live Bullet world and plays it back in a bare one, where the physics
 * can be timed alone and its ray hits compared with the recorded ones. The recorder observes the
 * engine's physics: before a step or ray it compares the world with what it last knew, appends the
 * differences to the trace, then the step or ray itself. A replay applies the setup operations
 * when it is built and the rest, in order, under a clock. Recorded ids index the replay's objects
 * and joints, so both halves must agree on what an operation's fields mean.
 */
#include "support/PhysicsReplay.h"

#include <BulletDynamics/ConstraintSolver/btFixedConstraint.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "platform/physics/ExactRay.h"
#include "platform/physics/Physics.h"

namespace bench {

namespace {

// The steady clock does not jump when the system time is changed, so differences between two
// readings can be summed.
int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Exact comparison without a tolerance: a change in the last bit of a float counts as a move and
// is recorded, which keeps the replay from drifting away from the recording.
bool Same(const btTransform& a, const btTransform& b) { return a.getOrigin() == b.getOrigin() && a.getBasis() == b.getBasis(); }

// A shape as numbers: its type, its sizes, and for a compound its children (poses apart: they
// move and are recorded as they change).
void ShapeKey(const btCollisionShape& s, std::vector<float>& out) {
    const int type = s.getShapeType();
    // The type comes first because it tells BuildShape how many numbers follow: one for a sphere,
    // four for a box, three for a capsule. Any change to the layout here must be made there too.
    out.push_back(static_cast<float>(type));
    switch (type) {
        case SPHERE_SHAPE_PROXYTYPE: out.push_back(static_cast<const btSphereShape&>(s).getRadius()); break;
        case BOX_SHAPE_PROXYTYPE: {
            // The outer half extents, margin included, are what the btBoxShape constructor
            // expects; the margin is stored separately and set afterwards.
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
            // Children are written depth first right behind the child count, so nested compounds
            // need no lengths or offsets: the reader's cursor stands at the next child when one is
            // done.
            for (int i = 0; i < c.getNumChildShapes(); ++i) ShapeKey(*c.getChildShape(i), out);
            break;
        }
        default: break;  // the empty shape, or one the engine does not make
    }
}

// Builds the shape of a key; `at` walks the key. Children get identity poses until placed.
btCollisionShape* BuildShape(const std::vector<float>& key, std::size_t& at,
                             std::vector<std::unique_ptr<btCollisionShape>>& owned) {
    // The cursor is shared by the whole recursion and must end just past this shape's numbers, or
    // the next sibling would be read from the wrong place.
    const int type = static_cast<int>(key[at++]);
    std::unique_ptr<btCollisionShape> made;
    switch (type) {
        case SPHERE_SHAPE_PROXYTYPE: made = std::make_unique<btSphereShape>(key[at++]); break;
        case BOX_SHAPE_PROXYTYPE: {
            auto box = std::make_unique<btBoxShape>(btVector3(key[at], key[at + 1], key[at + 2]));
            // setMargin keeps the outer size and shrinks the core. With a half extent of 1 and a
            // margin of 0.01, the core becomes 0.99 and the box still reaches 1.
            box->setMargin(key[at + 3]);
            at += 4;
            made = std::move(box);
            break;
        }
        case CAPSULE_SHAPE_PROXYTYPE: {
            const int axis = static_cast<int>(key[at]);
            // The key holds half the height of the cylindrical part, while the capsule
            // constructors take all of it: a stored 0.75 becomes a height of 1.5.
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
            // A compound keeps raw pointers to its children, so they go into the same owner list
            // and must live as long as the compound does.
            for (int i = 0; i < n; ++i) compound->addChildShape(btTransform::getIdentity(), BuildShape(key, at, owned));
            made = std::move(compound);
            break;
        }
        // A type without a case in ShapeKey left just its number in the key, so nothing more is
        // read here and the object gets a shape that touches nothing.
        default: made = std::make_unique<btEmptyShape>(); break;
    }
    // Growing the vector moves the owning pointers but not the shapes, so raw pointers handed out
    // earlier stay valid.
    owned.push_back(std::move(made));
    return owned.back().get();
}

}  // namespace

// --- recording

struct Recorder::Seen {
    const btCollisionObject* object = nullptr;
    // The settings last written to the trace; a difference from a fresh description leads to a
    // Reconfigure.
    ObjectDesc desc;
    // Entries stay in the list after their object has left the world, because the position in the
    // list is the id and ids are not reused.
    bool inWorld = false;
    btTransform pose;                   // as last recorded (or written by the last step)
    std::vector<btTransform> children;  // compound child poses as last recorded
    Trace::Dynamic after;               // a dynamic body's state after the last step
    // Whether the state above can be compared with the present one. While false, the next look at
    // a dynamic body records its state unconditionally.
    bool stepped = false;
};

// Copies the layer matrix once, one bit per pair, then starts observing. If layers 3 and 5 ignore
// each other, row 3 has bit 5 set and row 5 has bit 3. Changes made to the matrix later do not
// reach the trace.
Recorder::Recorder() {
    for (int a = 0; a < 32; ++a) {
        for (int b = 0; b < 32; ++b) {
            if (eng::Physics::GetIgnoreLayerCollision(a, b)) trace_.layerIgnore[static_cast<std::size_t>(a)] |= 1u << b;
        }
    }
    eng::physics_trace::SetObserver(this);
}

// Unregisters only if this recorder is still the observer, so that one installed after it is left
// in place.
Recorder::~Recorder() {
    if (eng::physics_trace::g_observer == this) eng::physics_trace::SetObserver(nullptr);
}

// Gives -1 both for null and for an object that has not been seen. A ray that hits nothing is
// therefore stored as hit -1.
int Recorder::IdOf(const btCollisionObject* o) {
    if (o == nullptr) return -1;
    const auto it = ids_.find(o);
    return it == ids_.end() ? -1 : it->second;
}

void Recorder::MarkFrame() {
    // Frames before the first step or ray are dropped, since there is no world state yet to which
    // they could belong.
    if (!begun_) return;
    trace_.ops.push_back({Trace::Kind::Frame});
    ++trace_.frames;
}

namespace {

// Gathers what the replay needs to rebuild an object, apart from what moves: its pose, velocities
// and child poses are recorded separately. A setting missing here would neither be replayed nor
// trigger a Reconfigure when it changes.
ObjectDesc Describe(const btCollisionObject& o, const std::unordered_map<const void*, int>& bodyIds) {
    ObjectDesc d;
    ShapeKey(*o.getCollisionShape(), d.shape);
    d.collisionFlags = o.getCollisionFlags();
    // Group and mask live in the broadphase proxy, which an object has only while it is in a
    // world.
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
        const auto it = bodyIds.find(info.body);
        d.body = it == bodyIds.end() ? -2 : it->second;  // -2: filled in by the caller
    }
    d.layer = info.layer;
    const btCollisionShape& s = *o.getCollisionShape();
    // One part per compound child, or a single one for a plain shape. The replay relies on this
    // count when it places the children and when it maps a ray hit to a part.
    const int n = s.isCompound() ? static_cast<const btCompoundShape&>(s).getNumChildShapes() : 1;
    for (int i = 0; i < n; ++i) {
        const eng::physics_trace::PartInfo p = eng::physics_trace::DescribePart(o, i);
        // A part that does not exist gets layer -1, which makes the replayed rays pass through it.
        d.parts.push_back({p.exists ? p.layer : -1, p.trigger ? 1 : 0});
    }
    return d;
}

std::vector<btTransform> ChildPoses(const btCollisionObject& o) {
    std::vector<btTransform> out;
    if (const btCollisionShape* s = o.getCollisionShape(); s->isCompound()) {
        const auto& c = static_cast<const btCompoundShape&>(*s);
        for (int i = 0; i < c.getNumChildShapes(); ++i) out.push_back(c.getChildTransform(i));
    }
    return out;
}

Trace::Dynamic StateOf(const btRigidBody& rb) {
    return {rb.getWorldTransform(), rb.getLinearVelocity(), rb.getAngularVelocity(),
            rb.getTotalForce(),     rb.getTotalTorque(),    rb.getActivationState()};
}

// Forces and activation are compared as well as motion, so a push or a wake-up between two steps
// is noticed even though the body has not moved yet.
bool Same(const Trace::Dynamic& a, const Trace::Dynamic& b) {
    return Same(a.pose, b.pose) && a.linear == b.linear && a.angular == b.angular && a.force == b.force && a.torque == b.torque &&
           a.activation == b.activation;
}

bool IsDynamic(const btCollisionObject& o) { return btRigidBody::upcast(&o) != nullptr && !o.isStaticOrKinematicObject(); }

}  // namespace

// Brings the trace up to date with the world: additions, changed settings, moves and removals of
// objects, then joints. Objects come first because a joint refers to its bodies by id.
void Recorder::Observe(btDiscreteDynamicsWorld& world, bool forRay) {
    if (!begun_) {
        begun_ = true;
        trace_.solver = world.getSolverInfo();
        trace_.gravity = world.getGravity();
    }
    using K = Trace::Kind;
    // Runs parallel to the list of seen objects and must grow with it; what is still 0 after the
    // loop has left the world.
    std::vector<char> present(seen_.size(), 0);
    const btCollisionObjectArray& objects = world.getCollisionObjectArray();
    // Bodies first get their ids, so that a trigger reporting for a body can name it.
    for (int i = 0; i < objects.size(); ++i) {
        const btCollisionObject* o = objects[i];
        if (!btRigidBody::upcast(o)) continue;
        const eng::physics_trace::ObjectInfo info = eng::physics_trace::Describe(*o);
        if (info.body != nullptr && !bodyIds_.contains(info.body)) {
            const int id = static_cast<int>(bodyIds_.size());
            bodyIds_[info.body] = id;
        }
    }
    bool changed = false;
    for (int i = 0; i < objects.size(); ++i) {
        const btCollisionObject* o = objects[i];
        ObjectDesc desc = Describe(*o, bodyIds_);
        if (desc.body == -2) {
            // The owner has no rigid body in this world, so the pass above gave it no id. It gets
            // one now, and other objects reporting for the same owner will share it.
            const int id = static_cast<int>(bodyIds_.size());
            bodyIds_[eng::physics_trace::Describe(*o).body] = id;
            desc.body = id;
        }
        int id = IdOf(o);
        if (id >= 0 && seen_[static_cast<std::size_t>(id)]->inWorld &&
            !(seen_[static_cast<std::size_t>(id)]->desc.rigid == desc.rigid &&
              seen_[static_cast<std::size_t>(id)]->desc.shape.size() == desc.shape.size())) {
            // Another object now lives at a freed one's address.
            trace_.ops.push_back({K::Remove, id});
            seen_[static_cast<std::size_t>(id)]->inWorld = false;
            // Treated as unknown from here on, it gets a fresh id and an Add. The old id stays
            // with the removed object, and the address now maps to the new one.
            id = -1;
        }
        if (id < 0) {
            id = static_cast<int>(seen_.size());
            ids_[o] = id;
            seen_.push_back(std::make_unique<Seen>());
            present.push_back(0);
        }
        Seen& s = *seen_[static_cast<std::size_t>(id)];
        present[static_cast<std::size_t>(id)] = 1;
        const btRigidBody* rb = btRigidBody::upcast(o);
        if (!s.inWorld) {
            s.object = o;
            s.desc = desc;
            s.inWorld = true;
            s.pose = o->getWorldTransform();
            s.children = ChildPoses(*o);
            trace_.descs.push_back(desc);
            const btVector3 zero(0, 0, 0);
            // An object that is not a rigid body gets zero velocities and forces, so that an Add
            // can be applied the same way for both kinds.
            trace_.dynamics.push_back(
                rb != nullptr ? StateOf(*rb)
                              : Trace::Dynamic{o->getWorldTransform(), zero, zero, zero, zero, o->getActivationState()});
            s.after = trace_.dynamics.back();
            s.stepped = IsDynamic(*o);
            // Child poses are stored in one run, and this is where the run starts. It travels in
            // the operation's float field because the index fields are taken; a float holds whole
            // numbers exactly up to 16777216.
            const int at = static_cast<int>(trace_.poses.size());
            trace_.poses.insert(trace_.poses.end(), s.children.begin(), s.children.end());
            trace_.ops.push_back({K::Add, id, static_cast<int>(trace_.descs.size() - 1), static_cast<float>(at),
                                  static_cast<int>(trace_.dynamics.size() - 1)});
            changed = true;
            // Everything about the object has just been stored, so there is nothing to compare.
            continue;
        }
        if (!(desc == s.desc)) {
            s.desc = desc;
            trace_.descs.push_back(desc);
            trace_.ops.push_back({K::Reconfigure, id, static_cast<int>(trace_.descs.size() - 1)});
            s.children.clear();  // the new shape's children are placed below
            // Forces a Teleport below if the body is dynamic, for instance when it has just
            // stopped being kinematic and its stored state is out of date.
            s.stepped = false;
            changed = true;
        }
        if (IsDynamic(*o)) {
            const Trace::Dynamic now = StateOf(*rb);
            // The reference is the state after the last step. Motion produced by the solver is
            // thus left for the replayed solver to reproduce, and only what was changed from
            // outside is recorded.
            if (!s.stepped || !Same(now, s.after)) {
                trace_.dynamics.push_back(now);
                trace_.ops.push_back({K::Teleport, id, static_cast<int>(trace_.dynamics.size() - 1)});
                s.after = now;
                s.stepped = true;
                changed = true;
            }
        } else if (!Same(o->getWorldTransform(), s.pose)) {
            // Static and kinematic bodies and plain collision objects are not moved by the solver,
            // so a changed pose is recorded as it is, without velocities.
            s.pose = o->getWorldTransform();
            trace_.poses.push_back(s.pose);
            trace_.ops.push_back({K::Place, id, static_cast<int>(trace_.poses.size() - 1)});
            changed = true;
        }
        std::vector<btTransform> children = ChildPoses(*o);
        // A different count covers the list emptied by a Reconfigure: with three children against
        // none, all three are written again, since the rebuilt shape has them at identity.
        bool moved = children.size() != s.children.size();
        for (std::size_t c = 0; !moved && c < children.size(); ++c) moved = !Same(children[c], s.children[c]);
        if (moved) {
            const int at = static_cast<int>(trace_.poses.size());
            trace_.poses.insert(trace_.poses.end(), children.begin(), children.end());
            trace_.ops.push_back({K::Children, id, at, static_cast<float>(children.size())});
            s.children = std::move(children);
            changed = true;
        }
    }
    // Also visits entries added during this call; their flag was set in the loop, so they are
    // kept.
    for (std::size_t id = 0; id < seen_.size(); ++id) {
        if (seen_[id]->inWorld && !present[id]) {
            seen_[id]->inWorld = false;
            trace_.ops.push_back({K::Remove, static_cast<int>(id)});
            changed = true;
        }
    }

    // Joints.
    std::vector<int> now;
    for (int i = 0; i < world.getNumConstraints(); ++i) {
        const btTypedConstraint* c = world.getConstraint(i);
        auto it = jointIds_.find(c);
        // A joint is new to the trace if its address is unknown, or if it was known but absent the
        // last time, as when it was taken out and put back.
        if (it == jointIds_.end() || std::find(jointsIn_.begin(), jointsIn_.end(), it->second) == jointsIn_.end()) {
            JointDesc j;
            j.type = c->getConstraintType();
            j.a = IdOf(&c->getRigidBodyA());
            // Bullet's shared fixed body stands for an anchor in the world. It is not among the
            // recorded objects, so -1 marks it and the replay uses its own.
            j.b = &c->getRigidBodyB() == &btTypedConstraint::getFixedBody() ? -1 : IdOf(&c->getRigidBodyB());
            // The world is not asked whether linked bodies may collide; the answer is read from
            // the body, which ignores its partner if the joint was added that way.
            j.noCollisionBetween = !c->getRigidBodyA().checkCollideWith(&c->getRigidBodyB());
            if (j.type == CONETWIST_CONSTRAINT_TYPE) {
                const auto& cone = static_cast<const btConeTwistConstraint&>(*c);
                j.frameA = cone.getAFrame();
                j.frameB = cone.getBFrame();
                j.swing1 = cone.getSwingSpan1();
                j.swing2 = cone.getSwingSpan2();
                j.twist = cone.getTwistSpan();
            } else {
                // btFixedConstraint derives from this class, which is where its two frames can be
                // read.
                const auto& fixed = static_cast<const btGeneric6DofSpring2Constraint&>(*c);
                j.frameA = fixed.getFrameOffsetA();
                j.frameB = fixed.getFrameOffsetB();
            }
            // A joint that comes back keeps its id and so its slot in the replay, but its
            // description is stored anew because its limits or frames may differ.
            const int id = it == jointIds_.end() ? static_cast<int>(jointIds_.size()) : it->second;
            jointIds_[c] = id;
            trace_.joints.push_back(j);
            trace_.ops.push_back({K::AddJoint, id, static_cast<int>(trace_.joints.size() - 1)});
            changed = true;
        }
        now.push_back(jointIds_[c]);
    }
    for (int id : jointsIn_) {
        if (std::find(now.begin(), now.end(), id) == now.end()) {
            trace_.ops.push_back({K::RemoveJoint, id});
            changed = true;
        }
    }
    jointsIn_ = std::move(now);

    // Everything found by the first look describes the starting world. The replay applies these
    // operations while it is being built, outside the measured time.
    if (trace_.setupOps == 0) {
        trace_.setupOps = trace_.ops.size();
        changed = true;
    }
    // Changes add up over several calls: something moved before a step is covered by that step,
    // while something moved between two rays must still reach the second one.
    changedSinceBounds_ = changedSinceBounds_ || changed;
    // Rays find their candidates through the bounds in the broadphase, so these are refreshed
    // before the ray. Ten rays in a row with no change between them need just one Sync.
    if (forRay && changedSinceBounds_) {
        trace_.ops.push_back({K::Sync});
        changedSinceBounds_ = false;
    }
}

void Recorder::BeforeStep(btDiscreteDynamicsWorld& world, float dt) {
    Observe(world, false);
    trace_.ops.push_back({Trace::Kind::Step, -1, -1, dt});
    ++trace_.steps;
    changedSinceBounds_ = false;  // the step brings every bound up to date
}

// Stores the solver's result as the new reference for dynamic bodies. Without it, the next look
// would take the motion of the step for a change from outside and record a Teleport for each
// moving body.
void Recorder::AfterStep(btDiscreteDynamicsWorld& world) {
    const btCollisionObjectArray& objects = world.getCollisionObjectArray();
    for (int i = 0; i < objects.size(); ++i) {
        const int id = IdOf(objects[i]);
        if (id < 0 || !IsDynamic(*objects[i])) continue;
        Seen& s = *seen_[static_cast<std::size_t>(id)];
        s.after = StateOf(*btRigidBody::upcast(objects[i]));
        s.stepped = true;
    }
}

void Recorder::BeforeRay(btDiscreteDynamicsWorld& world, const float from[3], const float to[3], int layerMask,
                         bool hitTriggers) {
    // Must come before the ray is appended, so that moves and the Sync are replayed ahead of it.
    Observe(world, true);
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
    // Completes the case opened by BeforeRay, so the two calls must come in pairs and not be
    // nested.
    trace_.rays.back().hit = IdOf(hit);
    trace_.rays.back().fraction = fraction;
}

// --- the engine's own physics time

void PhysicsClock::Enter() {
    // Calls may nest; only the outermost pair reads the clock. If a step casts a ray inside an
    // open interval, its time is counted once.
    if (depth_++ == 0) begin_ = NowNs();
}

void PhysicsClock::Leave() {
    // The interval is added when the depth falls back to 0, so each Enter needs exactly one Leave.
    if (--depth_ == 0) spentNs_ += NowNs() - begin_;
}

// Steps and rays share one start time, which holds as long as neither begins inside the other.
void PhysicsClock::BeforeStep(btDiscreteDynamicsWorld&, float) { innerBegin_ = NowNs(); }
void PhysicsClock::AfterStep(btDiscreteDynamicsWorld&) { stepNs_ += NowNs() - innerBegin_; }
void PhysicsClock::BeforeRay(btDiscreteDynamicsWorld&, const float[3], const float[3], int, bool) { innerBegin_ = NowNs(); }
void PhysicsClock::AfterRay(const btCollisionObject*, float) { rayNs_ += NowNs() - innerBegin_; }

double PhysicsClock::Take() {
    // Nanoseconds to microseconds: 2500000 becomes 2500. The total is cleared so that the next
    // call covers just the time since this one; the separate step and ray totals are left alone.
    const double us = static_cast<double>(spentNs_) / 1000.0;
    spentNs_ = 0;
    return us;
}

// --- the minimal world

namespace {

struct Filter {
    int id = -1;  // the object's own
    int body = -1;
    int layer = 0;
    std::vector<std::array<int, 2>> parts;
};

struct ReplayDispatcher final : btCollisionDispatcher {
    // Points at the trace's table, which therefore has to outlive the replay world.
    const std::array<uint32_t, 32>* ignore = nullptr;
    using btCollisionDispatcher::btCollisionDispatcher;
    bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override {
        if (!btCollisionDispatcher::needsCollision(a, b)) return false;
        const auto* fa = static_cast<const Filter*>(a->getUserPointer());
        const auto* fb = static_cast<const Filter*>(b->getUserPointer());
        // A negative body means the object belongs to none. Two such objects never need contacts
        // with each other.
        if (fa->body < 0 && fb->body < 0) return false;
        // Parts of the same body, such as its solid shape and a separate trigger, do not collide
        // among themselves.
        if (fa->body >= 0 && fa->body == fb->body) return false;
        if (fa->layer < 0 || fa->layer >= 32 || fb->layer < 0 || fb->layer >= 32) return true;
        // One row is enough because the recorder asked about both orders of a pair. For layers 3
        // and 5, row 3 is shifted right by 5 and its lowest bit read; a 1 means the pair is
        // ignored.
        return ((*ignore)[static_cast<std::size_t>(fa->layer)] >> fb->layer & 1u) == 0;
    }
};

// The nearest hit that passes the layer mask and the trigger rule, per child of a compound.
struct ReplayRay final : btCollisionWorld::RayResultCallback {
    int mask = 0;
    bool triggers = false;
    // Groups and masks are not used for rays; the decision is made per part once a hit is known.
    bool needsCollision(btBroadphaseProxy*) const override { return true; }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool) override {
        const auto* f = static_cast<const Filter*>(r.m_collisionObject->getUserPointer());
        // For a compound, this index is used as the number of the child that was hit. With a
        // single part, or an index out of range, part 0 is taken.
        const int index = r.m_localShapeInfo != nullptr ? r.m_localShapeInfo->m_triangleIndex : -1;
        const std::size_t part = (f->parts.size() > 1 && index >= 0 && index < static_cast<int>(f->parts.size()))
                                     ? static_cast<std::size_t>(index)
                                     : 0;
        // Returning the old fraction rejects the hit and leaves the ray at its length, so objects
        // behind it can still be found. On equal fractions the first hit stays.
        if (f->parts.empty() || f->parts[part][0] < 0 || r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
        if (((mask >> f->parts[part][0]) & 1) == 0) return m_closestHitFraction;
        if (f->parts[part][1] != 0 && !triggers) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        return r.m_hitFraction;
    }
};

struct Object {
    std::unique_ptr<btCollisionObject> object;
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    Filter filter;
    ObjectDesc desc;
    bool inWorld = false;
};

}  // namespace

struct Replay::Impl {
    const Trace& trace;
    btDefaultCollisionConfiguration config;
    ReplayDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    // Declared after the dispatcher, broadphase and solver, which it uses by pointer, so it is
    // built after them and destroyed before them.
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    std::vector<Object> objects;
    std::vector<std::unique_ptr<btTypedConstraint>> joints;
    std::unordered_map<const btCollisionObject*, int> ids;
    int raysAsRecorded = 0;

    explicit Impl(const Trace& t) : trace(t) {
        dispatcher.ignore = &trace.layerIgnore;
        world.getSolverInfo() = trace.solver;
        world.setGravity(trace.gravity);
        int maxId = -1, maxJoint = -1;
        for (const Trace::Op& op : trace.ops) {
            if (op.kind == Trace::Kind::AddJoint || op.kind == Trace::Kind::RemoveJoint) {
                maxJoint = std::max(maxJoint, op.id);
            } else {
                maxId = std::max(maxId, op.id);
            }
        }
        // Ids serve directly as positions, so a highest id of 7 needs 8 slots. The sizes are fixed
        // before anything is applied because objects are later referred to by address.
        objects.resize(static_cast<std::size_t>(maxId + 1));
        joints.resize(static_cast<std::size_t>(maxJoint + 1));
        for (std::size_t i = 0; i < trace.setupOps; ++i) Apply(trace.ops[i]);
    }

    ~Impl() {
        // The objects and joints are declared after the world and would be destroyed first, so it
        // must let go of them here. Joints go before the bodies they link, and counting down keeps
        // the remaining indices valid.
        for (int i = world.getNumConstraints() - 1; i >= 0; --i) world.removeConstraint(world.getConstraint(i));
        for (int i = world.getNumCollisionObjects() - 1; i >= 0; --i)
            world.removeCollisionObject(world.getCollisionObjectArray()[i]);
    }

    void Leave(Object& o) {
        if (!o.inWorld) return;
        if (auto* rb = btRigidBody::upcast(o.object.get())) {
            world.removeRigidBody(rb);
        } else {
            world.removeCollisionObject(o.object.get());
        }
        o.inWorld = false;
    }

    void Enter(Object& o) {
        if (o.inWorld) return;
        if (auto* rb = btRigidBody::upcast(o.object.get())) {
            world.addRigidBody(rb, o.desc.group, o.desc.mask);
            // Adding a body can overwrite its gravity with that of the world, so the recorded
            // value has to be set afterwards.
            rb->setGravity(o.desc.gravity);
        } else {
            world.addCollisionObject(o.object.get(), o.desc.group, o.desc.mask);
        }
        o.inWorld = true;
    }

    // Shape and settings of a description onto an object that is out of the world.
    void Configure(Object& o, const ObjectDesc& d) {
        o.desc = d;
        std::vector<std::unique_ptr<btCollisionShape>> shapes;
        std::size_t at = 0;
        btCollisionShape* shape = BuildShape(d.shape, at, shapes);
        // A Reconfigure keeps the existing object, so pointers held by joints stay valid. That is
        // also why the settings are applied through setters below and not left to the constructor.
        if (!o.object) {
            if (d.rigid) {
                // The trace holds the inverse mass, the constructor takes the mass: 0.5 gives 2.
                // An inverse of 0 means immovable, which Bullet expresses as mass 0.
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
        }
        // The id is the slot's position. The filter lives in the slot and the object points to it,
        // which works because the vector is not resized after construction.
        o.filter = Filter{static_cast<int>(&o - objects.data()), d.body, d.layer, d.parts};
        c.setUserPointer(&o.filter);
    }

    void SetChildren(Object& o, std::size_t at, std::size_t n) {
        btCollisionShape* shape = o.object->getCollisionShape();
        if (!shape->isCompound()) return;
        auto* compound = static_cast<btCompoundShape*>(shape);
        for (std::size_t i = 0; i < n && static_cast<int>(i) < compound->getNumChildShapes(); ++i) {
            // The false skips recomputing the compound's box for each child; it is done once after
            // the loop.
            compound->updateChildTransform(static_cast<int>(i), trace.poses[at + i], false);
        }
        compound->recalculateLocalAabb();
    }

    void SetDynamic(btCollisionObject& c, const Trace::Dynamic& s) {
        c.setWorldTransform(s.pose);
        c.setInterpolationWorldTransform(s.pose);
        if (auto* rb = btRigidBody::upcast(&c)) {
            rb->setLinearVelocity(s.linear);
            rb->setAngularVelocity(s.angular);
            // Applying a force adds to the total, so what is left from before must go first or it
            // would be counted twice.
            rb->clearForces();
            if (!s.force.isZero()) rb->applyCentralForce(s.force);
            if (!s.torque.isZero()) rb->applyTorque(s.torque);
        }
        // Forced because the ordinary setter refuses to leave the states in which deactivation or
        // simulation is disabled.
        c.forceActivationState(s.activation);
    }

    void Apply(const Trace::Op& op) {
        using K = Trace::Kind;
        switch (op.kind) {
            case K::Add: {
                Object& o = objects[static_cast<std::size_t>(op.id)];
                // The world holds a raw pointer to the object, so it has to leave before the
                // object is destroyed.
                Leave(o);
                o.object.reset();
                Configure(o, trace.descs[static_cast<std::size_t>(op.index)]);
                const Trace::Dynamic& s = trace.dynamics[static_cast<std::size_t>(op.extra)];
                SetDynamic(*o.object, s);
                // The float field holds the start of the child poses, as written by the recorder.
                // The children are placed before the object enters, so its first bounds are
                // already right.
                SetChildren(o, static_cast<std::size_t>(op.dt), o.desc.parts.size());
                Enter(o);
                break;
            }
            case K::Remove: Leave(objects[static_cast<std::size_t>(op.id)]); break;
            case K::Reconfigure: {
                Object& o = objects[static_cast<std::size_t>(op.id)];
                const bool was = o.inWorld;
                // The shape is replaced out of the world, so that the broadphase entry and
                // contacts made for the old one are dropped and built again.
                Leave(o);
                Configure(o, trace.descs[static_cast<std::size_t>(op.index)]);
                if (was) Enter(o);
                break;
            }
            case K::Place:
                objects[static_cast<std::size_t>(op.id)].object->setWorldTransform(
                    trace.poses[static_cast<std::size_t>(op.index)]);
                break;
            case K::Teleport:
                SetDynamic(*objects[static_cast<std::size_t>(op.id)].object, trace.dynamics[static_cast<std::size_t>(op.index)]);
                break;
            case K::Children:
                SetChildren(objects[static_cast<std::size_t>(op.id)], static_cast<std::size_t>(op.index),
                            static_cast<std::size_t>(op.dt));
                break;
            case K::AddJoint: {
                const JointDesc& j = trace.joints[static_cast<std::size_t>(op.index)];
                auto& slot = joints[static_cast<std::size_t>(op.id)];
                if (slot) world.removeConstraint(slot.get());
                auto* a = btRigidBody::upcast(objects[static_cast<std::size_t>(j.a)].object.get());
                btRigidBody* b = j.b >= 0 ? btRigidBody::upcast(objects[static_cast<std::size_t>(j.b)].object.get())
                                          : &btTypedConstraint::getFixedBody();
                if (j.type == CONETWIST_CONSTRAINT_TYPE) {
                    auto cone = std::make_unique<btConeTwistConstraint>(*a, *b, j.frameA, j.frameB);
                    cone->setLimit(j.swing1, j.swing2, j.twist);
                    slot = std::move(cone);
                } else {
                    slot = std::make_unique<btFixedConstraint>(*a, *b, j.frameA, j.frameB);
                }
                world.addConstraint(slot.get(), j.noCollisionBetween);
                break;
            }
            case K::RemoveJoint: {
                auto& slot = joints[static_cast<std::size_t>(op.id)];
                // The world does not own its joints; it must forget this one before the slot
                // destroys it.
                if (slot) world.removeConstraint(slot.get());
                slot.reset();
                break;
            }
            case K::Sync: world.updateAabbs(); break;
            // Zero substeps turn off Bullet's fixed-step accumulator: a dt of 0.02 is simulated as
            // one step of 0.02, just as long as the recorded one.
            case K::Step: world.stepSimulation(op.dt, 0, op.dt); break;
            case K::Ray: {
                const Trace::RayCase& r = trace.rays[static_cast<std::size_t>(op.index)];
                ReplayRay cb;
                cb.mask = r.mask;
                cb.triggers = r.triggers;
                eng::physics_detail::ExactRayTest(world, r.from, r.to, cb);
                int hit = -1;
                if (cb.m_collisionObject != nullptr) hit = static_cast<const Filter*>(cb.m_collisionObject->getUserPointer())->id;
                // A miss matches a miss, and a hit must agree in both object and exact fraction.
                // Fractions that differ in the last bit count as different, so the total shows
                // whether the replay follows the recording.
                if (hit == r.hit && (hit < 0 || cb.m_closestHitFraction == r.fraction)) ++raysAsRecorded;
                break;
            }
            case K::Frame: break;
        }
    }
};

Replay::Replay(const Trace& trace) : impl_(std::make_unique<Impl>(trace)) {}
Replay::~Replay() = default;

// Applies everything after the setup and returns the seconds taken. The world is not rewound, so a
// second call would go on from where the first ended; a fresh run needs a new Replay.
double Replay::Play(std::vector<double>* frameUs) {
    const Trace& t = impl_->trace;
    const auto t0 = std::chrono::steady_clock::now();
    if (frameUs == nullptr) {
        // Without per-frame times the clock is read just at the two ends, so its cost does not mix
        // with that of the physics.
        for (std::size_t i = t.setupOps; i < t.ops.size(); ++i) impl_->Apply(t.ops[i]);
    } else {
        auto frameStart = t0;
        for (std::size_t i = t.setupOps; i < t.ops.size(); ++i) {
            if (t.ops[i].kind != Trace::Kind::Frame) {
                impl_->Apply(t.ops[i]);
                continue;
            }
            const auto now = std::chrono::steady_clock::now();
            // A Frame operation closes the frame before it. Anything after the last marker is part
            // of the returned total but gets no entry of its own.
            frameUs->push_back(std::chrono::duration<double, std::micro>(now - frameStart).count());
            frameStart = now;
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    raysAsRecorded = impl_->raysAsRecorded;
    return seconds;
}

}  // namespace bench
