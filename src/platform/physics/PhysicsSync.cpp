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
    for (ColliderState* c : colliders) {
        if (c->shapeDirty) continue;
        const Transform& t = c->owner->transform();
        if (c->scaleKnown && t.changes() == c->scaleChanges) continue;
        const bool rescaled = t.lossyScale() != c->builtScale;
        c->scaleChanges = t.changes();
        c->scaleKnown = true;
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
            c->scaleKnown = false;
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
}

// A kinematic body's colliders may sit on child objects that an animation moves.
// Only what moved since the last sync is handed over again: the same poses give Bullet the same
// numbers, so skipping them changes nothing. Returns whether the body's own pose must be set (also
// when only a part moved, so that its bounds are computed again).
bool World::Impl::FollowParts(BodyState& b) {
    const Transform& t = b.owner->transform();
    const std::size_t parts = b.proxy.colliders.size();
    const bool fresh = !b.followed || b.followedParts.size() != parts;
    bool bodyMoved = fresh;
    if (fresh || t.changes() != b.followedChanges) {
        const Pose pose = PoseOf(t);
        bodyMoved = bodyMoved || !SamePose(pose, b.followedPose);
        b.followedPose = pose;
        b.followedChanges = t.changes();
    }
    if (fresh) {
        b.followedParts.assign(parts, Pose{});
        b.followedPartChanges.assign(parts, 0u);
    }
    b.followed = true;
    // A part handed over again: its pose is read only when its Transform changed (or the body moved).
    auto moved = [&](std::size_t k, Pose& part) {
        const Transform& pt = b.proxy.colliders[k]->transform();
        if (!bodyMoved && pt.changes() == b.followedPartChanges[k]) return false;
        part = ColliderPose(*b.proxy.colliders[k]);
        b.followedPartChanges[k] = pt.changes();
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
        for (int i = 0; i < n && i < static_cast<int>(parts); ++i) {
            if (!moved(static_cast<std::size_t>(i), part)) continue;
            b.compound->updateChildTransform(i, (inverse() * part).ToBt(), false);
            partMoved = true;
        }
        if (partMoved) b.compound->recalculateLocalAabb();
    } else if (parts == 1 && moved(0, part)) {
        b.offset = inverse() * part;
        partMoved = true;
    }
    return bodyMoved || partMoved;
}

void World::Impl::SyncPoses() {
    for (ColliderState* c : colliders) {
        if (!c->object) continue;
        const Transform& t = c->owner->transform();
        if (c->placedKnown && t.changes() == c->placedChanges) continue;
        const Pose pose = ColliderPose(*c->owner);
        c->placedChanges = t.changes();
        c->placedKnown = true;
        if (SamePose(pose, c->placedPose)) continue;
        c->placedPose = pose;
        c->object->setWorldTransform(pose.ToBt());
    }
    for (BodyState* b : bodies) {
        if (!b->inWorld) continue;
        const Transform& t = b->owner->transform();
        if (b->owner->isKinematic()) {
            // Bullet derives the kinematic velocity from the last step's pose to this one.
            if (FollowParts(*b)) b->body->setWorldTransform((b->followedPose * b->offset).ToBt());
        } else if (!b->placed || (t.changes() != b->lastChanges && (t.position() != b->lastPos || t.rotation() != b->lastRot))) {
            // Moved by code: teleport, keeping the velocity.
            PlaceFromTransform(*b, true);
            b->body->activate(true);
        }
    }
    for (JointState* j : joints) {
        if (!j->constraint) BuildConstraint(*j);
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
    btCollisionObjectArray& objects = world.getCollisionObjectArray();
    for (int i = 0; i < objects.size(); ++i) {
        btCollisionObject* o = objects[i];
        btBroadphaseProxy* handle = o->getBroadphaseHandle();
        const bool dynamic = o->getInternalType() == btCollisionObject::CO_RIGID_BODY && !o->isStaticOrKinematicObject();
        const bool kept = !dynamic && handle != nullptr && o->getUserIndex() == o->getUpdateRevisionInternal() &&
                          (o->isStaticObject() || (handle->m_aabbMax - handle->m_aabbMin).length2() < btScalar(1e12));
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
    // Parents first, so that a child's pose is not moved again by its parent's. A stable
    // insertion sort of every registered body (the list is short and stable_sort would take a
    // buffer); the bodies that are not written are skipped below, which leaves the written ones
    // in the order a sort of only them would give.
    if (writeOrderBodies != bodiesRevision || writeOrderHierarchy != Transform::HierarchyRevision()) {
        std::vector<std::pair<int, BodyState*>>& order = writeOrder;
        order.clear();
        for (BodyState* b : bodies) {
            int depth = 0;
            for (const Transform* t = b->owner->transform().parent(); t != nullptr; t = t->parent()) ++depth;
            order.emplace_back(depth, b);
        }
        for (std::size_t i = 1; i < order.size(); ++i) {
            for (std::size_t j = i; j > 0 && order[j].first < order[j - 1].first; --j) std::swap(order[j], order[j - 1]);
        }
        writeOrderBodies = bodiesRevision;
        writeOrderHierarchy = Transform::HierarchyRevision();
    }
    for (auto& [depth, b] : writeOrder) {
        if (!b->inWorld || b->owner->isKinematic()) continue;
        const Pose pose = Pose::From(b->body->getWorldTransform()) * b->OffsetInverse();
        Transform& t = b->owner->transform();
        t.SetPosition(pose.p);
        t.SetRotation(glm::normalize(pose.q));
        b->lastPos = t.position();
        b->lastRot = t.rotation();
        b->lastChanges = t.changes();
    }
}

}  // namespace eng::physics_detail
