/*
 * Checks the timing of state changes in the game's StateMachine, driving the engine one frame at a
 * time. The fixture builds a small "Level" scene whose menu and duel states keep only their
 * durations, then runs two frames so that each test begins with the menu entered and no change
 * running. Tests request changes through SetState and compare the shared text log, CurrentState
 * and InTransition after an exact number of frames. A change runs the old state's ExitState to its
 * end, then the new state's EnterState, and drops requests that come in between.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "flow/StateMachine.h"
#include "platform/engine/Engine.h"
#include "platform/scene/SceneManager.h"
#include "platform/time/Time.h"

using namespace eng;
using game::State;
using game::StateMachine;

namespace {

std::vector<std::string> g_log;

// A state whose sequences last a given time and record when they run.
class TimedState : public State {
public:
    // Times are in game seconds. With 0 a sequence never suspends, so it finishes inside the call
    // that starts it.
    TimedState(std::string name, float enter, float exit) : name_(std::move(name)), enter_(enter), exit_(exit) {}
    Sequence EnterState() override {
        g_log.push_back(name_ + " enter");
        // Runs before the wait, while the change is still in progress, so a callback can try a
        // nested SetState.
        if (onEnter) onEnter();
        // The zero check matters: a Wait of 0 would still suspend until the next frame, and the
        // entry would no longer be instant.
        if (enter_ > 0.f) co_await Wait(enter_);
        g_log.push_back(name_ + " entered");
    }
    Sequence ExitState() override {
        g_log.push_back(name_ + " exit");
        if (exit_ > 0.f) co_await Wait(exit_);
        g_log.push_back(name_ + " exited");
    }
    void Update() override { ++updates; }

    int updates = 0;
    std::function<void()> onEnter;

private:
    std::string name_;
    float enter_, exit_;
};

// The menu's timings without its body, which needs the whole level scene.
class QuietMenu : public game::MenuState {
public:
    Sequence EnterState() override { co_await NextFrame(); }
    Sequence ExitState() override { co_await Wait(0.15f); }
    void Update() override {}
};

class QuietDuel : public game::GameState {
public:
    Sequence EnterState() override { co_await Wait(0.15f); }
    // The co_return makes this body a coroutine that ends in its first step.
    Sequence ExitState() override { co_return; }
    void Update() override {}
};

struct StateMachineTest : ::testing::Test {
    void SetUp() override {
        Engine::Reset();
        StateMachine::ResetForTests();
        g_log.clear();
        // Both states are assigned while the scene is being built, before any component wakes, so
        // the machine's Start finds them in place.
        SceneManager::RegisterScene("Level", [](Scene& s) {
            auto& sm = s.CreateGameObject("StateMachine").AddComponent<StateMachine>();
            sm.MenuState = std::make_unique<QuietMenu>();
            sm.GameState = std::make_unique<QuietDuel>();
        });
        SceneManager::LoadScene("Level");
        Engine::Step();  // Start enters the menu state
        Engine::Step();  // its one-frame entry ends
    }
    void TearDown() override { Engine::Reset(); }
    StateMachine& sm() { return *StateMachine::Instance(); }
};

TEST_F(StateMachineTest, StartsInTheMenuStateBeforeTheFirstUpdate) {
    EXPECT_EQ(sm().CurrentState, sm().MenuState.get());
    EXPECT_FALSE(sm().InTransition);
}

TEST_F(StateMachineTest, ExitRunsToItsEndBeforeEnterAndNoUpdatesDuringTheChange) {
    TimedState a("A", 0.f, 0.5f), b("B", 0.25f, 0.f);
    sm().SetState(&a);
    Engine::RunFrames(10);  // menu exit 0.15 s + A's instant entry
    ASSERT_EQ(sm().CurrentState, &a);
    ASSERT_FALSE(sm().InTransition);
    g_log.clear();
    sm().SetState(&b);
    EXPECT_EQ(g_log, (std::vector<std::string>{"A exit"})) << "the first step runs inside SetState";
    EXPECT_TRUE(sm().InTransition);
    // Taken after the request, because A may already have been updated in the frames before it.
    // Only the difference from here on counts.
    const int updatesBefore = a.updates + b.updates;
    // 0.5 s is 30 frames at 60 per second, so after 29 A is still leaving and the log holds one
    // entry.
    Engine::RunFrames(29);
    EXPECT_EQ(g_log.size(), 1u);
    Engine::Step();  // 0.5 s
    EXPECT_EQ(g_log, (std::vector<std::string>{"A exit", "A exited", "B enter"}));
    EXPECT_EQ(sm().CurrentState, &b);
    Engine::RunFrames(15);
    EXPECT_EQ(g_log.back(), "B entered");
    EXPECT_FALSE(sm().InTransition);
    EXPECT_EQ(a.updates + b.updates, updatesBefore) << "no state is updated while a change runs";
    Engine::Step();
    EXPECT_EQ(b.updates, 1);
}

TEST_F(StateMachineTest, RequestsDuringAChangeAreDroppedEvenFromTheEnteredStatesFirstStep) {
    TimedState a("A", 0.1f, 0.f), other("Other", 0.f, 0.f);
    a.onEnter = [&] { sm().SetState(&other); };
    sm().SetState(&a);
    sm().SetState(&other);  // same frame: dropped
    // The menu's exit takes 9 frames and A's entry 6, so 15 frames remain in which a request that
    // was queued instead of dropped would show.
    Engine::RunFrames(30);
    EXPECT_EQ(sm().CurrentState, &a);
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "Other enter"), 0);
    EXPECT_FALSE(sm().InTransition);
}

TEST_F(StateMachineTest, SettingTheCurrentStateExitsAndReentersIt) {
    TimedState a("A", 0.f, 0.f);
    sm().SetState(&a);
    Engine::RunFrames(10);
    g_log.clear();
    sm().SetState(&a);
    // With both times 0 the whole change, exit and entry, completes inside SetState without a
    // frame passing.
    EXPECT_EQ(g_log, (std::vector<std::string>{"A exit", "A exited", "A enter", "A entered"}));
}

TEST_F(StateMachineTest, MenuToDuelWaitsForBothSequences) {
    // 0.15 s menu exit, then 0.15 s duel entry: 18 frames at 60 per second.
    sm().SetState(sm().GameState.get());
    // One frame short of 9 + 9, so the duel's entry must still be waiting.
    Engine::RunFrames(17);
    EXPECT_TRUE(sm().InTransition);
    Engine::Step();
    EXPECT_FALSE(sm().InTransition);
    EXPECT_EQ(sm().CurrentState, sm().GameState.get());
}

}  // namespace
