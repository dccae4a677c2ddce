#pragma once
// Placement of a GameObject: local position, rotation and scale under an optional parent.
// Conventions: +X right, +Y up, +Z forward.
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/math/Math.h"
#include "platform/object/Component.h"

namespace eng {

class Transform final : public Component {
public:
    Transform() = default;
    ~Transform() override;

    Transform* parent() const { return parent_; }
    // Re-parents; with worldPositionStays the world placement is kept, otherwise the local one.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    const std::vector<Transform*>& children() const { return children_; }
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int index) const;
    // Direct child by name, or a path "a/b/c" of names.
    Transform* Find(std::string_view path) const;
    int GetSiblingIndex() const;
    Transform* root();

    const Vec3& localPosition() const { return localPosition_; }
    // Setting what a transform already holds, to the bit, changes nothing: it stays clean, and
    // so do its descendants (an animation's still tracks write the same poses every frame).
    void SetLocalPosition(const Vec3& p) {
        if (SameBits(p, localPosition_)) return;
        localPosition_ = p;
        MarkDirty();
    }
    const Quat& localRotation() const { return localRotation_; }
    void SetLocalRotation(const Quat& q) {
        if (SameBits(q, localRotation_)) return;
        localRotation_ = q;
        MarkDirty();
    }
    const Vec3& localScale() const { return localScale_; }
    void SetLocalScale(const Vec3& s) {
        if (SameBits(s, localScale_)) return;
        localScale_ = s;
        MarkDirty();
    }
    Vec3 localEulerAngles() const { return ToEulerDegrees(localRotation_); }
    void SetLocalEulerAngles(const Vec3& e) { SetLocalRotation(EulerDegrees(e)); }

    Vec3 position() const;
    void SetPosition(const Vec3& p);
    Quat rotation() const;
    void SetRotation(const Quat& q);
    Vec3 eulerAngles() const { return ToEulerDegrees(rotation()); }
    void SetEulerAngles(const Vec3& e) { SetRotation(EulerDegrees(e)); }
    Vec3 lossyScale() const;

    Vec3 forward() const { return rotation() * Vec3(0, 0, 1); }
    Vec3 up() const { return rotation() * Vec3(0, 1, 0); }
    Vec3 right() const { return rotation() * Vec3(1, 0, 0); }

    Mat4 localToWorldMatrix() const;
    Mat4 worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }
    Vec3 TransformPoint(const Vec3& p) const;
    Vec3 InverseTransformPoint(const Vec3& p) const;
    Vec3 TransformDirection(const Vec3& d) const { return rotation() * d; }
    Vec3 InverseTransformDirection(const Vec3& d) const { return glm::inverse(rotation()) * d; }

    void Translate(const Vec3& worldDelta) { SetPosition(position() + worldDelta); }
    void Rotate(const Vec3& eulerDegrees) { SetLocalRotation(localRotation_ * EulerDegrees(eulerDegrees)); }
    void LookAt(const Vec3& worldTarget, const Vec3& worldUp = Vec3(0, 1, 0));

    bool IsChildOf(const Transform& other) const;

    // Raised when the world placement may have changed (here or above): a follower that kept the
    // count with what it read knows the placement unchanged while the count stays.
    uint32_t changes() const { return changes_; }

    // Raised whenever any transform gets another parent or loses one (SetParent, a parent
    // destroyed): a list ordered by depth stays valid while the count stays.
    static uint64_t HierarchyRevision() { return hierarchyRevision_; }

private:
    // The world placement is computed when asked and kept until this transform or one above it
    // changes. A dirty transform's descendants are all dirty too.
    void MarkDirty() {
        if (dirty_) return;
        dirty_ = true;
        ++changes_;
        for (Transform* child : children_) child->MarkDirty();
    }
    void EnsureWorld() const;

    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    Vec3 localPosition_{0.f};
    Quat localRotation_{1.f, 0.f, 0.f, 0.f};
    Vec3 localScale_{1.f};
    mutable Mat4 world_{1.f};
    mutable Quat worldRotation_{1.f, 0.f, 0.f, 0.f};
    mutable Vec3 worldScale_{1.f};
    mutable bool dirty_ = true;
    uint32_t changes_ = 0;
    static inline uint64_t hierarchyRevision_ = 0;
};

}  // namespace eng
