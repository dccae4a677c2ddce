#include <LinearMath/btAlignedAllocator.h>
#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/physics/Joint.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/scene/SceneManager.h"
#include "platform/time/Time.h"

using namespace eng;

namespace {

// Keeps every notification it hears.
class Recorder : public Component {
public:
    // The whole Collision is copied into the list, so a test can read contacts and velocities many
    // steps after the callback.
    void OnCollisionEnter(const Collision& c) override { collisions.push_back(c); }
    void OnTriggerEnter(Collider& c) override { triggers.emplace_back(&c); }
    std::vector<Collision> collisions;
    std::vector<Ref<Collider>> triggers;
};

// The scene is loaded by the time this returns, so pointers that the builder stores through its
// captures can be used on the next line. Each call registers its builder under the same name and
// then loads that name.
Scene& Load(std::function<void(Scene&)> build) {
    SceneManager::RegisterScene("PhysicsTest", std::move(build));
    SceneManager::LoadScene("PhysicsTest");
    return *SceneManager::ActiveScene();
}

GameObject& MakeBox(Scene& s, const std::string& name, const Vec3& pos, const Vec3& size, Transform* parent = nullptr) {
    GameObject& go = s.CreateGameObject(name, parent);
    // The position is set after the parent is given and is a world position: "Armor" made at (0,
    // 3, 0) under a holder at (0, 2, 0) sits one unit above it. The size is the full edge length,
    // so a box of 1 centred at z = 5 has its near face at 4.5.
    go.transform().SetPosition(pos);
    go.AddComponent<BoxCollider>(size);
    return go;
}

// A free-flying ball: no gravity, no drag.
Rigidbody& MakeBall(Scene& s, const std::string& name, const Vec3& pos, float radius, GameObject** out = nullptr) {
    GameObject& go = s.CreateGameObject(name);
    go.transform().SetPosition(pos);
    go.AddComponent<SphereCollider>(radius);
    auto& rb = go.AddComponent<Rigidbody>();
    rb.SetUseGravity(false);
    rb.SetAngularDrag(0.f);
    // Tests fetch this Recorder from the ball's object to see what it struck, so a ball needs no
    // Recorder of its own from the caller.
    go.AddComponent<Recorder>();
    if (out != nullptr) *out = &go;
    return rb;
}

// Both the step length and the frame length are dt, so n steps at speed v cover n * dt * v: 50
// steps of 0.02 at 5 per second give 5 units. It suits a time scale of 1; the Tunnelling tests
// work out their own frame length.
void StepAt(float dt, int steps) {
    Time::fixedDeltaTime = dt;
    Engine::RunFrames(steps, dt);  // one physics step per frame
}

struct PhysicsTest : ::testing::Test {
    void SetUp() override { Engine::Reset(); }
    void TearDown() override { Engine::Reset(); }
};

// ---- raycasts

struct RayCase {
    const char* what;
    int mask;
    QueryTriggerInteraction triggers;
    float maxDistance;
    const char* expected;  // nullptr: no hit
    // Compared only when a hit is expected; cases without one leave it at 0.
    float distance;
};

// All boxes lie on the ray, with near faces at 2.5 (trigger), 4.5 (ignored layer), 6.5 (disabled),
// 7.5 (layer 9), 9.5 and 14.5. Each case removes some of them by mask or trigger setting, and the
// nearest one left must win. The disabled box may never be the answer, not even with all layers.
TEST_F(PhysicsTest, RaycastFindsTheNearestColliderThatPassesTheFilters) {
    Load([](Scene& s) {
        MakeBox(s, "Trigger", {0, 0, 3}, Vec3(1.f)).GetComponent<BoxCollider>()->SetIsTrigger(true);
        MakeBox(s, "Ignored", {0, 0, 5}, Vec3(1.f)).SetLayer(Layers::IgnoreRaycast);
        MakeBox(s, "Middle", {0, 0, 10}, Vec3(1.f));
        MakeBox(s, "Far", {0, 0, 15}, Vec3(1.f));
        MakeBox(s, "Disabled", {0, 0, 7}, Vec3(1.f)).GetComponent<BoxCollider>()->SetEnabled(false);
        MakeBox(s, "Other layer", {0, 0, 8}, Vec3(1.f)).SetLayer(9);
    });
    // The two length cases bracket the face at 7.5: a ray of 7.4 stops short of it and one of 7.6
    // reaches it. The empty mask finds nothing even though triggers are asked for.
    const RayCase cases[] = {
        {"default layers skip the ignore-raycast layer and triggers", Physics::DefaultRaycastLayers,
         QueryTriggerInteraction::UseGlobal, Physics::kInfinity, "Other layer", 7.5f},
        {"all layers", Physics::AllLayers, QueryTriggerInteraction::Ignore, Physics::kInfinity, "Ignored", 4.5f},
        {"triggers asked for", Physics::AllLayers, QueryTriggerInteraction::Collide, Physics::kInfinity, "Trigger", 2.5f},
        {"mask without layer 9", Physics::DefaultRaycastLayers & ~(1 << 9), QueryTriggerInteraction::UseGlobal,
         Physics::kInfinity, "Middle", 9.5f},
        {"only layer 9", 1 << 9, QueryTriggerInteraction::UseGlobal, Physics::kInfinity, "Other layer", 7.5f},
        {"too short", Physics::DefaultRaycastLayers, QueryTriggerInteraction::UseGlobal, 7.4f, nullptr, 0.f},
        {"just long enough", Physics::DefaultRaycastLayers, QueryTriggerInteraction::UseGlobal, 7.6f, "Other layer", 7.5f},
        {"empty mask", 0, QueryTriggerInteraction::Collide, Physics::kInfinity, nullptr, 0.f},
    };
    for (const RayCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh hit for each case, so the null check after a miss can't be upset by the collider
        // of the case before.
        RaycastHit hit;
        const bool got = Physics::Raycast(Vec3(0.f), Vec3(0, 0, 1), hit, c.maxDistance, c.mask, c.triggers);
        if (c.expected == nullptr) {
            EXPECT_FALSE(got);
            EXPECT_TRUE(hit.collider == nullptr);
            continue;
        }
        ASSERT_TRUE(got);
        ASSERT_TRUE(hit.collider != nullptr);
        EXPECT_EQ(hit.collider->gameObject().name(), c.expected);
        EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
        // The ray starts at the origin and runs along +z with length 1, so the z of the struck
        // point equals the distance. The normal points back at the origin of the ray, hence -1.
        EXPECT_NEAR(hit.point.z, c.distance, 1e-3f);
        EXPECT_NEAR(hit.normal.z, -1.f, 1e-3f);
        EXPECT_TRUE(hit.rigidbody == nullptr);
    }
}

// The rigidbody sits on the root and the colliders on its children, so a hit must name the child
// as the struck object and the root's body as the rigidbody. Both rays at the spine also cross the
// blocker, which the default mask leaves out.
TEST_F(PhysicsTest, RaycastNamesTheStruckPartOfABodyAndItsRigidbody) {
    Rigidbody* body = nullptr;
    Load([&](Scene& s) {
        GameObject& root = s.CreateGameObject("Fighter");
        body = &root.AddComponent<Rigidbody>();
        body->SetIsKinematic(true);
        MakeBox(s, "Head", {0, 2, 5}, Vec3(0.4f), &root.transform());
        MakeBox(s, "Spine_02", {0, 1, 5}, Vec3(0.6f), &root.transform());
        MakeBox(s, "Blocker", {0, 1, 2}, Vec3(0.5f)).SetLayer(Layers::IgnoreRaycast);
    });
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Vec3(0, 2, 0), Vec3(0, 0, 1), hit));
    EXPECT_EQ(hit.collider->gameObject().name(), "Head");
    EXPECT_TRUE(hit.rigidbody == body);
    // The head is centred at z = 5 with an edge of 0.4, so its near face is at 5 - 0.2 = 4.8.
    EXPECT_NEAR(hit.distance, 4.8f, 1e-3f);
    // The spine part spans y from 0.7 to 1.3, so a ray at 0.9 meets it off its centre, while the
    // head starts only at 1.8.
    ASSERT_TRUE(Physics::Raycast(Vec3(0, 0.9f, 0), Vec3(0, 0, 1), hit));
    EXPECT_EQ(hit.collider->gameObject().name(), "Spine_02");
    ASSERT_TRUE(Physics::Raycast(Vec3(0, 1, 0), Vec3(0, 0, 1), hit));  // through the blocker
    EXPECT_EQ(hit.collider->gameObject().name(), "Spine_02");
}

