/*
 * Keeps a tree of placements and works out world position, rotation and scale from the local
 * values on demand. A changed local value marks the transform and its descendants dirty; the world
 * getters go through EnsureWorld, which refreshes the ancestors first and then caches the result.
 * World setters convert into the parent's space and end in the local setters. Parent and child
 * links are raw pointers, kept in step on both sides by SetParent and the destructor.
 */
#include "platform/object/Transform.h"

#include <algorithm>

#include "platform/object/GameObject.h"

namespace eng {

namespace {

// x / s, 0 for a scale of 0. Most scales are 1, and x / 1 is x to the bit: the division, the
// slow part of a point taken into a transform's space, is left out there.
inline float Unscale(float x, float s) {
    if (s == 1.f) return x;
    return s != 0.f ? x / s : 0.f;
}

}  // namespace

Transform::~Transform() {
    if (parent_ != nullptr || !children_.empty()) ++hierarchyRevision_;
    if (parent_ != nullptr) {
        auto& siblings = parent_->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    // Children outlive their parent as roots. Their local values are untouched, so these are now
    // read as world values.
    for (Transform* child : children_) {
        child->parent_ = nullptr;
        child->MarkDirty();
        child->gameObject().UpdateActiveInHierarchy();
    }
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_ || parent == this) return;
    if (parent != nullptr && parent->IsChildOf(*this)) return;  // would make a cycle
    // Read before the links change: afterwards the getters would compute from the new parent.
    const Vec3 worldPos = position();
    const Quat worldRot = rotation();
    const Vec3 worldScale = lossyScale();
    ++hierarchyRevision_;
    if (parent_ != nullptr) {
        auto& siblings = parent_->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    parent_ = parent;
    if (parent_ != nullptr) parent_->children_.push_back(this);
    // Needed even when the local values stay the same, since the setters below skip equal bits. It
    // also covers the direct write to localScale_, as nothing reads this transform's world values
    // in between.
    MarkDirty();
    if (worldPositionStays) {
        SetPosition(worldPos);
        SetRotation(worldRot);
        // World scale 6 under a parent scale of 2 gives local 3; on an axis where the parent's
        // scale is 0, the world value is stored as it is.
        const Vec3 ps = parent_ != nullptr ? parent_->lossyScale() : Vec3(1.f);
        localScale_ = Vec3(ps.x != 0.f ? worldScale.x / ps.x : worldScale.x, ps.y != 0.f ? worldScale.y / ps.y : worldScale.y,
                           ps.z != 0.f ? worldScale.z / ps.z : worldScale.z);
    }
    gameObject().UpdateActiveInHierarchy();
    gameObject().RefreshSubtreeLifecycle();
}

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= static_cast<int>(children_.size())) return nullptr;
    return children_[static_cast<std::size_t>(index)];
}

Transform* Transform::Find(std::string_view path) const {
    const std::size_t slash = path.find('/');
    const std::string_view head = path.substr(0, slash);
    for (Transform* child : children_) {
        if (child->gameObject().name() == head) {
            if (slash == std::string_view::npos) return child;
            // A failed descent goes on to the next sibling, so with two children named "a", "a/b"
            // is found under whichever has a "b".
            if (Transform* t = child->Find(path.substr(slash + 1))) return t;
        }
    }
    return nullptr;
}

int Transform::GetSiblingIndex() const {
    if (parent_ == nullptr) return 0;
    const auto& s = parent_->children_;
    return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_ != nullptr) t = t->parent_;
    return t;
}

void Transform::EnsureWorld() const {
    if (!dirty_) return;
    const Mat4 local = Multiply(Multiply(glm::translate(Mat4(1.f), localPosition_), glm::mat4_cast(localRotation_)),
                                glm::scale(Mat4(1.f), localScale_));
    if (parent_ != nullptr) {
        // The parent must be current before its cache is read, and a clean transform may not sit
        // under a dirty one, because MarkDirty stops at the first dirty transform it meets.
        parent_->EnsureWorld();
        world_ = Multiply(parent_->world_, local);
        worldRotation_ = parent_->worldRotation_ * localRotation_;
        // Multiplied per axis without regard to rotation, so under a rotated, unevenly scaled
        // parent it can differ from the stretch held in world_.
        worldScale_ = parent_->worldScale_ * localScale_;
    } else {
        world_ = local;
        worldRotation_ = localRotation_;
        worldScale_ = localScale_;
    }
    dirty_ = false;
}

Mat4 Transform::localToWorldMatrix() const {
    EnsureWorld();
    return world_;
}

Vec3 Transform::position() const {
    EnsureWorld();
    return Vec3(world_[3]);
}

void Transform::SetPosition(const Vec3& p) { SetLocalPosition(parent_ != nullptr ? parent_->InverseTransformPoint(p) : p); }

Quat Transform::rotation() const {
    EnsureWorld();
    return worldRotation_;
}

void Transform::SetRotation(const Quat& q) {
    // World rotation is parent times local, hence the parent's inverse on the left.
    SetLocalRotation(parent_ != nullptr ? glm::normalize(glm::inverse(parent_->rotation()) * q) : q);
}

Vec3 Transform::lossyScale() const {
    EnsureWorld();
    return worldScale_;
}

Vec3 Transform::TransformPoint(const Vec3& p) const {
    EnsureWorld();
    return Vec3(world_ * Vec4(p, 1.f));
}

Vec3 Transform::InverseTransformPoint(const Vec3& p) const {
    // Undoes each level from the root down, using local values and no cached matrix. With a root
    // parent at x = 10, unrotated and scaled by 2, world x = 16 becomes 3 in the parent's space.
    const Vec3 inParent = parent_ != nullptr ? parent_->InverseTransformPoint(p) : p;
    const Vec3 unrotated = glm::inverse(localRotation_) * (inParent - localPosition_);
    return Vec3(Unscale(unrotated.x, localScale_.x), Unscale(unrotated.y, localScale_.y), Unscale(unrotated.z, localScale_.z));
}

void Transform::LookAt(const Vec3& worldTarget, const Vec3& worldUp) {
    const Vec3 dir = worldTarget - position();
    // A target closer than about 1e-6 gives no usable direction, so the rotation stays.
    if (glm::dot(dir, dir) < 1e-12f) return;
    // Forward is +Z: a left-handed look rotation.
    const Vec3 f = glm::normalize(dir);
    Vec3 r = glm::cross(worldUp, f);
    // An up vector parallel to f has no cross product with it. Looking straight up with the
    // default up, f is (0, 1, 0) and r becomes (0, 0, 1).
    if (glm::dot(r, r) < 1e-12f) r = glm::cross(Vec3(1, 0, 0), f);
    r = glm::normalize(r);
    const Vec3 u = glm::cross(f, r);
    glm::mat3 m(r, u, f);
    SetRotation(glm::quat_cast(m));
}

bool Transform::IsChildOf(const Transform& other) const {
    // The walk starts at this transform, so it counts as a child of itself.
    for (const Transform* t = this; t != nullptr; t = t->parent_) {
        if (t == &other) return true;
    }
    return false;
}

}  // namespace eng
