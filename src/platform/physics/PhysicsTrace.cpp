// What the world's collision objects stand for, for tools that record its work.
#include "platform/physics/PhysicsTrace.h"

#include "platform/object/GameObject.h"
#include "platform/physics/BulletWorld.h"

namespace eng::physics_trace {

ObjectInfo Describe(const btCollisionObject& object) {
    const auto* proxy = static_cast<const physics_detail::Proxy*>(object.getUserPointer());
    if (proxy == nullptr) return {};
    return {proxy->body, proxy->Layer()};
}

PartInfo DescribePart(const btCollisionObject& object, int child) {
    const auto* proxy = static_cast<const physics_detail::Proxy*>(object.getUserPointer());
    const Collider* c = proxy != nullptr ? proxy->At(child) : nullptr;
    if (c == nullptr) return {};
    return {true, c->gameObject().layer(), c->isTrigger()};
}

}  // namespace eng::physics_trace