TEST_F(PhysicsTest, RaycastSeesCollidersWhereTheirTransformsAreNow) {
    GameObject* box = nullptr;
    Load([&](Scene& s) { box = &MakeBox(s, "Moved", {0, 0, 5}, Vec3(1.f)); });
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Vec3(0.f), Vec3(0, 0, 1), hit));
    box->transform().SetPosition({3, 0, 5});  // e.g. moved by an animation, no step in between
    // After the move the box spans x from 2.5 to 3.5. No step has run since, so the query itself
    // has to take up the new transform, or the ray at x = 0 would still hit.
    EXPECT_FALSE(Physics::Raycast(Vec3(0.f), Vec3(0, 0, 1), hit));
    EXPECT_TRUE(Physics::Raycast(Vec3(3, 0, 0), Vec3(0, 0, 1), hit));
    box->SetActive(false);
    // A deactivated object must vanish from queries at once too, again without a step.
    EXPECT_FALSE(Physics::Raycast(Vec3(3, 0, 0), Vec3(0, 0, 1), hit));
}

// Two kinematic bodies have one moved part each, so following the first body alone would not be
// enough. The roots stay where they are; only the children's local positions change, and the rays
// are cast before another step runs.
TEST_F(PhysicsTest, PartsOfAKinematicBodyFollowTheirAnimatedObjects) {
    GameObject* head = nullptr;
    GameObject* arm = nullptr;
    Load([&](Scene& s) {
        GameObject& root = s.CreateGameObject("Enemy");
        root.AddComponent<Rigidbody>().SetIsKinematic(true);
        head = &MakeBox(s, "Head", {0, 2, 5}, Vec3(0.4f), &root.transform());
        GameObject& lone = s.CreateGameObject("Other");
        lone.AddComponent<Rigidbody>().SetIsKinematic(true);
        arm = &MakeBox(s, "Elbow_R", {2, 2, 5}, Vec3(0.4f), &lone.transform());
        MakeBox(s, "Spine_02", {0, 1, 5}, Vec3(0.6f), &root.transform());
    });
    StepAt(0.02f, 2);
    // An animation moves the bones, not the bodies.
    head->transform().SetLocalPosition({1, 2, 5});
    arm->transform().SetLocalPosition({3, 2, 5});
    RaycastHit hit;
    EXPECT_FALSE(Physics::Raycast(Vec3(0, 2, 0), Vec3(0, 0, 1), hit));
    ASSERT_TRUE(Physics::Raycast(Vec3(1, 2, 0), Vec3(0, 0, 1), hit));
    EXPECT_EQ(hit.collider->gameObject().name(), "Head");
    ASSERT_TRUE(Physics::Raycast(Vec3(3, 2, 0), Vec3(0, 0, 1), hit));
    EXPECT_EQ(hit.collider->gameObject().name(), "Elbow_R");
}

// The world hands Bullet only what moved since its last sync: a part or a static collider that
// moves after quiet frames (steps and queries with nothing changed) must still be found where it
// is now, by rays and by a body flying into it, while its unmoved neighbours stay where they were.
TEST_F(PhysicsTest, WhatMovesAfterQuietFramesIsFoundWhereItIsNow) {
    GameObject* spine = nullptr;
    GameObject* wall = nullptr;
    GameObject* stand = nullptr;
    Rigidbody* ball = nullptr;
    Load([&](Scene& s) {
        stand = &s.CreateGameObject("Stand");
        GameObject& root = s.CreateGameObject("Enemy");
        root.AddComponent<Rigidbody>().SetIsKinematic(true);
        MakeBox(s, "Head", {0, 2, 5}, Vec3(0.4f), &root.transform());
        spine = &MakeBox(s, "Spine_02", {0, 1, 5}, Vec3(0.4f), &root.transform());
        wall = &MakeBox(s, "Wall", {0, -1, 5}, Vec3(0.4f), &stand->transform());
        // Parked at x = 20, well away from the rays, until the last part of the test needs it.
        ball = &MakeBall(s, "Ball", {20, 0, 0}, 0.2f);
    });
    RaycastHit hit;
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        StepAt(0.02f, 2);
        ASSERT_TRUE(Physics::Raycast(Vec3(0, 2, 0), Vec3(0, 0, 1), hit));  // a query with nothing moved
        // Each round moves the spine part to x = round and the wall to x = -round, one unit on
        // from the last place. With an edge of 0.4 the old and new places don't overlap, so a ray
        // at the old x (1 in round 2) must miss.
        const float x = static_cast<float>(round);
        spine->transform().SetLocalPosition({x, 1, 5});
        wall->transform().SetPosition({-x, -1, 5});
        ASSERT_TRUE(Physics::Raycast(Vec3(x, 1, 0), Vec3(0, 0, 1), hit));
        EXPECT_EQ(hit.collider->gameObject().name(), "Spine_02");
        // The head is never moved. Finding it here shows that syncing the spine part did not
        // disturb another collider of the same body.
        ASSERT_TRUE(Physics::Raycast(Vec3(0, 2, 0), Vec3(0, 0, 1), hit));
        EXPECT_EQ(hit.collider->gameObject().name(), "Head");
        EXPECT_FALSE(Physics::Raycast(Vec3(x - 1.f, 1, 0), Vec3(0, 0, 1), hit));
        ASSERT_TRUE(Physics::Raycast(Vec3(-x, -1, 0), Vec3(0, 0, 1), hit));
        EXPECT_EQ(hit.collider->gameObject().name(), "Wall");
        EXPECT_FALSE(Physics::Raycast(Vec3(1.f - x, -1, 0), Vec3(0, 0, 1), hit));
    }
    // The wall, still since the last round, is moved into the ball's path between two steps.
    ball->transform().SetPosition({-3, -1, 3});
    ball->SetVelocity({0, 0, 5});
    // Three steps at 5 per second carry the ball from z = 3 to 3.3, and with its radius of 0.2 it
    // reaches 3.5. The wall's near face is still at 4.8, so nothing may have been reported yet.
    StepAt(0.02f, 3);
    ASSERT_TRUE(ball->gameObject().GetComponent<Recorder>()->collisions.empty());
    // The near face is now at 3.8, so contact comes when the ball's centre is near 3.6, about
    // three steps on. A wall left at its old place in the physics world would not be met until z =
    // 4.6.
    wall->transform().SetPosition({-3, -1, 4});
    StepAt(0.02f, 20);
    const auto& hits = ball->gameObject().GetComponent<Recorder>()->collisions;
    ASSERT_FALSE(hits.empty());
    EXPECT_EQ(hits.front().gameObject->name(), "Wall");

    // Scaled through its parent: the wall's shape is built again, three times as large.
    StepAt(0.02f, 2);
    EXPECT_FALSE(Physics::Raycast(Vec3(-8.5f, -3, 0), Vec3(0, 0, 1), hit));
    // The wall's local position (-3, -1, 4) becomes (-9, -3, 12) in the world and its edge grows
    // from 0.4 to 1.2. It now spans x from -9.6 to -8.4, so the ray at -8.5 meets it, with the
    // near face at 12 - 0.6. At x = -8.5 a collider that moved but kept its old size would be
    // missed.
    stand->transform().SetLocalScale(Vec3(3.f));
    ASSERT_TRUE(Physics::Raycast(Vec3(-8.5f, -3, 0), Vec3(0, 0, 1), hit));
    EXPECT_EQ(hit.collider->gameObject().name(), "Wall");
    EXPECT_NEAR(hit.distance, 12.f - 0.6f, 1e-3f);
}

