// The level scene's small scripts.
#include <gtest/gtest.h>

#include <string>

#include "content/SceneParts.h"
#include "platform/engine/Engine.h"
#include "platform/object/GameObject.h"
#include "platform/scene/SceneManager.h"

namespace {

using eng::Quat;
using eng::Transform;
using eng::Vec3;

// A follower two parents below a root, on a bone two below a rig.
struct FollowRig {
    // Plain pointers into the scene, filled in by the scene's builder and usable only while that
    // scene is loaded.
    Transform* root = nullptr;
    Transform* holder = nullptr;
    Transform* otherHolder = nullptr;
    Transform* rig = nullptr;
    Transform* bone = nullptr;
    Transform* otherBone = nullptr;
    Transform* point = nullptr;
    content::FollowBone* follow = nullptr;
};

// Works out the wanted pose from the bone's present world pose and compares it with the
// follower's. The offset goes through the bone's whole transform, and Turn is multiplied on the
// right, so it acts in the bone's own axes.
void ExpectOnTheBone(const FollowRig& r, const std::string& what) {
    const Transform& bone = *r.follow->Bone.get();
    const Vec3 want = bone.TransformPoint(r.follow->Offset);
    const Quat turn = bone.rotation() * r.follow->Turn;
    const Vec3 at = r.point->position();
    EXPECT_NEAR(at.x, want.x, 1e-5f) << what;
    EXPECT_NEAR(at.y, want.y, 1e-5f) << what;
    EXPECT_NEAR(at.z, want.z, 1e-5f) << what;
    // A quaternion and its negative are the same rotation, so the absolute dot product is
    // compared: close to 1 means equal turns whichever sign was stored.
    EXPECT_NEAR(std::abs(glm::dot(r.point->rotation(), turn)), 1.f, 1e-5f) << what;
}

// Whatever moves (the bone, anything above it or above the follower, the follower itself, its
// offset, turn, bone or parent), the follower is back on its bone after the frame; when nothing
// moved, it is not set at all.
TEST(FollowBoneTest, FollowsEveryChangeAndSetsNothingWhenNothingMoved) {
    eng::Engine::Reset();
    FollowRig r;
    // The builder captures r by reference and fills it when LoadScene runs, so r holds null
    // pointers until then.
    eng::SceneManager::RegisterScene("S", [&r](eng::Scene& s) {
        r.root = &s.CreateGameObject("Root").transform();
        r.root->SetLocalPosition({0.f, 0.5f, 0.f});
        r.holder = &s.CreateGameObject("Holder", r.root).transform();
        // The uneven scale and the raised root make world and local coordinates differ. The bone
        // starts at (1, 1.3, 4), so with the offset the follower belongs at (1, 1.4, 4) in the
        // world, which is (0.5, 0.9, 4) under the holder.
        r.holder->SetLocalScale({2.f, 1.f, 1.f});
        r.otherHolder = &s.CreateGameObject("OtherHolder", r.root).transform();
        r.otherHolder->SetLocalRotation(eng::EulerDegrees(0, 45, 0));
        r.rig = &s.CreateGameObject("Rig").transform();
        r.rig->SetLocalPosition({1.f, 0.f, 4.f});
        Transform& hips = s.CreateGameObject("Hips", r.rig).transform();
        hips.SetLocalPosition({0.f, 1.f, 0.f});
        r.bone = &s.CreateGameObject("Spine", &hips).transform();
        r.bone->SetLocalPosition({0.f, 0.3f, 0.f});
        r.otherBone = &s.CreateGameObject("Head", r.bone).transform();
        r.otherBone->SetLocalPosition({0.f, 0.4f, 0.1f});
        eng::GameObject& point = s.CreateGameObject("Point", r.holder);
        r.point = &point.transform();
        r.follow = &point.AddComponent<content::FollowBone>();
        r.follow->Bone = r.bone;
        r.follow->Offset = {0.f, 0.1f, 0.f};
    });
    eng::SceneManager::LoadScene("S");
    eng::Engine::Step();
    ExpectOnTheBone(r, "at the start");

    // The lambdas capture nothing, so they convert to plain function pointers and get the rig as
    // their argument. The changes build up: each case starts from the pose the earlier ones left,
    // so the order of the entries matters to the poses tested.
    struct Case {
        const char* what;
        void (*change)(FollowRig&);
    } cases[] = {
        {"the bone turns", [](FollowRig& f) { f.bone->SetLocalRotation(eng::EulerDegrees(20, 0, 0)); }},
        {"the rig moves",
         [](FollowRig& f) {
             f.rig->SetLocalPosition({1.f, 0.f, 5.f});
         }},
        {"the follower's root moves",
         [](FollowRig& f) {
             f.root->SetLocalPosition({0.f, 0.7f, 0.f});
         }},
        {"the follower's parent turns", [](FollowRig& f) { f.holder->SetLocalRotation(eng::EulerDegrees(0, 0, 30)); }},
        {"the offset",
         [](FollowRig& f) {
             f.follow->Offset = {0.f, 0.2f, 0.05f};
         }},
        {"the turn", [](FollowRig& f) { f.follow->Turn = eng::EulerDegrees(0, 90, 0); }},
        {"the follower is moved",
         [](FollowRig& f) {
             // Here the bone stands still and only the follower's own pose is disturbed. A script
             // that watched the bone alone would leave it at (9, 9, 9).
             f.point->SetPosition({9.f, 9.f, 9.f});
         }},
        {"the follower is turned", [](FollowRig& f) { f.point->SetLocalRotation(eng::EulerDegrees(5, 5, 5)); }},
        {"another parent", [](FollowRig& f) { f.point->SetParent(f.otherHolder); }},
        {"another bone", [](FollowRig& f) { f.follow->Bone = f.otherBone; }},
    };
    for (const Case& c : cases) {
        c.change(r);
        eng::Engine::Step();
        ExpectOnTheBone(r, c.what);
        // The count is taken once the follower has settled. The next frame changes nothing, so
        // even writing the same pose again would raise the count and fail the check.
        const uint32_t changes = r.point->changes();
        eng::Engine::Step();
        EXPECT_EQ(r.point->changes(), changes) << c.what << ", then nothing: the follower is not set again";
        ExpectOnTheBone(r, std::string(c.what) + ", then nothing");
    }
    eng::Engine::Reset();
}

}  // namespace
