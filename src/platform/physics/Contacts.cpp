// Contacts: which pairs of colliders may meet, which touching pairs of a step are new, and the
// enter notifications that go out for those.
#include <algorithm>

#include "platform/object/GameObject.h"
#include "platform/physics/BulletWorld.h"

namespace eng::physics_detail {
namespace {

// A pair closer than this counts as touching (the contact offset).
constexpr float kContactOffset = 0.01f;

}  // namespace

// Bullet's own test runs first, then the engine's rules. An object without a Proxy is refused, and
// so is a pair in which neither side has a body: two static colliders never meet.
bool Dispatcher::needsCollision(const btCollisionObject* a, const btCollisionObject* b) {
    if (!btCollisionDispatcher::needsCollision(a, b)) return false;
    const auto* pa = static_cast<const Proxy*>(a->getUserPointer());
    const auto* pb = static_cast<const Proxy*>(b->getUserPointer());
    if (pa == nullptr || pb == nullptr) return false;
    if (pa->body == nullptr && pb->body == nullptr) return false;
    if (pa->body != nullptr && pa->body == pb->body) return false;  // a body's own trigger
    return !LayersIgnore(pa->Layer(), pb->Layer());
}

// Gives zero for a missing collider, for one without a body and for a body without a valid slot,
// so static things count as being at rest.
Vec3 World::Impl::PreStepVelocity(const Collider* c) const {
    if (c == nullptr) return Vec3(0.f);
    Rigidbody* rb = FindAttachedBody(*c);
    if (rb == nullptr || rb->state_ == nullptr) return Vec3(0.f);
    const int slot = rb->state_->slot;
    if (slot < 0 || static_cast<std::size_t>(slot) >= bodySlots.size()) return Vec3(0.f);
    const BodySlot& b = bodySlots[static_cast<std::size_t>(slot)];
    // The slot may hold another body's state by now, so its velocity counts only if the state
    // still matches.
    return b.state == rb->state_ ? b.preStepVelocity : Vec3(0.f);
}

// Works in three stages: contact points are grouped by collider pair, the pairs are compared with
// those of the previous step, and the new ones become events that are delivered at the end.
// Resetting only the count keeps the entries of pairs and their buffers for reuse.
void World::Impl::CollectAndDeliver() {
    pairCount = 0;
    // The pair of the last point: a manifold's points mostly belong to one pair of colliders.
    std::size_t last = 0;
    const int n = dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        const auto* p0 = static_cast<const Proxy*>(m->getBody0()->getUserPointer());
        const auto* p1 = static_cast<const Proxy*>(m->getBody1()->getUserPointer());
        if (p0 == nullptr || p1 == nullptr) continue;
        for (int k = 0; k < m->getNumContacts(); ++k) {
            const btManifoldPoint& pt = m->getContactPoint(k);
            // A fast body's predictive contact lies ahead of it, yet if the solver pushed on it the
            // two did meet in this step (a bullet that bounced off a bottle).
            if (pt.getDistance() > kContactOffset && pt.getAppliedImpulse() <= 0.f) continue;
            Collider* a = p0->At(pt.m_index0);
            Collider* b = p1->At(pt.m_index1);
            if (a == nullptr || b == nullptr || a == b) continue;
            uint64_t ka = Key(a->Id()), kb = Key(b->Id());
            PendingContact contact{FromBt(pt.getPositionWorldOnA()), FromBt(pt.getPositionWorldOnB()),
                                   FromBt(pt.m_normalWorldOnB), pt.getDistance()};
            if (pt.getDistance() > kContactOffset) {
                // A predictive contact of a swept body (body 0) holds the sweep's centre at
                // the moment of impact; the touching point lies one sweep radius below it.
                const float sweep = static_cast<float>(m->getBody0()->getCcdSweptSphereRadius());
                // With onB at (0, 1, 0), normal (0, 1, 0) and a sweep radius of 0.25, the surface
                // point is (0, 0.75, 0). Both sides share it and the distance becomes 0, as the
                // gap measured ahead of the impact is no separation.
                const Vec3 surface = contact.onB - contact.normalOnB * sweep;
                contact.onA = surface;
                contact.onB = surface;
                contact.distance = 0.f;
            }
            // The smaller key goes first, so A-B and B-A land in the same pair: keys 7 and 3
            // become 3 and 7. The points then trade places and the normal flips, because it must
            // still point from b to a.
            if (ka > kb) {
                std::swap(ka, kb);
                std::swap(a, b);
                std::swap(contact.onA, contact.onB);
                contact.normalOnB = -contact.normalOnB;
            }
            // Entries past pairCount are left over from earlier steps and must not be searched.
            const auto end = pairs.begin() + static_cast<std::ptrdiff_t>(pairCount);
            auto it = end;
            if (last < pairCount && pairs[last].ka == ka && pairs[last].kb == kb) {
                it = pairs.begin() + static_cast<std::ptrdiff_t>(last);
            } else {
                it = std::find_if(pairs.begin(), end, [&](const PendingPair& p) { return p.ka == ka && p.kb == kb; });
            }
            if (it == end) {
                // Growing the vector invalidates its iterators, so `it` is made anew below and
                // `last` is kept as an index.
                if (pairCount == pairs.size()) pairs.emplace_back();
                PendingPair& fresh = pairs[pairCount++];
                fresh.ka = ka;
                fresh.kb = kb;
                fresh.a = Ref<Collider>(a);
                fresh.b = Ref<Collider>(b);
                fresh.contacts.clear();
                it = pairs.begin() + static_cast<std::ptrdiff_t>(pairCount - 1);
            }
            last = static_cast<std::size_t>(it - pairs.begin());
            it->contacts.push_back(contact);
        }
    }
    std::vector<std::pair<uint64_t, uint64_t>>& sorted = nowScratch;
    sorted.clear();
    for (std::size_t i = 0; i < pairCount; ++i) sorted.emplace_back(pairs[i].ka, pairs[i].kb);
    std::sort(sorted.begin(), sorted.end());
    std::vector<const PendingPair*>& fresh = freshScratch;
    fresh.clear();
    // Most steps touch what the last one touched: then nothing is new.
    if (sorted != touching) {
        // The binary search relies on touching being sorted, which it is, as the sorted list of
        // the step before. If that held (1,2) and (3,4) and this step has (1,2) and (3,5), only
        // (3,5) is fresh. The pointers stay valid because pairs no longer grows.
        for (std::size_t i = 0; i < pairCount; ++i) {
            const PendingPair& p = pairs[i];
            if (!std::binary_search(touching.begin(), touching.end(), std::make_pair(p.ka, p.kb))) fresh.push_back(&p);
        }
    }
    // Pairs that came apart drop out here, so they count as new when they touch again.
    touching.swap(sorted);