// With the world, the library's small blocks are kept for reuse (a bullet that enters the world
// again takes the block its last entry gave back) instead of going back to the C library.
TEST_F(PhysicsTest, TheLibrarysSmallBlocksAreKeptForReuse) {
    // A collider is needed so that a world exists; the box itself takes no part in the test.
    Load([&](Scene& s) { MakeBox(s, "Floor", {0, 0, 0}, Vec3(1.f)); });
    // Sizes up to 480 are expected to be kept and reused. For 5000 only the allocation itself and
    // the zeroed content are checked, since where such a block comes from is left open.
    for (const std::size_t size : {std::size_t{8}, std::size_t{100}, std::size_t{480}, std::size_t{5000}}) {
        SCOPED_TRACE(size);
        void* first = btAlignedAlloc(size, 16);
        ASSERT_NE(first, nullptr);
        // The fill makes the block dirty, so the check for zeros further down can't pass merely
        // because the memory had never been written.
        std::memset(first, 0xAB, size);
        void* const block = static_cast<void**>(first)[-1];  // where the library keeps what it was given
        btAlignedFree(first);
        // The request is as long as the library's own: 8 bytes for the stored pointer plus up to
        // 15 for alignment to 16. If the freed block had gone back to the C library, this call
        // would be likely to return it.
        void* other = std::malloc(size + 23);  // the C library would hand a block it got back again
        if (size <= 480) {
            EXPECT_NE(other, block);
        }
        std::free(other);
        void* again = btAlignedAlloc(size, 16);
        if (size <= 480) {
            EXPECT_EQ(again, first);
        }
        const auto* bytes = static_cast<const unsigned char*>(again);
        // For the kept sizes this is the same block that was filled above, so it must have been
        // cleared between the free and this allocation.
        EXPECT_TRUE(std::all_of(bytes, bytes + size, [](unsigned char b) { return b == 0; }));  // as the library gives it
        btAlignedFree(again);
    }
}

// ---- collisions

TEST_F(PhysicsTest, CollisionReportsOnceToBothSidesWithAContactOnTheStruckSurface) {
    Rigidbody* ball = nullptr;
    GameObject* wall = nullptr;
    Load([&](Scene& s) {
        ball = &MakeBall(s, "Ball", {0, 0, 0}, 0.25f);
        wall = &MakeBox(s, "Wall", {2.5f, 0, 0}, Vec3(1.f));  // face at x = 2
        wall->SetTag("Armor");
        wall->AddComponent<Recorder>();
    });
    ball->SetVelocity({5, 0, 0});
    // The ball moves 0.1 per step and touches after 1.75 units, about 18 steps. The remaining
    // steps let it lie against or near the wall, which would expose a contact that is reported
    // again on every step.
    StepAt(0.02f, 60);

    auto& mine = ball->gameObject().GetComponent<Recorder>()->collisions;
    auto& theirs = wall->GetComponent<Recorder>()->collisions;
    ASSERT_EQ(mine.size(), 1u);  // resting against the wall afterwards is no new contact
    ASSERT_EQ(theirs.size(), 1u);

    const Collision& c = mine[0];
    EXPECT_EQ(c.gameObject->name(), "Wall");
    EXPECT_TRUE(c.gameObject->CompareTag("Armor"));
    // The wall has a collider but no body, so the ball's report carries no rigidbody, while the
    // wall's report below names the ball's.
    EXPECT_TRUE(c.rigidbody == nullptr);
    ASSERT_GE(c.contactCount, 1);
    EXPECT_NEAR(c.contacts[0].point.x, 2.f, 0.02f);
    EXPECT_NEAR(c.contacts[0].point.y, 0.f, 0.02f);
    EXPECT_NEAR(c.contacts[0].normal.x, -1.f, 1e-3f);  // from the wall towards the ball
    EXPECT_NEAR(c.relativeVelocity.x, 5.f, 1e-3f);

    const Collision& w = theirs[0];
    EXPECT_EQ(w.collider->gameObject().name(), "Ball");
    EXPECT_TRUE(w.rigidbody == ball);
    EXPECT_NEAR(w.contacts[0].normal.x, 1.f, 1e-3f);
    // Each side gets the point on the other's surface: here the ball's, which went a little
    // into the wall in the discrete step that found the contact.
    EXPECT_GE(w.contacts[0].point.x, c.contacts[0].point.x - 1e-4f);
    // One step carries the ball 0.1, so its surface can be at most that far past the face at x = 2
    // when the contact is found.
    EXPECT_LT(w.contacts[0].point.x, 2.1f);
    // With a radius of 0.25 the centre rests at 1.75; the limit leaves 0.01 for penetration.
    EXPECT_LT(ball->transform().position().x, 1.76f);  // stopped at the wall
}

// The world's pools of contacts and pair algorithms are sized for a duel; a scene with more
// touching pairs than they hold still has every one of them collide and report.
TEST_F(PhysicsTest, MoreTouchingPairsThanThePoolsHoldStillCollideAndReport) {
    constexpr int kSide = 25;  // 625 boxes, each on the floor alone
    std::vector<Rigidbody*> boxes;
    GameObject* floor = nullptr;
    Load([&](Scene& s) {
        floor = &MakeBox(s, "Floor", {0, -0.5f, 0}, {30, 1, 30});
        floor->AddComponent<Recorder>();
        for (int i = 0; i < kSide * kSide; ++i) {
            // A grid centred on the origin, using integer division: i = 30 gives column 5 and row
            // 1, so x = 0.5 * (5 - 12) = -3.5 and z = 0.5 * (1 - 12) = -5.5. Neighbours stand 0.5
            // apart with edges of 0.2, so boxes touch only the floor. They start with 0.1 to fall,
            // because the floor's top is at y = 0.
            const Vec3 at(0.5f * static_cast<float>(i % kSide - kSide / 2), 0.2f,
                          0.5f * static_cast<float>(i / kSide - kSide / 2));
            GameObject& box = MakeBox(s, "Box" + std::to_string(i), at, Vec3(0.2f));
            boxes.push_back(&box.AddComponent<Rigidbody>());
        }
    });
    StepAt(0.02f, 60);
    // One report for each box: a lower count means that a pair was dropped, a higher one that a
    // contact was reported twice.
    EXPECT_EQ(floor->GetComponent<Recorder>()->collisions.size(), boxes.size());
    for (Rigidbody* rb : boxes) {
        EXPECT_NEAR(rb->transform().position().y, 0.1f, 0.02f) << rb->gameObject().name();  // resting on the floor
    }
}

