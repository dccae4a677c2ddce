// The pause: what a back end reports, which cover follows, which press takes it away, and a
// paused engine step that lets no game time pass.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/app/Pause.h"
#include "platform/audio/AudioOutput.h"
#include "platform/engine/Engine.h"
#include "platform/input/Input.h"
#include "platform/scene/SceneManager.h"
#include "platform/sequence/Sequence.h"
#include "platform/time/Time.h"
#include "platform/tween/Tween.h"
#include "platform/window/Window.h"

using namespace eng;

namespace {

// Feeds Pause the reports and presses a back end would send and checks what follows: the cover,
// the press that lifts it, and an engine that draws without advancing. One table goes straight to
// Pause, while another test sends presses through Window to see who gets them. The last test runs
// a live scene, notes its counters, pauses, and compares them afterwards. This state is global, so
// the fixture resets the engine and the PLAY HERE hooks around each test.
struct PauseTest : ::testing::Test {
    void SetUp() override {
        Engine::Reset();
        Pause::SetPlayHere({});
        Pause::SetPlayHereButton({});
    }
    void TearDown() override {
        Pause::SetPlayHere({});
        Pause::SetPlayHereButton({});
        Engine::Reset();
    }
};

// One back-end report or press, as a step of a table.
enum class Say { Hide, Show, Interrupt, OtherTab, Back, Landscape, Upright, Press, PressButton };

void Do(Say s) {
    switch (s) {
        case Say::Hide: Pause::SetHidden(true); break;
        case Say::Show: Pause::SetHidden(false); break;
        case Say::Interrupt: Pause::Interrupt(); break;
        case Say::OtherTab: Pause::SetOtherTab(true); break;
        case Say::Back: Pause::SetOtherTab(false); break;
        case Say::Landscape: Pause::SetLandscapePhone(true); break;
        case Say::Upright: Pause::SetLandscapePhone(false); break;
        case Say::Press: EXPECT_EQ(Pause::TakePress(Vec2(5.f, 5.f)), Pause::Cover() != PauseCover::None); break;
        // (100, 100) lies past 50 on both axes, so the table's button test accepts it, while Press
        // at (5, 5) misses. The press is taken although the cover stays up until Back.
        case Say::PressButton: EXPECT_TRUE(Pause::TakePress(Vec2(100.f, 100.f))); break;
    }
}

TEST_F(PauseTest, EachWayOfBeingAwayEndsOnlyWithTheTapOnItsCover) {
    int playHere = 0;
    Pause::SetPlayHere([&] { ++playHere; });
    Pause::SetPlayHereButton([](Vec2 p) { return p.x > 50.f && p.y > 50.f; });
    using C = PauseCover;
    struct Case {
        const char* name;
        std::vector<Say> steps;
        C cover;  // after the steps
        int playHere;
    };
    // OtherTab then Back ends under TapToContinue, but with PressButton in between it ends with no
    // cover, because that press already was the player's tap. In the last row Hide comes before
    // the button and no Show follows, so a tap is still owed.
    const std::vector<Case> cases = {
        {"running", {}, C::None, 0},
        {"hidden", {Say::Hide}, C::TapToContinue, 0},
        {"back from hidden waits for a tap", {Say::Hide, Say::Show}, C::TapToContinue, 0},
        {"the tap after coming back", {Say::Hide, Say::Show, Say::Press}, C::None, 0},
        {"a second press is the game's", {Say::Hide, Say::Show, Say::Press, Say::Press}, C::None, 0},
        {"a window that lost its focus", {Say::Interrupt}, C::TapToContinue, 0},
        {"landscape", {Say::Landscape}, C::TurnUpright, 0},
        {"a tap does not turn the phone", {Say::Landscape, Say::Press}, C::TurnUpright, 0},
        {"upright again waits for a tap", {Say::Landscape, Say::Upright}, C::TapToContinue, 0},
        {"another tab", {Say::OtherTab}, C::OtherTab, 0},
        {"another tab over landscape", {Say::Landscape, Say::OtherTab}, C::OtherTab, 0},
        {"a press beside PLAY HERE", {Say::OtherTab, Say::Press}, C::OtherTab, 0},
        {"PLAY HERE asks the back end", {Say::OtherTab, Say::PressButton}, C::OtherTab, 1},
        {"PLAY HERE was the tap", {Say::OtherTab, Say::PressButton, Say::Back}, C::None, 1},
        {"the other tab let go by itself", {Say::OtherTab, Say::Back}, C::TapToContinue, 0},
        {"hidden while another tab plays", {Say::OtherTab, Say::Hide, Say::PressButton, Say::Back}, C::TapToContinue, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the row before reported but keeps both hooks set above the loop; the PLAY
        // HERE rows still count their call.
        Pause::Reset();
        playHere = 0;
        for (Say s : c.steps) Do(s);
        EXPECT_EQ(Pause::Cover(), c.cover);
        EXPECT_EQ(Pause::Active(), c.cover != C::None || Pause::Hidden());
        EXPECT_EQ(playHere, c.playHere);
    }
}

TEST_F(PauseTest, TheCoversSayWhy) {
    EXPECT_EQ(Pause::Title(PauseCover::TapToContinue), "TAP TO CONTINUE");
    EXPECT_EQ(Pause::Title(PauseCover::TurnUpright), "TURN YOUR PHONE UPRIGHT");
    EXPECT_EQ(Pause::Title(PauseCover::OtherTab), "The game is open in another tab");
    EXPECT_EQ(Pause::kPlayHere, "PLAY HERE");
}

// A press the cover takes never reaches Input, so the game sees no tap.
TEST_F(PauseTest, TheWindowHandsACoversPressToNoOneElse) {
    int adPresses = 0;
    // The filter claims whatever press it is offered, so both TakesPress calls return true and
    // only adPresses tells who took each one.
    Window::SetPressFilter([&](Vec2) { return ++adPresses > 0; });
    Pause::SetHidden(true);
    Pause::SetHidden(false);
    EXPECT_TRUE(Window::TakesPress(Vec2(10.f, 10.f)));
    EXPECT_EQ(adPresses, 0);
    EXPECT_TRUE(Window::TakesPress(Vec2(10.f, 10.f)));
    EXPECT_EQ(adPresses, 1);
    // The filter holds a reference to adPresses and must go before that local does.
    Window::SetPressFilter({});
}

struct Clock : Component {
    void Update() override { ++updates; }
    // Never ends by itself: it counts after each half second of game time, so a wait that ran on
    // during the pause would show as an extra tick.
    Sequence Tick() {
        for (;;) {
            co_await Wait(0.5f);
            ++ticks;
        }
    }
    int updates = 0;
    int ticks = 0;
};

struct Drawer : EngineSystem {
    void FixedStep(float) override { ++steps; }
    void Render() override { ++renders; }
    int steps = 0, renders = 0;
};

struct SuspendRecorder : AudioOutput {
    void Play(std::shared_ptr<const AudioClip>, float) override {}
    void StopAll() override {}
    void SetSuspended(bool s) override { calls.push_back(s); }
    std::vector<bool> calls;
};

TEST_F(PauseTest, APausedStepOnlyDrawsAndTheSoundStopsWithIt) {
    SuspendRecorder audio;
    Audio::SetOutput(&audio);
    Drawer drawer;
    Engine::AddSystem(&drawer);
    Clock* made = nullptr;
    SceneManager::RegisterScene("Pause", [&](Scene& s) { made = &s.CreateGameObject("clock").AddComponent<Clock>(); });
    SceneManager::LoadScene("Pause");
    Clock& clock = *made;
    clock.StartSequence(clock.Tick());
    float tweened = 0.f;
    Tween::Float(
        &clock, [&] { return tweened; }, [&](float v) { tweened = v; }, 1.f, 2.f);
    // The waits end at 0.5 s and 1.0 s, hence two ticks, and a third wait is under way when the
    // pause starts.
    Engine::RunSeconds(1.f);
    const int updates = clock.updates, ticks = clock.ticks, steps = drawer.steps, renders = drawer.renders;
    const float at = tweened;
    const double time = Time::time;
    ASSERT_EQ(ticks, 2);

    Pause::SetHidden(true);
    Input::PushPointerDown(10.f, 10.f);  // queued before the pause: waits for the game to go on
    Engine::RunFrames(120);
    EXPECT_EQ(drawer.renders, renders) << "nobody sees a hidden game";
    Pause::SetHidden(false);
    Engine::RunFrames(120);  // back, under TAP TO CONTINUE
    EXPECT_EQ(clock.updates, updates);
    EXPECT_EQ(clock.ticks, ticks);
    EXPECT_EQ(drawer.steps, steps);
    // Exact equality even for floats: 240 paused frames may not move the tween or the clock at
    // all.
    EXPECT_EQ(tweened, at);
    EXPECT_EQ(Time::time, time);
    EXPECT_EQ(Time::deltaTime, 0.f);
    EXPECT_EQ(drawer.renders, renders + 120) << "the cover is drawn over a still frame";
    EXPECT_FALSE(Input::GetMouseButtonDown());
    // One call for 240 paused frames: the output hears of the change, not of each frame.
    EXPECT_EQ(audio.calls, std::vector<bool>{true});

    // This tap goes straight to Pause, so the button-down seen after the step can only be the one
    // queued earlier.
    ASSERT_TRUE(Pause::TakePress(Vec2(10.f, 10.f)));
    Engine::Step();
    EXPECT_EQ(audio.calls, (std::vector<bool>{true, false}));
    EXPECT_EQ(clock.updates, updates + 1);
    EXPECT_TRUE(Input::GetMouseButtonDown()) << "the press queued before the pause";
    // The half-second wait goes on where it stood: one more tick after 0.5 s of game time.
    Engine::RunSeconds(0.45f);
    EXPECT_EQ(clock.ticks, ticks);
    // The single Step already used a little of the wait, so 0.45 s more stayed short of 0.5 and
    // this 0.05 s takes it past.
    Engine::RunSeconds(0.05f);
    EXPECT_EQ(clock.ticks, ticks + 1);
    EXPECT_GT(tweened, at);

    // Both objects live on this stack frame, so the engine and Audio must let go of them before it
    // ends.
    Engine::RemoveSystem(&drawer);
    Audio::SetOutput(nullptr);
}

}  // namespace
