// The physics world kept in step with the scene: the structure (what exists), the poses, the
// bounds, and the step's results written back to the transforms.
#include "platform/physics/PhysicsWorld.h"

#include <BulletDynamics/ConstraintSolver/btFixedConstraint.h>

#include <algorithm>
#include <cmath>

#include "platform/object/GameObject.h"
#include "platform/physics/BulletWorld.h"
#include "platform/physics/Joint.h"
#include "platform/physics/PhysicsTrace.h"

namespace eng::physics_detail {

// --- the per-step synchronisation

void World::Impl::SyncStructure() {
    // Shapes whose scale changed since they were built (looked at only where a Transform changed).
    EnsurePacked();
    for (ColliderSlot& slot : colliderSlots) {
        const Transform& t = *slot.t;
        if (slot.scale.Same(t)) continue;
        ColliderState* c = slot.state;
        if (c->shapeDirty) continue;
        const bool rescaled = t.lossyScale() != c->builtScale;
        slot.scale.Saw(t);
        if (rescaled) {
            c->shapeDirty = true;
            structureDirty = true;
        }
    }
    if (!structureDirty) return;
    structureDirty = false;
    std::vector<BodyState*>& rebuild = rebuildScratch;
    rebuild.clear();
    auto mark = [&](BodyState* b) {
        if (b != nullptr && std::find(rebuild.begin(), rebuild.end(), b) == rebuild.end()) rebuild.push_back(b);
    };
    for (ColliderState* c : colliders) {
        Rigidbody* report = FindAttachedBody(*c->owner);
        BodyState* want = (report != nullptr && !c->owner->isTrigger()) ? report->state_ : nullptr;
        if (c->shapeDirty) {
            if (c->shape) retired.push_back(std::move(c->shape));
            c->builtScale = c->owner->transform().lossyScale();
            c->shape = MakeShape(*c->owner, c->builtScale);
            c->shapeDirty = false;
            RemoveStandalone(*c);
            mark(c->body);
            c->body = nullptr;
        }
        if (c->body != want) {
            mark(c->body);
            c->body = want;
            mark(want);
        }
        if (c->body != nullptr) {
            RemoveStandalone(*c);
        } else if (!c->object || c->proxy.body != report) {
            RemoveStandalone(*c);
            AddStandalone(*c, report);
        }
    }
    for (BodyState* b : bodies) {
        if (!b->inWorld) mark(b);
    }
    for (BodyState* b : bodies) {
        if (std::find(rebuild.begin(), rebuild.end(), b) != rebuild.end()) RebuildBody(*b);
    }
    LayoutChanged();
}

// A kinematic body's colliders may sit on child objects that an animation moves.
// Only what moved since the last sync is handed over again: the same poses give Bullet the same
// numbers, so skipping them changes nothing. Returns whether the body's own pose must be set (also
// when only a part moved, so that its bounds are computed again).
bool World::Impl::FollowParts(BodySlot& slot) {
    BodyState& b = *slot.state;
    const Transform& t = *slot.t;
    const std::size_t parts = b.proxy.colliders.size();
    const bool fresh = !b.followed || b.followedParts.size() != parts;
    bool bodyMoved = fresh;
    if (fresh || !slot.seen.Same(t)) {
        const Pose pose = PoseOf(t);
        bodyMoved = bodyMoved || !SamePose(pose, b.followedPose);
        b.followedPose = pose;
        slot.seen.Saw(t);
    }
    PartSlot* const partSlot = partSlots.data() + slot.firstPart;
    const std::size_t slotted = std::min<std::size_t>(parts, slot.partCount);
    if (fresh) {
        b.followedParts.assign(parts, Pose{});
        for (std::size_t k = 0; k < slotted; ++k) partSlot[k].seen = ChangeSeen{};
    }
    b.followed = true;
    slot.followKnown = true;
    // A part handed over again: its pose is read only when its Transform changed (or the body moved).
    auto moved = [&](std::size_t k, Pose& part) {
        PartSlot& ps = partSlot[k];
        if (!bodyMoved && ps.seen.Same(*ps.t)) return false;
        part = ColliderPose(*ps.collider);
        ps.seen.Saw(*ps.t);
        if (!bodyMoved && SamePose(part, b.followedParts[k])) return false;
        b.followedParts[k] = part;
        return true;
    };
    // The body's inverse pose, worked out once a part is to be handed over.
    Pose inv;
    bool inverted = false;
    auto inverse = [&]() -> const Pose& {
        if (!inverted) inv = b.followedPose.Inverse();
        inverted = true;
        return inv;
    };
    bool partMoved = false;
    Pose part;
    if (b.compound) {
        const int n = b.compound->getNumChildShapes();
        for (int i = 0; i < n && i < static_cast<int>(slotted); ++i) {
            if (!moved(static_cast<std::size_t>(i), part)) continue;
            b.compound->updateChildTransform(i, (inverse() * part).ToBt(), false);
            partMoved = true;
        }
        if (partMoved) b.compound->recalculateLocalAabb();
    } else if (slotted == 1 && moved(0, part)) {
        b.offset = inverse() * part;
        partMoved = true;
    }
    return bodyMoved || partMoved;
}

void World::Impl::SyncPoses() {
    EnsurePacked();
    for (ColliderSlot& slot : colliderSlots) {
        if (slot.object == nullptr) continue;
        const Transform& t = *slot.t;
        if (slot.placed.Same(t)) continue;
        ColliderState& c = *slot.state;
        const Pose pose = ColliderPose(*c.owner);
        slot.placed.Saw(t);
        if (SamePose(pose, c.placedPose)) continue;
        c.placedPose = pose;
        slot.object->setWorldTransform(pose.ToBt());
    }
    for (BodySlot& slot : bodySlots) {
        if (!slot.inWorld) continue;
        const Transform& t = *slot.t;
        if (slot.kinematic) {
            // Bullet derives the kinematic velocity from the last step's pose to this one.
            if (slot.followKnown && slot.seen.Same(t)) {
                const PartSlot* first = partSlots.data() + slot.firstPart;
                const PartSlot* last = first + slot.partCount;
                while (first != last && first->seen.Same(*first->t)) ++first;
                if (first == last) continue;  // nothing of it moved
            }
            if (FollowParts(slot)) slot.body->setWorldTransform((slot.state->followedPose * slot.state->offset).ToBt());
            continue;
        }
        if (slot.placed && slot.seen.Same(t)) continue;
        BodyState& b = *slot.state;
        if (!slot.placed || t.position() != b.lastPos || t.rotation() != b.lastRot) {
            // Moved by code: teleport, keeping the velocity.
            PlaceFromTransform(b, true);
            b.body->activate(true);
            slot.placed = true;
        }
        slot.seen.Saw(t);
    }
    if (jointsPending) {
        jointsPending = false;
        for (JointState* j : joints) {
            if (!j->constraint) BuildConstraint(*j);
            if (!j->constraint) jointsPending = true;
        }
    }
}

void World::Impl::Sync() {
    SyncStructure();
    SyncPoses();
    UpdateBounds();
    retired.clear();
}

// What the library's own bounds update does for every object, computed again only where an
// object may have moved. A dynamic body is always computed (the step moves it and its swept
// bounds); a static, trigger or kinematic object moves only when this world sets its pose or
// shape, which raises its update revision (a kinematic body whose parts moved has its pose set
// again too, see FollowParts). An unmoved one is handed
// its kept bounds again, so the broadphase sees the same calls as before, in the same order.
void World::Impl::UpdateBounds() {
    EnsurePacked();
    for (const ObjectSlot& slot : objectSlots) {
        btCollisionObject* o = slot.object;
        btBroadphaseProxy* handle = slot.handle;
        const bool kept = !slot.dynamic && handle != nullptr && o->getUserIndex() == o->getUpdateRevisionInternal() &&
                          (slot.isStatic || (handle->m_aabbMax - handle->m_aabbMin).length2() < btScalar(1e12));
        if (!kept) {
            world.updateSingleAabb(o);
            o->setUserIndex(o->getUpdateRevisionInternal());
        } else {
            broadphase.setAabb(handle, handle->m_aabbMin, handle->m_aabbMax, &dispatcher);
        }
    }
    if (physics_trace::Observer* watch = physics_trace::g_observer) watch->BoundsUpdated(world);
}

void World::Impl::WriteBack() {
    // Parents first, so that a child's pose is not moved again by its parent's (the records'
    // order, see Pack).
    EnsurePacked();
    for (const WriteSlot& w : writeSlots) {
        const Pose pose = Pose::From(w.body->getWorldTransform()) * w.offsetInverse;
        Transform& t = *w.t;
        t.SetPosition(pose.p);
        t.SetRotation(glm::normalize(pose.q));
        BodyState& b = *w.state;
        b.lastPos = t.position();
        b.lastRot = t.rotation();
        bodySlots[w.bodySlot].seen.Saw(t);
    }
}

// --- the packed records

namespace {

struct Records {
    std::vector<ColliderSlot>& colliders;
    std::vector<BodySlot>& bodies;
    std::vector<PartSlot>& parts;
    std::vector<WriteSlot>& writes;
    std::vector<ObjectSlot>& objects;
};

void Build(const World::Impl& m, Records r, std::vector<std::pair<int, uint32_t>>& depths) {
    r.colliders.clear();
    for (ColliderState* c : m.colliders) {
        ColliderSlot slot;
        slot.state = c;
        slot.t = &c->owner->transform();
        slot.object = c->object.get();
        r.colliders.push_back(slot);
    }
    r.bodies.clear();
    r.parts.clear();
    for (BodyState* b : m.bodies) {
        BodySlot slot;
        slot.state = b;
        slot.t = &b->owner->transform();
        slot.body = b->body.get();
        slot.inWorld = b->inWorld;
        slot.kinematic = b->owner->isKinematic();
        slot.placed = b->placed;
        if (slot.kinematic) {
            slot.firstPart = static_cast<uint32_t>(r.parts.size());
            for (Collider* c : b->proxy.colliders) {
                PartSlot part;
                part.collider = c;
                part.t = &c->transform();
                r.parts.push_back(part);
            }
            slot.partCount = static_cast<uint32_t>(r.parts.size()) - slot.firstPart;
        }
        r.bodies.push_back(slot);
    }
    // The write-back's order: by depth in the hierarchy, otherwise in the order of enabling (a
    // stable insertion sort: the list is short and stable_sort would take a buffer).
    depths.clear();
    for (uint32_t i = 0; i < r.bodies.size(); ++i) {
        int depth = 0;
        for (const Transform* t = r.bodies[i].t->parent(); t != nullptr; t = t->parent()) ++depth;
        depths.emplace_back(depth, i);
    }
    for (std::size_t i = 1; i < depths.size(); ++i) {
        for (std::size_t j = i; j > 0 && depths[j].first < depths[j - 1].first; --j) std::swap(depths[j], depths[j - 1]);
    }
    r.writes.clear();
    for (const auto& [depth, i] : depths) {
        const BodySlot& b = r.bodies[i];
        if (!b.inWorld || b.kinematic) continue;
        r.writes.push_back(WriteSlot{b.state, b.body, b.t, i, b.state->OffsetInverse()});
    }
    r.objects.clear();
    const btCollisionObjectArray& objects = m.world.getCollisionObjectArray();
    for (int i = 0; i < objects.size(); ++i) {
        btCollisionObject* o = objects[i];
        ObjectSlot slot;
        slot.object = o;
        slot.handle = o->getBroadphaseHandle();
        slot.dynamic = o->getInternalType() == btCollisionObject::CO_RIGID_BODY && !o->isStaticOrKinematicObject();
        slot.isStatic = o->isStaticObject();
        r.objects.push_back(slot);
    }
}

}  // namespace

void World::Impl::Pack() {
    // The velocities taken before this step stay with their bodies.
    std::vector<BodySlot>& old = oldBodySlots;
    old.swap(bodySlots);
    Build(*this, {colliderSlots, bodySlots, partSlots, writeSlots, objectSlots}, depthScratch);
    for (std::size_t i = 0; i < bodySlots.size(); ++i) {
        BodyState* b = bodySlots[i].state;
        if (b->slot >= 0 && static_cast<std::size_t>(b->slot) < old.size() && old[static_cast<std::size_t>(b->slot)].state == b) {
            bodySlots[i].preStepVelocity = old[static_cast<std::size_t>(b->slot)].preStepVelocity;
        }
        b->slot = static_cast<int>(i);
    }
    packedRevision = layoutRevision;
    packedHierarchy = Transform::HierarchyRevision();
    ++packings;
}

bool World::Impl::PackedIsCurrent() const {
    if (packedRevision != layoutRevision || packedHierarchy != Transform::HierarchyRevision()) return true;  // made before use
    std::vector<ColliderSlot> colliders2;
    std::vector<BodySlot> bodies2;
    std::vector<PartSlot> parts2;
    std::vector<WriteSlot> writes2;
    std::vector<ObjectSlot> objects2;
    std::vector<std::pair<int, uint32_t>> depths;
    Build(*this, {colliders2, bodies2, parts2, writes2, objects2}, depths);
    auto same = [](const auto& a, const auto& b, auto eq) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), eq);
    };
    return same(colliderSlots, colliders2,
                [](const ColliderSlot& x, const ColliderSlot& y) {
                    return x.state == y.state && x.t == y.t && x.object == y.object;
                }) &&
           same(bodySlots, bodies2,
                [](const BodySlot& x, const BodySlot& y) {
                    return x.state == y.state && x.t == y.t && x.body == y.body && x.inWorld == y.inWorld &&
                           x.kinematic == y.kinematic && x.placed == y.placed && x.firstPart == y.firstPart &&
                           x.partCount == y.partCount;
                }) &&
           same(partSlots, parts2, [](const PartSlot& x, const PartSlot& y) { return x.collider == y.collider && x.t == y.t; }) &&
           same(writeSlots, writes2,
                [](const WriteSlot& x, const WriteSlot& y) {
                    return x.state == y.state && x.body == y.body && x.t == y.t && x.bodySlot == y.bodySlot &&
                           SamePose(x.offsetInverse, y.offsetInverse);
                }) &&
           same(objectSlots, objects2, [](const ObjectSlot& x, const ObjectSlot& y) {
               return x.object == y.object && x.handle == y.handle && x.dynamic == y.dynamic && x.isStatic == y.isStatic;
           });
}

}  // namespace eng::physics_detail
