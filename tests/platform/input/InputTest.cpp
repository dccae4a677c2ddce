/*
 * Runs the engine frame by frame with scripted pointer events and checks the frame numbers at
 * which a script sees button 0 go down and up. Each test starts from a reset engine and one scene
 * holding a recorder component, whose Update polls the input once per frame. Events are queued
 * first, then frames are run, and the recorder's lists are compared with the expected frames.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/engine/Engine.h"
#include "platform/input/Input.h"
#include "platform/scene/SceneManager.h"
#include "platform/time/Time.h"

using namespace eng;

namespace {

// Records, per frame, whether the pointer went down and where.
class TapLog : public Component {
public:
    void Update() override {
        if (Input::GetMouseButtonDown(0)) downs.push_back({Time::frameCount, Input::mousePosition()});
        if (Input::GetMouseButtonUp(0)) ups.push_back(Time::frameCount);
    }
    struct Down {
        uint64_t frame;
        Vec3 at;
    };
    std::vector<Down> downs;
    std::vector<uint64_t> ups;
};

struct InputTest : ::testing::Test {
    void SetUp() override {
        Engine::Reset();
        SceneManager::RegisterScene("In", [this](Scene& s) { log = &s.CreateGameObject("Log").AddComponent<TapLog>(); });
        SceneManager::LoadScene("In");
    }
    void TearDown() override { Engine::Reset(); }
    // Null until the registered scene builder has run, so the tests read it only after running
    // frames.
    TapLog* log = nullptr;
};

TEST_F(InputTest, AScriptedTapIsDownForOneFrameThenUp) {
    Input::ScriptTap(100, 200);
    Input::ScriptTap(300, 400);
    Engine::RunFrames(6);
    ASSERT_EQ(log->downs.size(), 2u);
    EXPECT_EQ(log->downs[0].frame, 1u);
    EXPECT_EQ(log->downs[0].at, Vec3(100, 200, 0));
    // The first tap uses frame 1 for its press and frame 2 for its release, so the second cannot
    // start before frame 3.
    EXPECT_EQ(log->downs[1].frame, 3u);
    EXPECT_EQ(log->downs[1].at, Vec3(300, 400, 0));
    EXPECT_EQ(log->ups, (std::vector<uint64_t>{2u, 4u}));
    EXPECT_FALSE(Input::GetMouseButton(0));
}

TEST_F(InputTest, PlannedTapsLandInTheirFramesInAnyPlanningOrder) {
    Input::ScriptTapAtFrame(10, 5, 6);
    Input::ScriptTapAtFrame(4, 1, 2);
    Input::ScriptTapAtFrame(4, 3, 4);  // same frame: the next free frame after the first
    EXPECT_TRUE(Input::HasPendingEvents());
    Engine::RunFrames(12);
    ASSERT_EQ(log->downs.size(), 3u);
    EXPECT_EQ(log->downs[0].frame, 4u);
    EXPECT_EQ(log->downs[0].at, Vec3(1, 2, 0));
    // Frame 5 holds the release of the tap at 4, which makes 6 the first frame free for another
    // press.
    EXPECT_EQ(log->downs[1].frame, 6u);
    EXPECT_EQ(log->downs[1].at, Vec3(3, 4, 0));
    EXPECT_EQ(log->downs[2].frame, 10u);
    EXPECT_FALSE(Input::HasPendingEvents());
}

TEST_F(InputTest, ResetDropsPlannedTapsAndOnlyButtonZeroIsThePointer) {
    Input::ScriptTapAtFrame(2, 1, 1);
    Input::PushPointerDown(7, 8);
    // One step reaches frame 1 only, so the tap planned for frame 2 is still waiting when the
    // reset comes.
    Engine::Step();
    EXPECT_TRUE(Input::GetMouseButton(0));
    EXPECT_FALSE(Input::GetMouseButton(1));
    EXPECT_FALSE(Input::GetMouseButtonDown(1));
    Engine::Reset();
    EXPECT_FALSE(Input::HasPendingEvents());
    EXPECT_FALSE(Input::GetMouseButton(0));
}

}  // namespace