    // Bodies' velocities are read before delivery: handlers may change them.
    events.clear();
    for (const PendingPair* p : fresh) {
        Collider* a = p->a.get();
        Collider* b = p->b.get();
        if (a == nullptr || b == nullptr) continue;
        const bool trigger = a->isTrigger() || b->isTrigger();
        const Vec3 va = PreStepVelocity(a), vb = PreStepVelocity(b);
        // Each pair gives two events, one seen from either side. With va (5, 0, 0) and vb (1, 0,
        // 0), a is told (4, 0, 0) and b (-4, 0, 0); points and normals are mirrored likewise.
        for (int side = 0; side < 2; ++side) {
            Collider* self = side == 0 ? a : b;
            Collider* other = side == 0 ? b : a;
            Collision col;
            col.collider = other;
            col.rigidbody = other->attachedRigidbody();
            col.gameObject = &other->gameObject();
            col.relativeVelocity = side == 0 ? va - vb : vb - va;
            for (const PendingContact& c : p->contacts) {
                // Further points are dropped once the fixed array is full; the first ones
                // collected are kept.
                if (col.contactCount >= Collision::kMaxContacts) break;
                ContactPoint& cp = col.contacts[static_cast<std::size_t>(col.contactCount++)];
                cp.point = side == 0 ? c.onB : c.onA;
                cp.normal = side == 0 ? c.normalOnB : -c.normalOnB;
                cp.separation = c.distance;
                cp.thisCollider = self;
                cp.otherCollider = other;
            }
            events.push_back(Event{self, other, std::move(col), trigger});
        }
    }
    // Starts only when every event is built. An earlier handler may destroy a collider, so Deliver
    // looks both up again.
    for (Event& e : events) Deliver(e.receiver, e.other, e.collision, e.trigger);
}

void World::Impl::Deliver(const Ref<Collider>& receiverRef, const Ref<Collider>& otherRef, const Collision& col, bool trigger) {
    Collider* receiver = receiverRef.get();
    if (receiver == nullptr || otherRef.get() == nullptr) return;
    GameObject* targets[2] = {&receiver->gameObject(), nullptr};
    std::size_t targetCount = 1;
    // The attached body's object is told as well, but only if it is a different one; otherwise its
    // components would hear of the same contact twice.
    if (Rigidbody* rb = receiver->attachedRigidbody(); rb != nullptr && &rb->gameObject() != targets[0]) {
        targets[targetCount++] = &rb->gameObject();
    }
    for (std::size_t t = 0; t < targetCount; ++t) {
        GameObject* go = targets[t];
        const Ref<GameObject> goRef(go);
        std::vector<Ref<Component>>& list = deliverScratch;
        list.clear();
        // Handlers may add or remove components, which would upset a loop over the live list, so
        // it runs over a copy made of Refs.
        for (const auto& c : go->components()) list.emplace_back(c.get());
        for (const Ref<Component>& ref : list) {
            Component* c = ref.get();
            Collider* other = otherRef.get();
            if (c == nullptr || other == nullptr || goRef.get() == nullptr) break;
            // Tested right before the call, so a component that an earlier handler disabled hears
            // nothing.
            if (!c->isActiveAndEnabled()) continue;
            if (trigger) {
                c->OnTriggerEnter(*other);
            } else {
                c->OnCollisionEnter(col);
            }
        }
    }
}

}  // namespace eng::physics_detail