// The part carries the collider and its parent the body, and both have a Recorder. A contact of
// the part must reach both objects, and it must count as new once the two sides have been apart.
TEST_F(PhysicsTest, ContactStartsAgainAfterTheBodiesPartedAndReachesTheBodyOfAChildCollider) {
    Rigidbody* body = nullptr;
    GameObject* part = nullptr;
    Load([&](Scene& s) {
        GameObject& root = s.CreateGameObject("Body");
        body = &root.AddComponent<Rigidbody>();
        body->SetUseGravity(false);
        root.AddComponent<Recorder>();
        part = &MakeBox(s, "Part", {0, 0, 0}, Vec3(0.5f), &root.transform());
        part->AddComponent<Recorder>();
        MakeBox(s, "Wall", {2, 0, 0}, Vec3(1.f));
    });
    body->SetVelocity({4, 0, 0});
    // The part's front is 0.25 ahead of the body and the wall's face is at x = 1.5, so they meet
    // after 1.25 units, about 16 steps at 0.08 each.
    StepAt(0.02f, 40);
    EXPECT_EQ(body->gameObject().GetComponent<Recorder>()->collisions.size(), 1u);
    ASSERT_EQ(part->GetComponent<Recorder>()->collisions.size(), 1u);
    EXPECT_EQ(part->GetComponent<Recorder>()->collisions[0].collider->gameObject().name(), "Wall");

    // Twenty steps back open a gap of about 1.6 units, and the thirty steps forward cover up to
    // 2.4, enough to close it and touch again.
    body->SetVelocity({-4, 0, 0});
    StepAt(0.02f, 20);
    body->SetVelocity({4, 0, 0});
    StepAt(0.02f, 30);
    EXPECT_EQ(part->GetComponent<Recorder>()->collisions.size(), 2u);
}

TEST_F(PhysicsTest, TriggersReportEnterAndDoNotStopAnything) {
    Rigidbody* ball = nullptr;
    GameObject* zone = nullptr;
    Load([&](Scene& s) {
        ball = &MakeBall(s, "Ball", {0, 0, 0}, 0.25f);
        zone = &MakeBox(s, "Zone", {2, 0, 0}, Vec3(1.f));
        zone->GetComponent<BoxCollider>()->SetIsTrigger(true);
        zone->AddComponent<Recorder>();
    });
    // Free flight for one second ends at x = 5, well past the zone between 1.5 and 2.5. Both ends
    // of the zone are crossed, and still only the entry is recorded, once for each side.
    ball->SetVelocity({5, 0, 0});
    StepAt(0.02f, 50);
    auto* mine = ball->gameObject().GetComponent<Recorder>();
    EXPECT_TRUE(mine->collisions.empty());
    ASSERT_EQ(mine->triggers.size(), 1u);
    EXPECT_EQ(mine->triggers[0]->gameObject().name(), "Zone");
    ASSERT_EQ(zone->GetComponent<Recorder>()->triggers.size(), 1u);
    EXPECT_NEAR(ball->velocity().x, 5.f, 1e-3f);
    EXPECT_GT(ball->transform().position().x, 4.f);
}

