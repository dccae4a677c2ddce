// The benchmarks' physics floor is a replay of recorded physics library work in a world of its
// own. It is only a floor of the same work if the replay does what the engine did: its ray tests
// must find the same objects at the same fractions, step after step, through bodies that fall,
// collide, are unlocked, teleported, switched off and on, and kinematic parts that move.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/engine/Engine.h"
#include "platform/physics/Joint.h"
#include "platform/physics/Physics.h"
#include "platform/scene/SceneManager.h"
#include "platform/time/Time.h"
#include "support/PhysicsReplay.h"

using namespace eng;

namespace {

struct PhysicsReplayTest : ::testing::Test {
    void SetUp() override {
        Engine::Reset();
        Time::fixedDeltaTime = 1.f / 50.f;
    }
    void TearDown() override {
        physics_trace::SetObserver(nullptr);
        Engine::Reset();
    }
};

GameObject& Box(Scene& s, const std::string& name, const Vec3& pos, const Vec3& size, Transform* parent = nullptr) {
    GameObject& go = s.CreateGameObject(name, parent);
    go.transform().SetPosition(pos);
    go.AddComponent<BoxCollider>(size);
    return go;
}

struct Stage {
    Rigidbody* lower = nullptr;
    Rigidbody* upper = nullptr;
    Rigidbody* arm = nullptr;
    Rigidbody* ball = nullptr;
};

// A floor, a wall, a trigger, a kinematic arm of two parts (a compound) that swings, a jointed
// pair of boxes held up until they are let go, and a fast ball thrown at the wall again and again.
// Each load of the scene makes a new physics world (the old one goes with the old scene).
void Build(Stage& st) {
    SceneManager::RegisterScene("Replay", [&st](Scene& s) {
        Box(s, "Floor", {0, -0.5f, 0}, {20, 1, 20});
        Box(s, "Wall", {0, 1, -6}, {8, 4, 0.5f});
        Box(s, "Trigger", {2, 1, 0}, Vec3(1.f)).GetComponent<BoxCollider>()->SetIsTrigger(true);

        GameObject& arm = s.CreateGameObject("Arm");
        arm.transform().SetPosition({-2, 1.5f, 0});
        st.arm = &arm.AddComponent<Rigidbody>();
        st.arm->SetIsKinematic(true);
        GameObject& upperArm = s.CreateGameObject("UpperArm", &arm.transform());
        upperArm.transform().SetLocalPosition({0, 0.4f, 0});
        upperArm.AddComponent<CapsuleCollider>(0.15f, 0.8f);
        Box(s, "Hand", {-2, 0.9f, 0}, Vec3(0.25f), &arm.transform());

        GameObject& lower = Box(s, "Lower", {0, 3, 0}, {0.6f, 0.6f, 0.6f});
        st.lower = &lower.AddComponent<Rigidbody>();
        st.lower->SetIsKinematic(true);
        GameObject& upper = Box(s, "Upper", {0, 3.8f, 0}, {0.4f, 0.8f, 0.4f});
        st.upper = &upper.AddComponent<Rigidbody>();
        st.upper->SetIsKinematic(true);
        auto& joint = upper.AddComponent<CharacterJoint>();
        joint.connectedBody = st.lower;
        joint.anchor = {0, -0.4f, 0};

        GameObject& ball = s.CreateGameObject("Ball");
        ball.transform().SetPosition({0, 1, 4});
        ball.AddComponent<SphereCollider>(0.05f);
        st.ball = &ball.AddComponent<Rigidbody>();
        st.ball->SetUseGravity(false);
        st.ball->SetMass(0.01f);
    });
    SceneManager::LoadScene("Replay");
    Engine::RunFrames(2);
}

// Plays 300 frames with the recorder on: rays from above onto the falling pair, across the
// swinging arm and through the trigger; the scene is loaded again every `reloadEvery` frames
// (0: never), so that a new world begins.
bench::Trace Record(Stage& st, int reloadEvery = 0) {
    bench::Recorder recorder;
    RaycastHit hit;
    for (int f = 0; f < 300; ++f) {
        if (reloadEvery > 0 && f > 0 && f % reloadEvery == 0) SceneManager::LoadScene("Replay");
        const int g = reloadEvery > 0 ? f % reloadEvery : f;  // frames in this scene
        const float t = static_cast<float>(f) / 60.f;
        st.arm->transform().SetRotation(glm::angleAxis(std::sin(t * 3.f), Vec3(0, 0, 1)));
        if (g == 30) {
            st.lower->SetIsKinematic(false);
            st.upper->SetIsKinematic(false);
        }
        if (g % 40 == 5) st.ball->gameObject().SetActive(true);
        if (g % 40 == 10) {
            st.ball->transform().SetPosition({0.3f, 0.8f, 3});
            st.ball->SetVelocity({0, 0, -40});
        }
        if (g % 40 == 35) st.ball->gameObject().SetActive(false);
        Physics::Raycast(Vec3(0.1f, 10, 0.05f), Vec3(0, -1, 0), hit);
        Physics::Raycast(Vec3(-6, 1.6f, 0), Vec3(1, 0, 0), hit, 20.f);
        Physics::Raycast(Vec3(6, 1, 0), Vec3(-1, 0, 0), hit, Physics::kInfinity, Physics::DefaultRaycastLayers,
                         QueryTriggerInteraction::Collide);
        Engine::Step(1.f / 60.f);
        recorder.MarkFrame();
    }
    return recorder.trace();
}

// Of the ops after the setup, those of kind k (and, if given, that pass `also`).
int Count(const bench::Trace& t, bench::Trace::Kind k, bool (*also)(const bench::Trace&, const bench::Trace::Op&) = nullptr) {
    return static_cast<int>(std::count_if(t.ops.begin() + static_cast<std::ptrdiff_t>(t.setupOps), t.ops.end(),
                                          [&](const bench::Trace::Op& op) { return op.kind == k && (!also || also(t, op)); }));
}

// A box that goes into the world as a dynamic body: one of the pair let go.
bool PairLetGo(const bench::Trace& t, const bench::Trace::Op& op) {
    const bench::ObjectDesc& d = t.descs[static_cast<std::size_t>(op.index)];
    return !d.shape.empty() && d.shape[0] == static_cast<float>(BOX_SHAPE_PROXYTYPE) && d.invMass > 0.f;
}

TEST_F(PhysicsReplayTest, TheReplayFindsWhatTheEngineFound) {
    struct Case {
        const char* what;
        int reloadEvery;
        int worlds;  // made while recording
    };
    for (const Case& c : {Case{"one world", 0, 0}, Case{"a new world every 100 frames", 100, 2}}) {
        SCOPED_TRACE(c.what);
        Engine::Reset();
        Stage st;
        Build(st);
        const bench::Trace trace = Record(st, c.reloadEvery);
        ASSERT_EQ(trace.frames, 300);
        EXPECT_GT(trace.steps, 200);
        using K = bench::Trace::Kind;
        EXPECT_EQ(trace.worlds.size(), static_cast<std::size_t>(1 + c.worlds));
        EXPECT_EQ(Count(trace, K::World), c.worlds);
        // Every kind of change the stage makes is in the trace, in every world.
        EXPECT_GT(Count(trace, K::Place), 100) << "the arm's poses";
        EXPECT_GT(Count(trace, K::Children), 100) << "the arm's parts";
        EXPECT_EQ(Count(trace, K::Add, PairLetGo), 2 * (1 + c.worlds)) << "the pair let go";
        EXPECT_GE(Count(trace, K::Teleport), 7) << "the ball thrown";
        EXPECT_GE(Count(trace, K::Remove), 7) << "the ball switched off";
        EXPECT_EQ(Count(trace, K::AddJoint), c.worlds) << "the pair's joint in each new world";
        // One sync before each step and ray test (the first one's ends the setup).
        EXPECT_EQ(Count(trace, K::Sync) + 1, Count(trace, K::Step) + Count(trace, K::Ray));
        int hits = 0;
        for (const bench::Trace::RayCase& r : trace.rays) hits += r.hit >= 0 ? 1 : 0;
        EXPECT_GT(hits, static_cast<int>(trace.rays.size()) / 2);

        ASSERT_EQ(trace.stepStates.size(), static_cast<std::size_t>(trace.steps));
        bench::Replay replay(trace);
        replay.checkSteps = true;
        EXPECT_GT(replay.Play(), 0.0);
        EXPECT_EQ(replay.raysAsRecorded, static_cast<int>(trace.rays.size()));
        EXPECT_EQ(replay.firstRayAstray, -1);
        // Not only where the rays look: every object after every step, the kinematic arm and
        // the pair while still held among them.
        EXPECT_EQ(replay.stepsAsRecorded, trace.steps);
        EXPECT_EQ(replay.firstStepAstray, -1);
    }
}

// The check has teeth: a trace that leaves out part of the work no longer replays as recorded.
TEST_F(PhysicsReplayTest, AReplayOfOtherWorkFindsOtherHits) {
    Stage st;
    Build(st);
    const bench::Trace trace = Record(st);
    struct Case {
        const char* what;
        void (*spoil)(bench::Trace&);
    };
    const Case cases[] = {
        {"fewer solver iterations",
         [](bench::Trace& t) {
             for (bench::WorldDesc& w : t.worlds) w.solver.m_numIterations = 2;
         }},
        {"the arm never moves",
         [](bench::Trace& t) {
             for (bench::Trace::Op& op : t.ops) {
                 if (op.kind == bench::Trace::Kind::Place || op.kind == bench::Trace::Kind::Children)
                     op.kind = bench::Trace::Kind::Frame;
             }
         }},
        {"the ball is never thrown",
         [](bench::Trace& t) {
             for (bench::Trace::Op& op : t.ops) {
                 if (op.kind == bench::Trace::Kind::Teleport) op.kind = bench::Trace::Kind::Frame;
             }
         }},
    };
    for (const Case& c : cases) {
        bench::Trace spoilt = trace;
        c.spoil(spoilt);
        bench::Replay replay(spoilt);
        replay.checkSteps = true;
        replay.Play();
        EXPECT_LT(replay.raysAsRecorded, static_cast<int>(trace.rays.size())) << c.what;
        EXPECT_LT(replay.stepsAsRecorded, trace.steps) << c.what;
        EXPECT_GE(replay.firstStepAstray, 0) << c.what;
    }
}

}  // namespace