// Leaving one zone and entering the next within a single step: the pairs touched are as many as
// the step before, yet one of them is new and is reported.
TEST_F(PhysicsTest, AZoneEnteredAsTheLastIsLeftInOneStepIsReported) {
    Rigidbody* ball = nullptr;
    Load([&](Scene& s) {
        ball = &MakeBall(s, "Ball", {0.5f, 0, 0}, 0.05f);
        for (int i = 0; i < 3; ++i) {
            GameObject& zone = MakeBox(s, "Zone" + std::to_string(i), {0.5f + static_cast<float>(i), 0, 0}, Vec3(0.8f));
            zone.GetComponent<BoxCollider>()->SetIsTrigger(true);
        }
    });
    StepAt(0.02f, 2);               // inside the first zone
    ball->SetVelocity({50, 0, 0});  // a zone a step (a step looks where the ball was)
    StepAt(0.02f, 3);
    auto* mine = ball->gameObject().GetComponent<Recorder>();
    ASSERT_EQ(mine->triggers.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(mine->triggers[i]->gameObject().name(), "Zone" + std::to_string(i));
}

struct PassCase {
    const char* what;
    std::function<void(GameObject& wall)> setUp;
};

TEST_F(PhysicsTest, DisabledCollidersAndIgnoredLayersLetBodiesThrough) {
    const PassCase cases[] = {
        {"collider switched off", [](GameObject& w) { w.GetComponent<BoxCollider>()->SetEnabled(false); }},
        {"object hidden", [](GameObject& w) { w.SetActive(false); }},
        {"layers ignore each other",
         [](GameObject& w) {
             // The wall goes to layer 9 while the ball keeps the layer it was created with, and
             // the pair to be ignored is 0 and 9.
             w.SetLayer(9);
             Physics::IgnoreLayerCollision(0, 9);
         }},
    };
    for (const PassCase& c : cases) {
        SCOPED_TRACE(c.what);
        Engine::Reset();
        // The third case switches this pair off, so it is switched on again before each case; that
        // way every case differs from a plain wall in its own setting alone.
        Physics::IgnoreLayerCollision(0, 9, false);
        Rigidbody* ball = nullptr;
        GameObject* wall = nullptr;
        Load([&](Scene& s) {
            ball = &MakeBall(s, "Ball", {0, 0, 0}, 0.25f);
            wall = &MakeBox(s, "Wall", {2, 0, 0}, Vec3(1.f));
        });
        // Applied after the scene is loaded, so the change reaches a wall that already exists. A
        // wall that still stopped the ball would hold its centre near 1.25, whereas free flight
        // ends at 5.
        c.setUp(*wall);
        ball->SetVelocity({5, 0, 0});
        StepAt(0.02f, 50);
        EXPECT_TRUE(ball->gameObject().GetComponent<Recorder>()->collisions.empty());
        EXPECT_GT(ball->transform().position().x, 4.f);
    }
}

// ---- no tunnelling: the game's bullets fly at 20 x the distance per second

struct TunnelCase {
    float step;
    // Below 1 the game runs in slow motion; the frame length is divided by it, so that a frame
    // still holds one physics step.
    float timeScale;
    bool kinematicTarget;
};

// GoogleTest finds this overload by the type of its argument, so it has to stay in the same
// namespace as TunnelCase.
void PrintTo(const TunnelCase& c, std::ostream* os) {
    *os << "step " << c.step << " scale " << c.timeScale << (c.kinematicTarget ? " kinematic" : " static");
}

class Tunnelling : public ::testing::TestWithParam<TunnelCase> {
protected:
    void SetUp() override { Engine::Reset(); }
    void TearDown() override { Engine::Reset(); }
};

TEST_P(Tunnelling, AFastSmallBulletStrikesAThinTarget) {
    const TunnelCase tc = GetParam();
    Rigidbody* bullet = nullptr;
    GameObject* target = nullptr;
    // Aimed a little behind the target: a bullet reaches its aim point after 1/20 s, which at
    // a step of 0.005 would land it exactly on an aim point inside the target.
    const Vec3 muzzle(0.f, 1.f, 0.f), aim(0.f, 1.f, 10.5f), centre(0.f, 1.f, 10.f);
    Load([&](Scene& s) {
        bullet = &MakeBall(s, "Bullet", muzzle, 0.05f);
        target = &MakeBox(s, "Head", centre, Vec3(0.5f, 0.5f, 0.2f));  // front face at z = 9.9
        target->SetTag("Body Part");
        if (tc.kinematicTarget) target->AddComponent<Rigidbody>().SetIsKinematic(true);
    });
    Time::timeScale = tc.timeScale;
    Time::fixedDeltaTime = tc.step;
    // The aim is 10.5 away, so the speed is 210 per second. At a step of 0.02 the centre would
    // pass z = 8.4 and then 12.6, at 0.005 it would pass 9.45 and then 10.5. Neither touches the
    // target between 9.9 and 10.1, so checks at the step ends alone would miss it.
    bullet->SetVelocity((aim - muzzle) * 20.f);  // 200 per second: 4 m per step of 0.02
    // The frame length is given in unscaled time: for a step of 0.005 at scale 0.25 it is 0.02,
    // which scales back to 0.005 and so to one physics step.
    Engine::RunFrames(30, tc.step / tc.timeScale);

    auto& hits = bullet->gameObject().GetComponent<Recorder>()->collisions;
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_TRUE(hits[0].gameObject->CompareTag("Body Part"));
    EXPECT_NEAR(hits[0].contacts[0].point.z, 9.9f, 0.03f);
    // Together with the single hit this shows that the bullet was stopped or thrown back, not
    // merely reported on its way through.
    EXPECT_LT(bullet->transform().position().z, 9.9f);
}

INSTANTIATE_TEST_SUITE_P(Steps, Tunnelling,
                         ::testing::Values(TunnelCase{0.02f, 1.f, false}, TunnelCase{0.02f, 1.f, true},
                                           TunnelCase{0.005f, 1.f, false}, TunnelCase{0.005f, 0.25f, true}),
                         // Named from the values: printing the raw bytes would include padding.
                         [](const ::testing::TestParamInfo<TunnelCase>& p) {
                             // Adding 0.5 before the cast rounds to the nearest whole number,
                             // since a float product may lie a hair under it and would be cut
                             // down. The values 0.005, 0.25 and true give
                             // "step5ms_scale25_kinematic". GoogleTest needs the names to be
                             // unique within the suite.
                             const TunnelCase& c = p.param;
                             return "step" + std::to_string(static_cast<int>(c.step * 1000.f + 0.5f)) + "ms_scale" +
                                    std::to_string(static_cast<int>(c.timeScale * 100.f + 0.5f)) +
                                    (c.kinematicTarget ? "_kinematic" : "_static");
                         });

// A bullet that strikes a small target at an angle and is turned aside by it still reports
// the hit: the solver met it through a contact that lies ahead of the bullet.
TEST_P(Tunnelling, AGlancingBulletOnASmallTargetIsReported) {
    const TunnelCase tc = GetParam();
    Rigidbody* bullet = nullptr;
    const Vec3 muzzle(-0.17f, 1.04f, 0.66f), bottle(-1.1f, 0.94f, 9.5f);
    Load([&](Scene& s) {
        bullet = &MakeBall(s, "Bullet", muzzle, 0.04f);
        GameObject& target = MakeBox(s, "Bottle", bottle, Vec3(0.13f, 0.3f, 0.13f));
        target.SetTag("Bottle");
        if (tc.kinematicTarget) target.AddComponent<Rigidbody>().SetIsKinematic(true);
    });
    Time::timeScale = tc.timeScale;
    Time::fixedDeltaTime = tc.step;
    // The distance is about 8.89, so the speed is near 178 per second, or 3.6 per step of 0.02,
    // some 27 times the bottle's width. The path drifts sideways by 0.93 on the way, which gives
    // the slanted strike.
    bullet->SetVelocity((bottle - muzzle) * 20.f);
    Engine::RunFrames(30, tc.step / tc.timeScale);
    auto& hits = bullet->gameObject().GetComponent<Recorder>()->collisions;
    ASSERT_EQ(hits.size(), 1u);
    // Only the report is checked and not where the bullet ends up, because a deflected bullet may
    // fly on past the bottle.
    EXPECT_TRUE(hits[0].gameObject->CompareTag("Bottle"));
}

// ---- bodies

TEST_F(PhysicsTest, ImpulsesGravityAndTorqueMoveDynamicBodiesOnly) {
    Rigidbody* free = nullptr;
    Rigidbody* falling = nullptr;
    Rigidbody* pinned = nullptr;
    Load([&](Scene& s) {
        free = &MakeBall(s, "Free", {0, 0, 0}, 0.5f);
        free->SetMass(2.f);
        // Built by hand because MakeBall switches gravity off, and this body needs it.
        GameObject& f = s.CreateGameObject("Falling");
        f.transform().SetPosition({10, 0, 0});
        f.AddComponent<SphereCollider>(0.5f);
        falling = &f.AddComponent<Rigidbody>();
        falling->SetAngularDrag(0.f);
        pinned = &MakeBall(s, "Pinned", {-10, 0, 0}, 0.5f);
        pinned->SetIsKinematic(true);
    });
    free->AddForce({4, 0, 0}, ForceMode::Impulse);
    // Read before any step runs: an impulse changes the velocity at once, here by 4 / 2 = 2.
    EXPECT_NEAR(free->velocity().x, 2.f, 1e-5f);  // impulse / mass
    free->AddTorque({0, 1, 0}, ForceMode::Impulse);
    EXPECT_GT(free->angularVelocity().y, 0.f);
    pinned->AddForce({100, 0, 0}, ForceMode::Impulse);
    pinned->SetVelocity({1, 0, 0});

    StepAt(0.02f, 50);  // one second
    EXPECT_NEAR(free->transform().position().x, 2.f, 1e-3f);
    EXPECT_NEAR(free->transform().position().y, 0.f, 1e-5f);
    // Stepping adds gravity to the velocity before moving the body, so it falls a little further
    // than the formula: 9.81 * 0.02 * 0.02 * (50 * 51 / 2) is about 5.0 instead of 4.9. The
    // tolerance of 0.15 covers that difference.
    EXPECT_NEAR(falling->transform().position().y, -0.5f * 9.81f, 0.15f);
    EXPECT_NEAR(falling->velocity().y, -9.81f, 1e-3f);
    // Compared exactly: neither the impulse nor the velocity given above may move a kinematic body
    // at all.
    EXPECT_EQ(pinned->transform().position(), Vec3(-10, 0, 0));
}

TEST_F(PhysicsTest, KinematicBodiesFollowTheirTransformAndPushDynamicOnes) {
    Rigidbody* paddle = nullptr;
    Rigidbody* ball = nullptr;
    Load([&](Scene& s) {
        GameObject& p = MakeBox(s, "Paddle", {0, 0, 0}, Vec3(1.f));
        paddle = &p.AddComponent<Rigidbody>();
        paddle->SetIsKinematic(true);
        ball = &MakeBall(s, "Ball", {1.5f, 0, 0}, 0.25f);
    });
    for (int i = 0; i < 30; ++i) {
        // Steps of 0.05 every 0.02 seconds make 2.5 per second. The paddle's face reaches the
        // ball's near side at x = 1.25 when the paddle is at 0.75, in the fifteenth round, and the
        // rest of the loop pushes.
        paddle->transform().SetPosition({0.05f * static_cast<float>(i + 1), 0, 0});
        StepAt(0.02f, 1);
        // The step must not write a position of its own back into a kinematic body's transform,
        // which stays the source of its motion.
        EXPECT_FLOAT_EQ(paddle->transform().position().x, 0.05f * static_cast<float>(i + 1));
    }
    EXPECT_GT(ball->velocity().x, 0.5f);  // struck by a body moving at 2.5 per second
    EXPECT_GT(ball->transform().position().x, 1.6f);
}

TEST_F(PhysicsTest, MovingADynamicBodyFromCodeTeleportsItAndKeepsItsVelocity) {
    Rigidbody* ball = nullptr;
    Load([&](Scene& s) { ball = &MakeBall(s, "Ball", {0, 0, 0}, 0.25f); });
    ball->SetVelocity({0, 0, 10});
    StepAt(0.02f, 5);
    EXPECT_NEAR(ball->transform().position().z, 1.f, 1e-4f);

    // The pool hides a copy and shows it elsewhere later; the velocity is whatever was left.
    ball->gameObject().SetActive(false);
    StepAt(0.02f, 5);
    ball->gameObject().SetActive(true);
    ball->transform().SetPosition({5, 5, 5});
    EXPECT_NEAR(ball->velocity().z, 10.f, 1e-4f);
    StepAt(0.02f, 1);
    EXPECT_NEAR(ball->transform().position().x, 5.f, 1e-4f);
    // One step at 10 per second from z = 5 gives 5.2, so the body started from the new place and
    // not from where it was hidden.
    EXPECT_NEAR(ball->transform().position().z, 5.2f, 1e-4f);
}

// A body's pose is written to its Transform after its parent body's, so that the parent's move
// does not carry the child away from where the step left it; also after the hierarchy changed in
// play (the order is kept between steps) and after the parent body was destroyed and another made.
TEST_F(PhysicsTest, ABodyUnderAnotherIsWrittenBackAfterItsParent) {
    GameObject* childGo = nullptr;
    GameObject* parentGo = nullptr;
    Rigidbody* child = nullptr;
    Rigidbody* parent = nullptr;
    Load([&](Scene& s) {
        child = &MakeBall(s, "Child", {0, 0, 0}, 0.25f, &childGo);  // enabled first
        parent = &MakeBall(s, "Parent", {0, 5, 0}, 0.25f, &parentGo);
    });
    child->SetVelocity({0, 0, 1});
    parent->SetVelocity({10, 0, 0});
    StepAt(0.02f, 3);
    EXPECT_NEAR(childGo->transform().position().z, 0.06f, 1e-4f);

    childGo->transform().SetParent(&parentGo->transform(), true);
    for (int i = 0; i < 3; ++i) {
        StepAt(0.02f, 1);
        const Vec3 want = child->position();  // where the step left the body
        const Vec3 at = childGo->transform().position();
        EXPECT_NEAR(at.x, want.x, 1e-4f) << "step " << i;
        EXPECT_NEAR(at.z, want.z, 1e-4f) << "step " << i;
    }
    EXPECT_NEAR(childGo->transform().position().x, 0.f, 1e-3f);  // its own velocity only

    // A new parent body in place of a destroyed one, the child moved under it.
    Scene& s = *SceneManager::ActiveScene();
    childGo->transform().SetParent(nullptr, true);
    s.DestroyImmediate(*parentGo);
    StepAt(0.02f, 1);
    GameObject* next = nullptr;
    Rigidbody& other = MakeBall(s, "Next", {0, 5, 0}, 0.25f, &next);
    other.SetVelocity({0, 10, 0});
    childGo->transform().SetParent(&next->transform(), true);
    for (int i = 0; i < 3; ++i) {
        StepAt(0.02f, 1);
        EXPECT_NEAR(childGo->transform().position().y, child->position().y, 1e-4f) << "step " << i;
    }
    EXPECT_NEAR(childGo->transform().position().y, 0.f, 1e-3f);
}

TEST_F(PhysicsTest, ReleasingAKinematicBodyHandsItOverWithoutAJump) {
    Rigidbody* piece = nullptr;
    GameObject* holder = nullptr;
    Load([&](Scene& s) {
        holder = &s.CreateGameObject("Enemy");
        holder->transform().SetPosition({0, 2, 0});
        GameObject& p = MakeBox(s, "Armor", {0, 3, 0}, Vec3(0.4f), &holder->transform());
        piece = &p.AddComponent<Rigidbody>();
        piece->SetIsKinematic(true);
    });
    // Worn: it follows its parent.
    holder->transform().SetPosition({1, 2, 0});
    StepAt(0.02f, 10);
    EXPECT_EQ(piece->transform().position(), Vec3(1, 3, 0));

    // Detached with its world position kept, and only then released, so the dynamic body takes
    // over at (1, 3, 0) and is no longer tied to the holder's transform.
    piece->transform().SetParent(nullptr, true);
    piece->SetIsKinematic(false);
    // The holder's jump by 1 within one step amounts to 50 per second. None of that may be left as
    // velocity when the body becomes dynamic.
    EXPECT_EQ(piece->velocity(), Vec3(0.f));
    StepAt(0.02f, 1);
    const Vec3 p = piece->transform().position();
    EXPECT_NEAR(p.x, 1.f, 1e-4f);
    EXPECT_NEAR(p.y, 3.f, 0.01f);  // one step of gravity, nothing more
    StepAt(0.02f, 25);
    EXPECT_LT(piece->transform().position().y, 2.f);
}

// ---- joints

struct Part {
    const char* name;
    // A parent has to come before its children in the table, because BuildRagdoll looks up the
    // parent's body among those already made.
    int parent;     // index into the table, -1 for the root
    Vec3 position;  // world, in the standing pose
    Vec3 size;
};

// A dozen parts, like a fighter's ragdoll.
const Part kRagdoll[] = {
    {"Hips", -1, {0, 1.0f, 0}, {0.35f, 0.2f, 0.2f}},
    {"Spine_02", 0, {0, 1.3f, 0}, {0.35f, 0.3f, 0.2f}},
    {"Chest", 1, {0, 1.6f, 0}, {0.4f, 0.25f, 0.22f}},
    {"Head", 2, {0, 1.9f, 0}, {0.22f, 0.25f, 0.22f}},
    {"Shoulder_L", 2, {-0.35f, 1.65f, 0}, {0.28f, 0.1f, 0.1f}},
    {"Elbow_L", 4, {-0.65f, 1.65f, 0}, {0.28f, 0.09f, 0.09f}},
    {"Shoulder_R", 2, {0.35f, 1.65f, 0}, {0.28f, 0.1f, 0.1f}},
    {"Elbow_R", 6, {0.65f, 1.65f, 0}, {0.28f, 0.09f, 0.09f}},
    {"UpperLeg_L", 0, {-0.12f, 0.7f, 0}, {0.14f, 0.4f, 0.14f}},
    {"LowerLeg_L", 8, {-0.12f, 0.28f, 0}, {0.12f, 0.4f, 0.12f}},
    {"UpperLeg_R", 0, {0.12f, 0.7f, 0}, {0.14f, 0.4f, 0.14f}},
    {"LowerLeg_R", 10, {0.12f, 0.28f, 0}, {0.12f, 0.4f, 0.12f}},
};
constexpr int kParts = static_cast<int>(sizeof(kRagdoll) / sizeof(kRagdoll[0]));

struct Ragdoll {
    // Uses the same indices as kRagdoll, so bodies[3] is the head and bodies[4] the left shoulder.
    // The pointers are not owned and are of no use once the part or its scene is destroyed.
    std::vector<Rigidbody*> bodies;
    // The entry of the root stays at its default, as it has no joint.
    std::vector<Vec3> anchorInParent;  // where each joint sits in its parent's space
};

// Builds the parts from the root outwards, each object a child of its parent part and joined to
// that part's body. Everything starts kinematic, so the doll holds its pose until a test releases
// the bodies.
Ragdoll BuildRagdoll(Scene& s, const Vec3& offset) {
    Ragdoll r;
    r.anchorInParent.resize(kParts);
    for (int i = 0; i < kParts; ++i) {
        const Part& p = kRagdoll[i];
        Transform* parent = p.parent >= 0 ? &r.bodies[static_cast<std::size_t>(p.parent)]->transform() : nullptr;
        GameObject& go = MakeBox(s, p.name, p.position + offset, p.size, parent);
        go.SetTag("Body Part");
        auto& rb = go.AddComponent<Rigidbody>();
        rb.SetIsKinematic(true);
        rb.SetMass(p.parent < 0 ? 10.f : 3.f);
        r.bodies.push_back(&rb);
        if (p.parent >= 0) {
            // The joint sits between the two parts.
            const Vec3 jointWorld = (p.position + kRagdoll[p.parent].position) * 0.5f + offset;
            auto& j = go.AddComponent<CharacterJoint>();
            j.connectedBody = r.bodies[static_cast<std::size_t>(p.parent)];
            // The same world point is stored in the space of both parts, which lets WorstJointGap
            // compare them later. For the head it lies at y = (1.9 + 1.6) / 2 = 1.75, which is
            // 0.15 below the head's centre and 0.15 above the chest's.
            j.anchor = go.transform().InverseTransformPoint(jointWorld);
            r.anchorInParent[static_cast<std::size_t>(i)] = parent->InverseTransformPoint(jointWorld);
        }
    }
    return r;
}

// Takes each joint's point once through the child and once through the parent and returns the
// largest distance between the two. It is 0 in the starting pose and grows as a joint is pulled
// apart. Every part except the root must still exist with its joint.
float WorstJointGap(const Ragdoll& r) {
    float worst = 0.f;
    for (int i = 0; i < kParts; ++i) {
        const Part& p = kRagdoll[i];
        if (p.parent < 0) continue;
        Rigidbody* self = r.bodies[static_cast<std::size_t>(i)];
        Rigidbody* parent = r.bodies[static_cast<std::size_t>(p.parent)];
        const Vec3 a = self->transform().TransformPoint(self->gameObject().GetComponent<CharacterJoint>()->anchor);
        const Vec3 b = parent->transform().TransformPoint(r.anchorInParent[static_cast<std::size_t>(i)]);
        worst = std::max(worst, glm::length(a - b));
    }
    return worst;
}

TEST_F(PhysicsTest, AnUnlockedRagdollFallsInOnePieceOntoTheFloor) {
    Ragdoll doll;
    Load([&](Scene& s) {
        MakeBox(s, "Floor", {0, -0.5f, 0}, {20, 1, 20});
        doll = BuildRagdoll(s, Vec3(0.f));
    });
    StepAt(0.02f, 20);
    EXPECT_EQ(doll.bodies[3]->transform().position(), Vec3(0, 1.9f, 0));  // locked: nothing moves
    // Each part but the root brings one joint, so 12 parts give 11, and they count even while all
    // the bodies are kinematic.
    EXPECT_EQ(Physics::ConstraintCount(), kParts - 1);

    // Killed: every part goes loose, with a shot's push on the head.
    for (Rigidbody* rb : doll.bodies) rb->SetIsKinematic(false);
    // Comes after the release, because a kinematic body ignores impulses. On a mass of 3 it adds
    // 10 per second to the head.
    doll.bodies[3]->AddForce({0, 0, 30}, ForceMode::Impulse);
    StepAt(0.02f, 1);
    // The first step after the release is checked alone and more tightly, as a doll whose joints
    // don't fit its pose would jerk apart right here.
    EXPECT_LT(WorstJointGap(doll), 0.05f);
    float worst = 0.f;
    for (int i = 0; i < 150; ++i) {
        StepAt(0.02f, 1);
        // Measured after every step and not just at the end, so a joint that opens during the fall
        // and closes again is still noticed.
        worst = std::max(worst, WorstJointGap(doll));
    }
    EXPECT_LT(worst, 0.08f);
    for (Rigidbody* rb : doll.bodies) {
        EXPECT_LT(rb->transform().position().y, 0.6f) << rb->gameObject().name();    // lying down
        EXPECT_GT(rb->transform().position().y, -0.05f) << rb->gameObject().name();  // not through the floor
    }
}

TEST_F(PhysicsTest, DestroyingAJoinedPartDuringPlayDropsItsJoints) {
    Ragdoll doll;
    Load([&](Scene& s) { doll = BuildRagdoll(s, Vec3(0.f)); });
    for (Rigidbody* rb : doll.bodies) rb->SetIsKinematic(false);
    StepAt(0.02f, 5);
    Destroy(&doll.bodies[4]->gameObject());  // the left arm, elbow included
    StepAt(0.02f, 5);
    // Two joints go, the shoulder's to the chest and the elbow's to the shoulder, which leaves 9
    // of 11. The elbow goes too because it is a child of the destroyed object, so 10 of 12
    // collision objects remain; there is no floor in this scene.
    EXPECT_EQ(Physics::ConstraintCount(), kParts - 3);
    EXPECT_EQ(Physics::CollisionObjectCount(), kParts - 2);
}

// ---- the packed records the syncs and steps walk

// A small world of every kind of record: a floor and a trigger standing alone, two free balls,
// and a kinematic body of two parts on child objects.
struct Layout {
    GameObject* floor = nullptr;
    GameObject* zone = nullptr;
    GameObject* a = nullptr;
    GameObject* b = nullptr;
    GameObject* holder = nullptr;
    Rigidbody* ballA = nullptr;
    Rigidbody* ballB = nullptr;
    Rigidbody* kinematic = nullptr;
};

Layout BuildLayout(Scene& s) {
    Layout l;
    l.floor = &MakeBox(s, "Floor", {0, -0.5f, 0}, {20, 1, 20});
    l.zone = &MakeBox(s, "Zone", {5, 1, 0}, Vec3(1.f));
    l.zone->GetComponent<BoxCollider>()->SetIsTrigger(true);
    l.ballA = &MakeBall(s, "A", {0, 2, 0}, 0.25f, &l.a);
    l.ballB = &MakeBall(s, "B", {2, 2, 0}, 0.25f, &l.b);
    l.holder = &s.CreateGameObject("Holder");
    l.holder->transform().SetPosition({-3, 1, 0});
    l.kinematic = &l.holder->AddComponent<Rigidbody>();
    l.kinematic->SetIsKinematic(true);
    MakeBox(s, "Arm", {-3, 1.5f, 0}, Vec3(0.3f), &l.holder->transform());
    MakeBox(s, "Leg", {-3, 0.5f, 0}, Vec3(0.3f), &l.holder->transform());
    return l;
}

struct LayoutCase {
    const char* change;
    std::function<void(Scene&, Layout&)> apply;
};

const LayoutCase kLayoutCases[] = {
    {"a body is added",
     [](Scene& s, Layout&) {
         MakeBall(s, "C", {0, 4, 0}, 0.25f);
     }},
    {"a body is destroyed", [](Scene& s, Layout& l) { s.DestroyImmediate(*l.a); }},
    {"a body is switched off", [](Scene&, Layout& l) { l.ballA->SetEnabled(false); }},
    {"a body's object is hidden", [](Scene&, Layout& l) { l.b->SetActive(false); }},
    {"a body is put under another", [](Scene&, Layout& l) { l.b->transform().SetParent(&l.a->transform(), true); }},
    {"a body is made kinematic", [](Scene&, Layout& l) { l.ballA->SetIsKinematic(true); }},
    {"a kinematic body is let go", [](Scene&, Layout& l) { l.kinematic->SetIsKinematic(false); }},
    {"a kinematic body gets a part",
     [](Scene& s, Layout& l) {
         MakeBox(s, "Hand", {-2.5f, 1.5f, 0}, Vec3(0.2f), &l.holder->transform());
     }},
    {"a kinematic body loses a part",
     [](Scene& s, Layout& l) {
         s.DestroyImmediate(*l.holder->transform().GetChild(0)->gameObject().GetComponent<BoxCollider>());
     }},
    {"a standalone collider goes", [](Scene& s, Layout& l) { s.DestroyImmediate(*l.zone); }},
    {"a collider stops being a trigger", [](Scene&, Layout& l) { l.zone->GetComponent<BoxCollider>()->SetIsTrigger(false); }},
    {"a standalone collider joins a body", [](Scene&, Layout& l) { l.floor->AddComponent<Rigidbody>(); }},
};

// Every change to what the world holds reaches the records before they are walked again: right
// after the change, after a ray test's sync and after a step, they are what a fresh look at the
// world makes; and the bodies stay where the simulation puts them.
TEST_F(PhysicsTest, ThePackedRecordsFollowEveryChangeOfTheWorld) {
    for (const LayoutCase& c : kLayoutCases) {
        SCOPED_TRACE(c.change);
        Layout l;
        Scene& s = Load([&](Scene& scene) { l = BuildLayout(scene); });
        l.ballA->SetVelocity({1, 0, 0});
        StepAt(0.02f, 3);
        auto* world = physics_detail::World::Instance();
        ASSERT_NE(world, nullptr);
        ASSERT_TRUE(world->PackedRecordsCurrent());
        const uint64_t made = world->PackedRecordsMade();

        c.apply(s, l);
        EXPECT_TRUE(world->PackedRecordsCurrent()) << "right after the change";
        RaycastHit hit;
        Physics::Raycast(Vec3(0, 10, 0), Vec3(0, -1, 0), hit);
        EXPECT_TRUE(world->PackedRecordsCurrent()) << "after a ray test";
        l.holder->transform().SetPosition({-3, 1.2f, 0});
        StepAt(0.02f, 2);
        EXPECT_TRUE(world->PackedRecordsCurrent()) << "after a step";
        EXPECT_GT(world->PackedRecordsMade(), made) << "the change was not noticed";
        std::vector<Rigidbody*> bodies;
        s.FindObjectsOfType(bodies);
        for (Rigidbody* rb : bodies) {
            if (!rb->isActiveAndEnabled()) continue;
            const Vec3 at = rb->transform().position();
            const Vec3 simulated = rb->position();
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(at[k], simulated[k], 1e-4f) << rb->gameObject().name();
        }
    }
}

// ---- the world's lifetime and determinism

TEST_F(PhysicsTest, TheWorldComesWithTheFirstPhysicsComponentAndGoesWithTheLast) {
    EXPECT_FALSE(Physics::WorldExists());
    SceneManager::RegisterScene("Empty", [](Scene& s) { s.CreateGameObject("Nothing"); });
    Ragdoll doll;
    Load([&](Scene& s) {
        MakeBox(s, "Floor", {0, -0.5f, 0}, {20, 1, 20});
        doll = BuildRagdoll(s, Vec3(0.f));
    });
    StepAt(0.02f, 3);
    ASSERT_TRUE(Physics::WorldExists());
    // Twelve parts and the floor.
    EXPECT_EQ(Physics::CollisionObjectCount(), kParts + 1);

    SceneManager::LoadSceneAsync("Empty");
    StepAt(0.02f, 1);  // the reload destroys every body and joint
    EXPECT_FALSE(Physics::WorldExists());
    RaycastHit hit;
    // A query without a world must simply report a miss.
    EXPECT_FALSE(Physics::Raycast(Vec3(0, 5, 0), Vec3(0, -1, 0), hit));

    // Loading a physics scene again must bring up a working world with all its joints, and refills
    // doll, whose old pointers went with the first scene.
    Load([&](Scene& s) { doll = BuildRagdoll(s, Vec3(0.f)); });
    StepAt(0.02f, 3);
    EXPECT_EQ(Physics::ConstraintCount(), kParts - 1);
    // Here the scene is still loaded and full of bodies, so the reset has to take the world down
    // by itself.
    Engine::Reset();
    EXPECT_FALSE(Physics::WorldExists());
}

std::vector<Vec3> RunRagdollScenario() {
    // Each run starts from a reset engine, so the second one inherits nothing from the first.
    Engine::Reset();
    Ragdoll doll;
    Load([&](Scene& s) {
        MakeBox(s, "Floor", {0, -0.5f, 0}, {20, 1, 20});
        doll = BuildRagdoll(s, Vec3(0.f));
    });
    StepAt(0.02f, 3);
    for (Rigidbody* rb : doll.bodies) rb->SetIsKinematic(false);
    doll.bodies[3]->AddForce({3, 0, 20}, ForceMode::Impulse);
    StepAt(0.02f, 100);
    std::vector<Vec3> out;
    for (Rigidbody* rb : doll.bodies) out.push_back(rb->transform().position());
    return out;
}

TEST_F(PhysicsTest, TheSameInputsGiveTheSameMotion) {
    const std::vector<Vec3> first = RunRagdollScenario();
    const std::vector<Vec3> second = RunRagdollScenario();
    ASSERT_EQ(first.size(), second.size());
    // Compared without a tolerance: contacts and joints feed small differences back into the
    // motion, so even a slight dependence on leftover state or order would be likely to show after
    // 100 steps.
    for (std::size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i], second[i]) << kRagdoll[i].name;
}

}  // namespace
