/*
 * Pins down the engine's frame loop and object model by running real scenes headless, one frame
 * per Step at 60 frames per second. Most tests register a scene builder, load it, step the engine
 * and compare a log of lifecycle calls, sequence steps or tween values with the exact order or
 * frame expected. The engine is static and shared, so tests reset it before use, and clear the
 * global logs just before the action they check. The later groups cover engine systems, frame
 * hooks, private and inherited overrides, and the bit-exact transform cache.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/object/Ref.h"
#include "platform/random/Random.h"
#include "platform/scene/SceneManager.h"
#include "platform/sequence/Sequence.h"
#include "platform/time/Time.h"
#include "platform/tween/Tween.h"

using namespace eng;

namespace {

// A fresh engine with an empty scene loaded.
Scene& FreshEmptyScene() {
    // Reset comes first so that objects, time and scenes of an earlier test are gone. The returned
    // reference is good only until the next Reset or LoadScene, and callers outside the EngineTest
    // fixture end with a Reset of their own.
    Engine::Reset();
    SceneManager::RegisterScene("S", [](Scene&) {});
    SceneManager::LoadScene("S");
    return *SceneManager::ActiveScene();
}

// Shared by the probes and local helper components of the tests. Entries are appended in call
// order, so comparing the whole vector checks order, missing calls and extra calls at once.
std::vector<std::string> g_calls;

// Records its lifecycle calls as "name:Call".
class Probe : public Component {
public:
    explicit Probe(std::string tag = "") : tag_(std::move(tag)) {}
    void Awake() override { Record("Awake"); }
    void OnEnable() override { Record("OnEnable"); }
    void Start() override { Record("Start"); }
    void Update() override {
        // Counted on each call, but logged only on request, because per-frame entries would bury
        // the lifecycle calls that most tests compare.
        ++updates;
        if (recordUpdates) Record("Update");
    }
    void LateUpdate() override {
        if (recordUpdates) Record("LateUpdate");
    }
    void OnDisable() override { Record("OnDisable"); }
    void OnDestroy() override { Record("OnDestroy"); }
    void OnApplicationQuit() override { Record("OnApplicationQuit"); }

    int updates = 0;
    bool recordUpdates = false;

private:
    // Without a tag the object's name is read at the time of the call. Tags are needed where one
    // object carries several probes, since these would otherwise log the same name.
    void Record(const char* what) { g_calls.push_back((tag_.empty() ? gameObject().name() : tag_) + ":" + what); }
    std::string tag_;
};

// Looks for another object's component in its Awake.
class Finder : public Component {
public:
    // Searches while the scene is waking. It can succeed for an object created later only if the
    // whole scene is built before the first Awake.
    void Awake() override { found = FindObjectOfType<Probe>(); }
    Probe* found = nullptr;
};

// Holds the sequences used by the timing tests. Each step leaves a mark in steps, so a test can
// tell how far a sequence has come after a given number of frames. A sequence started through the
// component ends with it.
class Runner : public Component {
public:
    Sequence WaitThenMark(float seconds) {
        steps.push_back("first");
        co_await Wait(seconds);
        steps.push_back("after wait");
        // Subtracting the frame count at the start gives the length of the wait in frames,
        // independent of how long the test keeps running afterwards.
        resumedFrame = Time::frameCount;
    }
    Sequence Frames() {
        steps.push_back("frame 0");
        co_await NextFrame();
        steps.push_back("frame 1");
        co_await NextFrame();
        steps.push_back("frame 2");
    }
    Sequence Outer() {
        steps.push_back("outer start");
        // Starting the inner sequence runs its first step at once, so "first" is logged before the
        // outer one suspends. The outer one goes on in the same frame in which the inner one ends.
        co_await StartSequence(WaitThenMark(0.1f));
        steps.push_back("outer end");
    }
    std::vector<std::string> steps;
    uint64_t resumedFrame = 0;
};

struct EngineTest : ::testing::Test {
    void SetUp() override {
        Engine::Reset();
        g_calls.clear();
    }
    void TearDown() override { Engine::Reset(); }
};

TEST_F(EngineTest, SceneIsBuiltWholeThenWokenObjectByObjectInCreationOrder) {
    Finder* finder = nullptr;
    SceneManager::RegisterScene("S", [&](Scene& s) {
        // The finder is created first and so wakes first, before the probes of A and B have had
        // their Awake.
        finder = &s.CreateGameObject("Finder").AddComponent<Finder>();
        auto& a = s.CreateGameObject("A");
        a.AddComponent<Probe>("A1");
        a.AddComponent<Probe>("A2");
        s.CreateGameObject("B").AddComponent<Probe>();
        EXPECT_TRUE(g_calls.empty()) << "nothing wakes while the scene is being built";
    });
    SceneManager::LoadScene("S");
    ASSERT_NE(finder->found, nullptr) << "an Awake finds an object created later in the same scene";
    // Awake and OnEnable come as a pair for each component, not as one round of Awakes followed by
    // a round of OnEnables. Code in an OnEnable can therefore not count on later components being
    // awake.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"A1:Awake", "A1:OnEnable", "A2:Awake", "A2:OnEnable", "B:Awake", "B:OnEnable"}));
    g_calls.clear();
    // Start is not part of loading. It waits for the first frame, when everything in the scene has
    // already been woken.
    Engine::Step();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"A1:Start", "A2:Start", "B:Start"}));
}

TEST_F(EngineTest, InactiveObjectsWakeWhenActivatedAndDisableWithTheirParent) {
    GameObject* parent = nullptr;
    GameObject* child = nullptr;
    SceneManager::RegisterScene("S", [&](Scene& s) {
        parent = &s.CreateGameObject("P");
        child = &s.CreateGameObject("C", &parent->transform());
        child->AddComponent<Probe>();
        // Only the parent is switched off. The child's own flag stays on, but an inactive ancestor
        // is enough to keep it from waking at load.
        parent->SetActive(false);
    });
    SceneManager::LoadScene("S");
    EXPECT_TRUE(g_calls.empty());
    EXPECT_FALSE(child->activeInHierarchy());
    // Waking happens inside SetActive, without waiting for a frame.
    parent->SetActive(true);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"C:Awake", "C:OnEnable"}));
    g_calls.clear();
    parent->SetActive(false);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"C:OnDisable"}));
    EXPECT_EQ(FindObjectOfType<Probe>(), nullptr) << "find-by-type sees only active objects";
    parent->SetActive(true);
    Engine::Step();
    // The first OnDisable is left from before, as the log was not cleared. Awake is not repeated
    // on the second activation, and Start comes just once, because no frame ran while the child
    // was first active.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"C:OnDisable", "C:OnEnable", "C:Start"}));
}

TEST_F(EngineTest, FrameOrderAndDestroyAtEndOfFrame) {
    GameObject* go = nullptr;
    Probe* p = nullptr;
    SceneManager::RegisterScene("S", [&](Scene& s) {
        go = &s.CreateGameObject("X");
        p = &go->AddComponent<Probe>();
        p->recordUpdates = true;
    });
    SceneManager::LoadScene("S");
    // A Ref reads as null once its object is destroyed, whereas the raw pointers go and p would
    // dangle. After the destroy the test looks only at the handles.
    Ref<Probe> ref(p);
    Ref<GameObject> goRef(go);
    // Runs one frame beforehand so that Start and the first updates are over and do not mix with
    // the calls checked below.
    Engine::Step();
    g_calls.clear();
    // Only queues the object. It still gets Update and LateUpdate in the following frame, and
    // OnDisable and OnDestroy come at that frame's end.
    Destroy(go);
    EXPECT_NE(ref, nullptr) << "destroy waits for the end of the frame";
    Engine::Step();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"X:Update", "X:LateUpdate", "X:OnDisable", "X:OnDestroy"}));
    EXPECT_EQ(ref, nullptr);
    EXPECT_EQ(goRef, nullptr);
}

TEST_F(EngineTest, ReloadDestroysTheOldSceneAndKeepsSurvivors) {
    int builds = 0;
    SceneManager::RegisterScene("Level", [&](Scene& s) {
        ++builds;
        s.CreateGameObject("Thing").AddComponent<Probe>();
        // Only the first build makes the survivor. If each build did, the reload would add a
        // second Keep and the count at the end would be 3 instead of 2.
        if (builds == 1) {
            auto& keep = s.CreateGameObject("Keep");
            keep.AddComponent<Probe>();
            DontDestroyOnLoad(keep);
        }
    });
    SceneManager::LoadScene("Level");
    Ref<Probe> oldThing(SceneManager::ActiveScene()->Find("Thing")->GetComponent<Probe>());
    Ref<Probe> kept(SceneManager::PersistentScene().Find("Keep")->GetComponent<Probe>());

    std::string loadedName;
    // The listener belongs to the probe that survives. An owner from the old scene would be
    // destroyed in the very reload that the listener has to report.
    Component* listenerOwner = &*kept;
    SceneManager::AddSceneLoaded(listenerOwner, [&](Scene& s) { loadedName = s.name(); });
    // Only requests the load. Until the next frame the old scene stays in place, so its handles
    // are still valid and isDone is false.
    auto op = SceneManager::LoadSceneAsync("Level");
    EXPECT_FALSE(op->isDone);
    EXPECT_NE(oldThing, nullptr);
    Engine::Step();
    EXPECT_TRUE(op->isDone);
    EXPECT_EQ(loadedName, "Level");
    EXPECT_EQ(builds, 2);
    EXPECT_EQ(oldThing, nullptr) << "handles into the old scene read as null";
    EXPECT_NE(kept, nullptr) << "objects marked to survive stay";
    // One probe on the rebuilt Thing and one on the Keep from the first build.
    EXPECT_EQ(FindObjectsOfType<Probe>().size(), 2u);
}

TEST_F(EngineTest, DestroyDisablesTheWholeSubtreeBeforeAnyOnDestroy) {
    GameObject* parent = nullptr;
    Probe* extra = nullptr;
    SceneManager::RegisterScene("S", [&](Scene& s) {
        parent = &s.CreateGameObject("P");
        parent->AddComponent<Probe>();
        auto& child = s.CreateGameObject("C", &parent->transform());
        child.AddComponent<Probe>();
        auto& sleeper = s.CreateGameObject("Z", &child.transform());
        sleeper.AddComponent<Probe>();
        sleeper.SetActive(false);  // never woken: no OnDisable, no OnDestroy
        auto& lone = s.CreateGameObject("L");
        extra = &lone.AddComponent<Probe>("L2");
        lone.AddComponent<Probe>("L1");
    });
    SceneManager::LoadScene("S");
    Engine::Step();
    g_calls.clear();
    Destroy(parent);
    Destroy(extra);
    Engine::Step();
    // L2 goes before P's subtree although its destroy was asked for second. Inside the subtree all
    // OnDisable calls come first, parent before child, and then the OnDestroy calls in the same
    // order. An OnDestroy can thus rely on the whole subtree being disabled already.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"L2:OnDisable", "L2:OnDestroy", "P:OnDisable", "C:OnDisable", "P:OnDestroy",
                                                 "C:OnDestroy"}));
    Scene& s = *SceneManager::ActiveScene();
    ASSERT_NE(s.Find("L"), nullptr) << "destroying a component keeps its object";
    // What remains is the transform and the probe tagged L1.
    EXPECT_EQ(s.Find("L")->components().size(), 2u);
    EXPECT_EQ(s.Find("P"), nullptr);
    g_calls.clear();
    Engine::Step();
    EXPECT_TRUE(g_calls.empty()) << "nothing destroyed is called again";
}

TEST_F(EngineTest, AnObjectMovedToTheSurvivingSceneLivesOnThere) {
    SceneManager::RegisterScene("Level", [](Scene& s) { s.CreateGameObject("Thing"); });
    SceneManager::LoadScene("Level");
    GameObject& keep = SceneManager::ActiveScene()->CreateGameObject("Keep");
    // Added while the object still belongs to the level, so this probe has to be carried over to
    // the surviving scene's lists by the move, unlike the one added after it.
    Probe& before = keep.AddComponent<Probe>("Before");
    before.recordUpdates = true;
    DontDestroyOnLoad(keep);
    Probe& after = keep.AddComponent<Probe>("After");  // joins the surviving scene directly
    after.recordUpdates = true;
    // Destroys the level the object came from. If Before were still listed only there, it would
    // get no further calls.
    SceneManager::LoadScene("Level");  // the old level and its lists are gone
    g_calls.clear();
    Engine::Step();
    // No frame has run so far, so both starts are still due. The move must keep the order in which
    // the two probes were added.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"Before:Start", "After:Start", "Before:Update", "After:Update",
                                                 "Before:LateUpdate", "After:LateUpdate"}));
    g_calls.clear();
    after.SetEnabled(false);
    keep.SetActive(false);
    keep.SetActive(true);
    // The first entry comes from SetEnabled. Its own flag then keeps After out of both changes of
    // the object: it is not disabled a second time, and showing the object again does not enable
    // it.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"After:OnDisable", "Before:OnDisable", "Before:OnEnable"}));
}

TEST_F(EngineTest, DestroysAfterTheListsCloseUpStillReachTheirComponents) {
    // Each destroy below comes after an earlier one's holes were closed at the end of a frame,
    // so the later ones stand at other places in the scene's lists than where they were made.
    std::vector<GameObject*> objects;
    std::vector<Probe*> probes;
    SceneManager::RegisterScene("S", [&](Scene& s) {
        // The builder runs a second time in the reload at the end of the test, so the vectors are
        // emptied to keep indices and names in step: 0 to 4 are A to E, and probe 5 is C's second
        // one.
        objects.clear();
        probes.clear();
        for (const char* name : {"A", "B", "C", "D", "E"}) {
            objects.push_back(&s.CreateGameObject(name));
            probes.push_back(&objects.back()->AddComponent<Probe>());
            probes.back()->recordUpdates = true;
        }
        probes.push_back(&objects[2]->AddComponent<Probe>("C2"));
        probes.back()->recordUpdates = true;
    });
    SceneManager::LoadScene("S");
    Engine::Step();
    Destroy(objects[0]);
    Engine::Step();
    Destroy(probes[5]);  // C's second component
    Engine::Step();
    Destroy(objects[3]);
    // D's destroy is still pending when E leaves, so this one frame has to deal with both a
    // destroyed object and one that moved away.
    DontDestroyOnLoad(*objects[4]);  // E moves out
    Engine::Step();
    Destroy(objects[4]);  // and is destroyed in the scene it moved to
    Engine::Step();
    g_calls.clear();
    Engine::Step();
    // A, D and E are gone as objects, and C has lost its second probe. A component removed by a
    // stale list position would show here as a missing B or C, or as a call from something already
    // destroyed.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"B:Update", "C:Update", "B:LateUpdate", "C:LateUpdate"}));
    Scene& scene = *SceneManager::ActiveScene();
    EXPECT_EQ(scene.objects().size(), 2u);
    EXPECT_EQ(scene.components().size(), 4u) << "two objects, each with a transform and one probe";
    g_calls.clear();
    SceneManager::LoadScene("S");
    // Unloading finishes before the new scene wakes. The old B and C go one after the other, each
    // disabled and destroyed, then all six new probes wake in object order, with C2 directly after
    // C. No Start appears, as no frame has run.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"B:OnDisable", "B:OnDestroy", "C:OnDisable", "C:OnDestroy", "A:Awake",
                                                 "A:OnEnable", "B:Awake", "B:OnEnable", "C:Awake", "C:OnEnable", "C2:Awake",
                                                 "C2:OnEnable", "D:Awake", "D:OnEnable", "E:Awake", "E:OnEnable"}));
}

TEST_F(EngineTest, APrefabWakesObjectByObjectHoweverItsComponentsWereAdded) {
    SceneManager::RegisterScene("S", [](Scene&) {});
    SceneManager::LoadScene("S");
    Prefab inner{"Inner", [](GameObject& root) { root.AddComponent<Probe>("I1"); }};
    // Adds components to root and child by turns and nests another prefab between them, so that
    // the order of adding differs from the order by object.
    Prefab outer{"Outer", [&inner](GameObject& root) {
                     GameObject& child = root.scene().CreateGameObject("Child", &root.transform());
                     child.AddComponent<Probe>("C1");
                     root.AddComponent<Probe>("R1");
                     root.scene().Instantiate(inner, &root.transform());  // a build inside the build
                     child.AddComponent<Probe>("C2");
                     root.AddComponent<Probe>("R2");
                 }};
    for (int copy = 0; copy < 2; ++copy) {
        g_calls.clear();
        SceneManager::ActiveScene()->Instantiate(outer);
        // The calls are grouped by object: root, Child, then Inner. I1 was added before C2 and R2
        // but wakes last, so the nested Instantiate must not wake its own copy while the outer
        // build is running.
        EXPECT_EQ(g_calls, (std::vector<std::string>{"R1:Awake", "R1:OnEnable", "R2:Awake", "R2:OnEnable", "C1:Awake",
                                                     "C1:OnEnable", "C2:Awake", "C2:OnEnable", "I1:Awake", "I1:OnEnable"}))
            << "copy " << copy;
    }
}

TEST_F(EngineTest, FirstSequenceStepRunsInsideTheStartCall) {
    Runner* r = nullptr;
    SceneManager::RegisterScene("S", [&](Scene& s) { r = &s.CreateGameObject("R").AddComponent<Runner>(); });
    SceneManager::LoadScene("S");
    // The body runs up to its first co_await before StartSequence returns, so "frame 0" is there
    // without a step. After that each NextFrame costs exactly one frame.
    r->StartSequence(r->Frames());
    EXPECT_EQ(r->steps, (std::vector<std::string>{"frame 0"}));
    Engine::Step();
    EXPECT_EQ(r->steps.back(), "frame 1");
    Engine::Step();
    EXPECT_EQ(r->steps.back(), "frame 2");
}

TEST_F(EngineTest, WaitResumesOnTheRightFrameAndStretchesWithTimeScale) {
    struct Case {
        float timeScale;
        float seconds;
        uint64_t frames;
    };
    // 0.15 s at 60 frames per second: 9 frames; at a quarter of the speed: 36.
    for (const Case& c : {Case{1.f, 0.15f, 9}, Case{0.25f, 0.15f, 36}, Case{1.f, 1.f, 60}, Case{1.f, 0.f, 1}}) {
        Engine::Reset();
        Runner* r = nullptr;
        SceneManager::RegisterScene("S", [&](Scene& s) { r = &s.CreateGameObject("R").AddComponent<Runner>(); });
        SceneManager::LoadScene("S");
        Engine::Step();
        // Set after the reset and before the start, so the whole wait runs at the case's speed.
        Time::timeScale = c.timeScale;
        const uint64_t start = Time::frameCount;
        r->StartSequence(r->WaitThenMark(c.seconds));
        Engine::RunFrames(100);
        // At a quarter of the speed a frame carries 1/240 s of game time, and 0.15 s × 240 gives
        // 36 frames. A wait of 0 still suspends, and resumes one frame later. The 100 frames run
        // above are enough for the longest case, 60.
        EXPECT_EQ(r->resumedFrame - start, c.frames) << "scale " << c.timeScale << " wait " << c.seconds;
    }
}

TEST_F(EngineTest, TimeScaleChangeStretchesARunningWait) {
    Runner* r = nullptr;
    SceneManager::RegisterScene("S", [&](Scene& s) { r = &s.CreateGameObject("R").AddComponent<Runner>(); });
    SceneManager::LoadScene("S");
    const uint64_t start = Time::frameCount;
    r->StartSequence(r->WaitThenMark(0.5f));  // 30 frames at full speed
    Engine::RunFrames(15);                    // half of it done
    Time::timeScale = 0.5f;                   // the other 0.25 s now take 30 frames
    Engine::RunFrames(60);
    // 15 frames at full speed and 30 at half speed. A wait that worked out its end in frames when
    // it started would have resumed after 30.
    EXPECT_EQ(r->resumedFrame - start, 45u);
}

TEST_F(EngineTest, WaitingForAnotherSequenceAndStopping) {
    Runner* r = nullptr;
    SceneManager::RegisterScene("S", [&](Scene& s) { r = &s.CreateGameObject("R").AddComponent<Runner>(); });
    SceneManager::LoadScene("S");
    SequenceHandle outer = r->StartSequence(r->Outer());
    EXPECT_EQ(r->steps, (std::vector<std::string>{"outer start", "first"}));
    // The inner wait of 0.1 s is 6 frames long.
    Engine::RunFrames(6);
    EXPECT_EQ(r->steps, (std::vector<std::string>{"outer start", "first", "after wait", "outer end"}))
        << "the outer sequence resumes in the frame its inner one ends";
    EXPECT_FALSE(SequenceRunner::IsRunning(outer));

    r->steps.clear();
    SequenceHandle h = r->StartSequence(r->Frames());
    // The first step has already run inside StartSequence, so stopping can only prevent the later
    // ones. "frame 0" stays in the list.
    r->StopSequence(h);
    Engine::RunFrames(3);
    EXPECT_EQ(r->steps, (std::vector<std::string>{"frame 0"}));
}

TEST_F(EngineTest, SequencesAndTweensEndWithTheirComponent) {
    Runner* r = nullptr;
    SceneManager::RegisterScene("S", [&](Scene& s) { r = &s.CreateGameObject("R").AddComponent<Runner>(); });
    SceneManager::LoadScene("S");
    SequenceHandle h = r->StartSequence(r->Frames());
    float value = 0.f;
    // The first argument ties the tween to the component. Once that is destroyed, the setter must
    // not be called again.
    Tween::Float(
        r, [] { return 0.f; }, [&](float v) { value = v; }, 1.f, 1.f);
    Destroy(&r->gameObject());
    Engine::Step();  // the tween still advances in this frame; the destroy comes at its end
    EXPECT_FALSE(SequenceRunner::IsRunning(h));
    // Read after the step, as the tween may have written a value in the frame that ended with the
    // destroy.
    const float atDestroy = value;
    Engine::RunFrames(10);
    EXPECT_EQ(value, atDestroy) << "a tween of a destroyed target is discarded";
    EXPECT_EQ(Tween::ActiveCount(), 0u);
}

TEST_F(EngineTest, TweenEasesReadsStartAfterDelayAndCompletesExactly) {
    Runner* r = nullptr;
    SceneManager::RegisterScene("S", [&](Scene& s) { r = &s.CreateGameObject("R").AddComponent<Runner>(); });
    SceneManager::LoadScene("S");
    float value = 10.f;
    std::vector<float> seen;
    bool completed = false;
    // No ease is set, so the default out-quad applies. The getter is not read here but when the
    // delay is over.
    Tween::Float(
        r, [&] { return value; }, [&](float v) { value = v; }, 0.f, 0.5f)
        .SetDelay(0.25f)
        .OnUpdate([&] { seen.push_back(value); })
        .OnComplete([&] { completed = true; });
    value = 20.f;           // changed before the delay ends: the tween starts from here
    Engine::RunFrames(15);  // 0.25 s: the delay is just over
    // Whether the first update falls into this frame is left open. If it does, it must show the
    // start value read after the delay.
    EXPECT_TRUE(seen.empty() || seen.front() == 20.f);
    // 30 frames are 0.5 s, of which 0.25 s was delay, so half of the tween's 0.5 s has passed.
    // Out-quad gives 1 - (1 - 0.5)² = 0.75, which leaves 20 × 0.25 = 5.
    Engine::RunFrames(15);  // half-way through: out-quad has covered 3/4
    ASSERT_FALSE(seen.empty());
    EXPECT_NEAR(value, 20.f * 0.25f, 1e-3f);
    Engine::RunFrames(15);
    EXPECT_TRUE(completed);
    // Compared exactly: the last step has to write the end value itself, not an eased value close
    // to it.
    EXPECT_EQ(value, 0.f);
    const std::size_t n = seen.size();
    Engine::RunFrames(5);
    EXPECT_EQ(seen.size(), n) << "a completed tween is discarded";
}

TEST_F(EngineTest, MoreTweensAtOnceThanThePoolHasMadeAllRunToTheirEnd) {
    Runner* r = nullptr;
    SceneManager::RegisterScene("S", [&](Scene& s) { r = &s.CreateGameObject("R").AddComponent<Runner>(); });
    SceneManager::LoadScene("S");
    constexpr int kCount = 150;  // well past the records the pool builds up front
    // The targets run from 1 to 150, so a -1 left over would show a tween whose setter was never
    // called.
    std::vector<float> values(kCount, -1.f);
    std::vector<TweenHandle> handles;
    bool chainedDone = false;
    for (int i = 0; i < kCount; ++i) {
        handles.push_back(Tween::Float(
            r, [] { return 0.f; }, [&values, i](float v) { values[static_cast<std::size_t>(i)] = v; }, static_cast<float>(i + 1),
            0.1f + 0.01f * static_cast<float>(i)));
    }
    // Started from a completion while the pool is past its first records.
    handles.front().OnComplete([&] {
        Tween::Float(
            r, [] { return 0.f; }, [](float) {}, 1.f, 0.1f)
            .OnComplete([&] { chainedDone = true; });
    });
    // Two frames are about 0.03 s, less than the shortest tween of 0.1 s, so all 150 must still be
    // active.
    Engine::RunFrames(2);
    EXPECT_EQ(Tween::ActiveCount(), static_cast<std::size_t>(kCount));
    EXPECT_TRUE(handles.back().IsActive());
    Engine::RunFrames(120);  // 2 s: every tween (the longest 1.59 s) is over
    for (int i = 0; i < kCount; ++i) EXPECT_EQ(values[static_cast<std::size_t>(i)], static_cast<float>(i + 1)) << i;
    // The first tween ends after about 6 frames and starts another of 0.1 s, which has ample time
    // left within the 120 frames.
    EXPECT_TRUE(chainedDone);
    EXPECT_FALSE(handles.back().IsActive());
    EXPECT_EQ(Tween::ActiveCount(), 0u);
}

TEST_F(EngineTest, IntAndLinearTweensAndTimeScale) {
    Runner* r = nullptr;
    SceneManager::RegisterScene("S", [&](Scene& s) { r = &s.CreateGameObject("R").AddComponent<Runner>(); });
    SceneManager::LoadScene("S");
    int counter = 0;
    Tween::Int(
        r, [] { return 0; }, [&](int v) { counter = v; }, 100, 1.f)
        .SetEase(Ease::Linear);
    // Changed after the tween was made, and still applies to it, because the tween advances by
    // scaled time in each frame.
    Time::timeScale = 0.5f;
    Engine::RunFrames(60);  // half a second of game time
    // 60 frames of 1/120 s are half of the 1 s duration, and a linear ease makes that 50 of 100.
    EXPECT_EQ(counter, 50);
    Engine::RunFrames(60);
    EXPECT_EQ(counter, 100);
}

TEST_F(EngineTest, DelayedCallsByNameCanBeCancelled) {
    Runner* r = nullptr;
    SceneManager::RegisterScene("S", [&](Scene& s) { r = &s.CreateGameObject("R").AddComponent<Runner>(); });
    SceneManager::LoadScene("S");
    int a = 0, b = 0;
    r->Invoke("A", 0.5f, [&] { ++a; });
    r->Invoke("B", 0.5f, [&] { ++b; });
    EXPECT_TRUE(r->IsInvoking("A"));
    // Removes only the call named B, leaving A's call with the same delay in place.
    r->CancelInvoke("B");
    // 0.5 s is 30 frames, so the call must still be waiting after 29.
    Engine::RunFrames(29);
    EXPECT_EQ(a, 0);
    Engine::RunFrames(1);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0);
    // A call that has run is forgotten under its name as well.
    EXPECT_FALSE(r->IsInvoking("A"));
}

TEST_F(EngineTest, QuitNotifiesActiveComponents) {
    SceneManager::RegisterScene("S", [&](Scene& s) {
        s.CreateGameObject("On").AddComponent<Probe>();
        auto& off = s.CreateGameObject("Off");
        off.AddComponent<Probe>();
        // Switched off during the build, so its probe is never woken and has nothing to be told
        // when the application quits.
        off.SetActive(false);
    });
    SceneManager::LoadScene("S");
    g_calls.clear();
    Engine::Quit();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"On:OnApplicationQuit"}));
}

TEST_F(EngineTest, ComponentAddedAtRunTimeWakesAtOnce) {
    GameObject* go = nullptr;
    SceneManager::RegisterScene("S", [&](Scene& s) { go = &s.CreateGameObject("G"); });
    SceneManager::LoadScene("S");
    // Outside a scene or prefab build there is nothing to wait for, so Awake and OnEnable run
    // before AddComponent returns.
    go->AddComponent<Probe>();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"G:Awake", "G:OnEnable"}));
}

TEST_F(EngineTest, PrefabCopiesAreBuiltWholeBeforeTheyWake) {
    struct NeedsSibling : Component {
        // The child is created after this component is added, so it can be found here only if the
        // prefab's builder has finished before the first Awake.
        void Awake() override { sawChild = transform().Find("Child") != nullptr; }
        bool sawChild = false;
    };
    SceneManager::RegisterScene("S", [](Scene&) {});
    SceneManager::LoadScene("S");
    Prefab prefab{"Thing", [](GameObject& root) {
                      root.AddComponent<NeedsSibling>();
                      root.scene().CreateGameObject("Child", &root.transform());
                  }};
    GameObject& copy = SceneManager::ActiveScene()->Instantiate(prefab);
    ASSERT_NE(copy.GetComponent<NeedsSibling>(), nullptr);
    EXPECT_TRUE(copy.GetComponent<NeedsSibling>()->sawChild);
}

// Starts that add or destroy components, and components that wait inactive for several frames:
// each starts once, in creation order, in the first frame in which it is active.
TEST_F(EngineTest, StartsComeInCreationOrderWhateverWaitedOrCameDuringThePass) {
    struct Spawner : Component {
        Probe* victim = nullptr;
        // Changes the set of components while the engine is in the middle of its pass over the
        // starts. The new probe wakes at once, but its Start has to wait for its turn.
        void Start() override {
            g_calls.push_back("Spawner:Start");
            gameObject().AddComponent<Probe>("Spawned");
            // Removes an object further along in the same pass. Its OnDisable and OnDestroy run
            // here, and its Start, still due, must never come.
            if (victim != nullptr) scene().DestroyImmediate(victim->gameObject());
        }
    };
    GameObject* late1 = nullptr;
    GameObject* late2 = nullptr;
    SceneManager::RegisterScene("S", [&](Scene& s) {
        late1 = &s.CreateGameObject("Late1");
        late1->AddComponent<Probe>();
        late1->SetActive(false);
        auto& spawner = s.CreateGameObject("Spawner").AddComponent<Spawner>();
        spawner.victim = &s.CreateGameObject("Victim").AddComponent<Probe>();
        s.CreateGameObject("Plain").AddComponent<Probe>();
        late2 = &s.CreateGameObject("Late2");
        late2->AddComponent<Probe>();
        late2->SetActive(false);
    });
    SceneManager::LoadScene("S");
    g_calls.clear();
    Engine::Step();
    // Spawned starts in the same frame but after Plain, because it was created last, even though
    // its object stands earlier in the scene. The two inactive Late objects do not appear at all.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"Spawner:Start", "Spawned:Awake", "Spawned:OnEnable", "Victim:OnDisable",
                                                 "Victim:OnDestroy", "Plain:Start", "Spawned:Start"}));
    g_calls.clear();
    Engine::RunFrames(3);
    EXPECT_TRUE(g_calls.empty()) << "a started component never starts again";
    late2->SetActive(true);  // the later one first: the starts still follow creation order
    late1->SetActive(true);
    g_calls.clear();
    Engine::Step();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"Late1:Start", "Late2:Start"}));
    late1->SetActive(false);
    late1->SetActive(true);
    g_calls.clear();
    Engine::Step();
    EXPECT_TRUE(g_calls.empty()) << "shown again, it does not start again";

    // Other ways of becoming able to start, after frames in which nothing could.
    Scene& s = *SceneManager::ActiveScene();
    Probe& off = s.CreateGameObject("Off").AddComponent<Probe>();
    // Awake and OnEnable ran when the probe was added, but it is disabled before a frame could
    // start it. Enabling it later therefore gives a second OnEnable and its first Start.
    off.SetEnabled(false);
    GameObject& hidden = s.CreateGameObject("Hidden");
    hidden.SetActive(false);
    s.CreateGameObject("Moved", &hidden.transform()).AddComponent<Probe>();
    Engine::RunFrames(2);
    g_calls.clear();
    off.SetEnabled(true);
    Engine::Step();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"Off:OnEnable", "Off:Start"}));
    g_calls.clear();
    // Moves the object out of its hidden parent to one that is shown. Nothing was switched on for
    // the object itself, yet it is now active in the hierarchy and has to wake and start.
    hidden.transform().GetChild(0)->SetParent(&late1->transform());
    Engine::Step();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"Moved:Awake", "Moved:OnEnable", "Moved:Start"}));
}

// Updates that enable or show others, after frames in which the same ones could not run: what
// comes later in creation order runs in the same pass, what came earlier from the next frame.
TEST_F(EngineTest, WhatAnUpdateLetsRunRunsInThatPassWhenItComesLater) {
    // Logs each update and then runs the test's callback, which lets one component enable,
    // disable, show or hide others in the middle of the pass.
    struct Hook : Component {
        std::function<void()> onUpdate;
        void Update() override {
            g_calls.push_back(gameObject().name() + ":Update");
            if (onUpdate) onUpdate();
        }
    };
    Hook* first = nullptr;
    Hook* early = nullptr;
    Hook* late = nullptr;
    Hook* shown = nullptr;
    Hook* last = nullptr;
    SceneManager::RegisterScene("S", [&](Scene& s) {
        first = &s.CreateGameObject("First").AddComponent<Hook>();
        early = &s.CreateGameObject("Early").AddComponent<Hook>();
        late = &s.CreateGameObject("Late").AddComponent<Hook>();
        shown = &s.CreateGameObject("Shown").AddComponent<Hook>();
        last = &s.CreateGameObject("Last").AddComponent<Hook>();
    });
    SceneManager::LoadScene("S");
    Engine::Step();  // all start and update once
    early->SetEnabled(false);
    late->SetEnabled(false);
    shown->gameObject().SetActive(false);
    // This probe does not log its updates. Adding it changes the scene's lists while three of the
    // hooks are unable to run.
    SceneManager::ActiveScene()->CreateGameObject("Other").AddComponent<Probe>();  // one more, and frames go by
    Engine::RunFrames(3);
    g_calls.clear();
    Engine::Step();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"First:Update", "Last:Update"}));

    // Limits both callbacks to a single pass. The last hook clears it, after the first one has
    // already made its changes in that pass.
    bool once = true;
    first->onUpdate = [&] {
        if (!once) return;
        late->SetEnabled(true);
        shown->gameObject().SetActive(true);
    };
    last->onUpdate = [&] {
        if (!once) return;
        once = false;
        // Early stands before Last in creation order, so the pass has already gone by it and its
        // first update comes in the next frame.
        early->SetEnabled(true);
        // Shown has already been updated in this pass, so disabling it takes effect from the next
        // frame.
        shown->SetEnabled(false);
    };
    g_calls.clear();
    Engine::Step();
    // Late and Shown were let in by First and come after it, so they run at once. Early is still
    // missing.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"First:Update", "Late:Update", "Shown:Update", "Last:Update"}));
    g_calls.clear();
    Engine::Step();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"First:Update", "Early:Update", "Late:Update", "Last:Update"}));
    g_calls.clear();
    late->gameObject().SetActive(false);
    Engine::Step();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"First:Update", "Early:Update", "Last:Update"}));
}

// Finding by type: a final type by its kept type, a base type by its derived ones, never a
// sibling type or a base where a derived one is asked for.
TEST_F(EngineTest, FindingComponentsByTypeSeesExactlyTheTypesAsked) {
    struct Base : Component {};
    struct Derived final : Base {};
    struct Other final : Component {};
    GameObject* a = nullptr;
    GameObject* b = nullptr;
    SceneManager::RegisterScene("S", [&](Scene& s) {
        a = &s.CreateGameObject("A");
        a->AddComponent<Base>();
        b = &s.CreateGameObject("B", &a->transform());
        b->AddComponent<Other>();
        b->AddComponent<Derived>();
    });
    SceneManager::LoadScene("S");
    EXPECT_EQ(a->GetComponent<Derived>(), nullptr);
    EXPECT_EQ(a->GetComponent<Other>(), nullptr);
    EXPECT_NE(a->GetComponent<Base>(), nullptr);
    Derived* derived = b->GetComponent<Derived>();
    ASSERT_NE(derived, nullptr);
    // The object holds no plain Base, only Other and Derived, so the lookup has to match by
    // inheritance and must return the same object.
    EXPECT_EQ(b->GetComponent<Base>(), static_cast<Base*>(derived)) << "the derived one is a base too";
    EXPECT_EQ(static_cast<const GameObject*>(b)->GetComponent<const Derived>(), derived);
    EXPECT_EQ(&b->transform(), b->GetComponent<Transform>());
    EXPECT_EQ(a->GetComponentInChildren<Derived>(), derived);
    std::vector<Base*> bases;
    a->GetComponentsInChildren<Base>(bases);
    // The Base on A and the Derived on its child: the search includes the object it starts from.
    EXPECT_EQ(bases.size(), 2u);
    std::vector<Other*> others;
    FindObjectsOfType<Other>(others);
    ASSERT_EQ(others.size(), 1u);
    EXPECT_EQ(&others[0]->gameObject(), b);
    EXPECT_EQ(FindObjectOfType<Derived>(), derived);
    b->SetActive(false);
    EXPECT_EQ(FindObjectOfType<Derived>(), nullptr) << "find-by-type sees only active objects";
}

TEST_F(EngineTest, TransformReparentingKeepsWorldPlacement) {
    SceneManager::RegisterScene("S", [](Scene&) {});
    SceneManager::LoadScene("S");
    Scene& s = *SceneManager::ActiveScene();
    Transform& parent = s.CreateGameObject("P").transform();
    parent.SetPosition({1, 2, 3});
    parent.SetRotation(EulerDegrees(0, 90, 0));
    parent.SetLocalScale({2, 2, 2});
    Transform& child = s.CreateGameObject("C").transform();
    child.SetPosition({5, 0, 0});
    // Passing true keeps the world placement, so the local values are worked out anew. Under a
    // parent scaled by 2 the child's local scale becomes 0.5 to stay the same size.
    child.SetParent(&parent, true);
    const Vec3 p = child.position();
    EXPECT_NEAR(p.x, 5.f, 1e-4f);
    EXPECT_NEAR(p.y, 0.f, 1e-4f);
    EXPECT_NEAR(p.z, 0.f, 1e-4f);
    EXPECT_NEAR(child.localScale().x, 0.5f, 1e-5f);
    // Local placement kept instead: the world position moves with the parent.
    Transform& other = s.CreateGameObject("O").transform();
    other.SetLocalPosition({0, 0, 1});
    other.SetParent(&parent, false);
    const Vec3 q = other.position();  // (0,0,1) scaled by 2, turned 90 degrees about Y -> +X
    // The turned and scaled offset (2, 0, 0) is added to the parent's position (1, 2, 3), giving
    // (3, 2, 3).
    EXPECT_NEAR(q.x, 1.f + 2.f, 1e-4f);
    EXPECT_NEAR(q.z, 3.f, 1e-4f);
    EXPECT_NEAR(glm::dot(parent.forward(), Vec3(1, 0, 0)), 1.f, 1e-5f);
    EXPECT_EQ(parent.Find("O"), &other);
}

TEST_F(EngineTest, EulerAnglesRoundTrip) {
    for (const Vec3& e : {Vec3(10, 20, 30), Vec3(0, 270, 0), Vec3(45, 0, 300), Vec3(80, 170, 5)}) {
        const Vec3 back = ToEulerDegrees(EulerDegrees(e));
        const Quat a = EulerDegrees(e), b = EulerDegrees(back);
        // Compares the rotations, not the angles, because different angle triples can describe the
        // same rotation. The absolute value is needed since q and -q are one rotation too. A
        // product of 1 means they agree.
        EXPECT_NEAR(std::abs(glm::dot(a, b)), 1.f, 1e-5f) << e.x << " " << e.y << " " << e.z;
    }
}

TEST(NumbersTest, RoundHalfToEvenAndRandomRanges) {
    EXPECT_EQ(R(1.5f), 2);
    EXPECT_EQ(R(2.5f), 2);
    EXPECT_EQ(R(-0.5f), 0);
    EXPECT_EQ(R(3.4999f), 3);
    // A fixed seed makes the draws repeatable. With 20000 draws over three values, missing one of
    // the ends by chance is out of the question.
    Random::InitState(7);
    bool sawLow = false, sawHigh = false;
    for (int i = 0; i < 20000; ++i) {
        const int v = Random::Range(3, 6);
        ASSERT_GE(v, 3);
        ASSERT_LE(v, 5) << "integer draws exclude the upper bound";
        sawLow = sawLow || v == 3;
        sawHigh = sawHigh || v == 5;
        const float f = Random::Range(-1.f, 1.f);
        ASSERT_GE(f, -1.f);
        ASSERT_LE(f, 1.f);
    }
    EXPECT_TRUE(sawLow && sawHigh);
    // An empty range gives back its lower bound.
    EXPECT_EQ(Random::Range(4, 4), 4);
}

TEST(InputTest, ScriptedTapIsDownForOneFrame) {
    Engine::Reset();
    Input::ScriptTap(100.f, 200.f);
    Engine::Step();
    // A tap scripted before a frame is seen as pressed in that frame and as released in the next,
    // so code that polls once per frame sees each exactly once.
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_EQ(Input::mousePosition().x, 100.f);
    Engine::Step();
    EXPECT_FALSE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    Engine::Reset();
}

TEST(LogTest, CaptureSeesExactTextsAndLevels) {
    LogCapture capture;
    Log::Warning("careful");
    Log::Error("broken");
    EXPECT_TRUE(capture.Contains(LogLevel::Warning, "careful"));
    EXPECT_FALSE(capture.Contains(LogLevel::Error, "careful"));
    EXPECT_EQ(capture.Count(LogLevel::Error), 1);
}

TEST(LogTest, AFileSinkWritesEachLineOnceEvenWhenAddedAgain) {
    // The process id keeps test processes running at the same time from writing to one file. A
    // file left under the same name is removed first, since old lines would spoil the comparison.
    const std::string path = ::testing::TempDir() + "log-once-" + std::to_string(::getpid()) + ".log";
    std::remove(path.c_str());
    {
        // Lives only inside this block. Its end takes the sink out of the log, so the message sent
        // after it must not reach the file.
        FileLogSink file(path);
        ASSERT_TRUE(file.IsOpen());
        Log::AddSink(&file);  // the sink already added itself
        LogCapture capture;
        // The capture registers itself as well, so adding it again must not double its entries:
        // two messages, two entries.
        Log::AddSink(&capture);
        Log::Info("one line");
        Log::Warning("another");
        EXPECT_EQ(capture.Entries().size(), 2u);
    }
    Log::Info("after the sink is gone");
    std::FILE* f = std::fopen(path.c_str(), "r");
    ASSERT_NE(f, nullptr);
    std::vector<std::string> lines;
    char buf[256];
    while (std::fgets(buf, sizeof buf, f) != nullptr) lines.emplace_back(buf);
    std::fclose(f);
    std::remove(path.c_str());
    EXPECT_EQ(lines, (std::vector<std::string>{"[info] one line\n", "[warning] another\n"}));
}

}  // namespace

namespace {

// A system that brings another one to life while the engine walks its systems.
struct CountingSystem : eng::EngineSystem {
    int renders = 0;
    void Render() override { ++renders; }
};
struct SpawningSystem : eng::EngineSystem {
    // The engine is given raw pointers, so each system is allocated on its own. Growing this
    // vector moves the owning pointers, not the systems.
    std::vector<std::unique_ptr<CountingSystem>> made;
    void Render() override {
        // Adds one system per frame for the first 20 frames, each time while the engine is walking
        // its list, so the list is likely to be moved in memory during some of the walks.
        if (made.size() < 20) {
            made.push_back(std::make_unique<CountingSystem>());
            eng::Engine::AddSystem(made.back().get());
        }
    }
};

TEST(EngineSystemsTest, ASystemAddedDuringAFrameJoinsWithoutDisturbingTheWalk) {
    Engine::Reset();
    SpawningSystem spawner;
    Engine::AddSystem(&spawner);
    Engine::RunFrames(25);
    ASSERT_EQ(spawner.made.size(), 20u);
    // The first system joins in frame 1 of 25, so it has 24 or 25 renders, depending on whether it
    // is reached in the frame it joins. The bound leaves that open.
    EXPECT_GE(spawner.made.front()->renders, 20);
    // The engine still holds pointers to these objects, so they are taken out before the locals
    // that own them go out of scope.
    for (auto& s : spawner.made) Engine::RemoveSystem(s.get());
    Engine::RemoveSystem(&spawner);
}

// The frame start as a higher module sees it: the systems' BeginFrame (the ads set the banner's
// strip there), then the hooks (the interface's layout reads the strip), then Start.
std::vector<std::string> g_frameStart;
struct BeginFrameSystem : eng::EngineSystem {
    void BeginFrame() override { g_frameStart.push_back("system"); }
};
void FrameBeginHook() { g_frameStart.push_back("hook"); }
struct StartRecorder : eng::Component {
    void Start() override { g_frameStart.push_back("Start"); }
};

TEST(EngineSystemsTest, AFrameBeginHookRunsAfterTheSystemsAndBeforeStart) {
    Engine::Reset();
    g_frameStart.clear();
    BeginFrameSystem system;
    Engine::AddSystem(&system);
    // Hooks stay registered across a Reset, so registering again when the test is repeated in the
    // same process would log "hook" twice per frame.
    static bool hooked = false;  // once per process, as a module registers its hook
    if (!hooked) Engine::AddFrameBeginHook(&FrameBeginHook);
    hooked = true;
    SceneManager::RegisterScene("HookScene", [](Scene& s) { s.CreateGameObject("R").AddComponent<StartRecorder>(); });
    SceneManager::LoadScene("HookScene");
    Engine::RunFrames(2);
    // Start comes once, in the first frame, after both the system and the hook. The second frame
    // has only these two.
    EXPECT_EQ(g_frameStart, (std::vector<std::string>{"system", "hook", "Start", "system", "hook"}));
    // Hooks outlive Reset, as the systems do.
    Engine::Reset();
    g_frameStart.clear();
    Engine::Step();
    EXPECT_EQ(g_frameStart, (std::vector<std::string>{"system", "hook"}));
    // The system is a local variable, so it must leave the engine's list before the test returns.
    Engine::RemoveSystem(&system);
    g_frameStart.clear();
}

}  // namespace

namespace {

// Per-frame calls reach overrides however they are declared.
class PrivateUpdater : public eng::Component {
public:
    int updates = 0;

private:
    // Private here but public in the base class. The engine calls it through the base, where
    // access is decided, so it has to be found all the same.
    void Update() override { ++updates; }
};
struct LateBase : eng::Component {
    int lates = 0;
    void LateUpdate() override { ++lates; }
};
// Declares nothing itself. Its LateUpdate comes from the class between it and Component, and has
// to be recognised as an override too.
struct LateDerived : LateBase {};
struct StartOnly : eng::Component {
    int starts = 0;
    void Start() override { ++starts; }
};

TEST(FrameCallsTest, OverridesArePrivateInheritedOrAloneAndAllAreCalled) {
    Engine::Reset();
    PrivateUpdater* a = nullptr;
    LateDerived* b = nullptr;
    StartOnly* c = nullptr;
    SceneManager::RegisterScene("S", [&](Scene& s) {
        auto& go = s.CreateGameObject("G");
        a = &go.AddComponent<PrivateUpdater>();
        b = &go.AddComponent<LateDerived>();
        c = &go.AddComponent<StartOnly>();
    });
    SceneManager::LoadScene("S");
    Engine::RunFrames(3);
    EXPECT_EQ(a->updates, 3);
    EXPECT_EQ(b->lates, 3);
    EXPECT_EQ(c->starts, 1);
    // Transforms sit on each object, so leaving them out of the per-frame passes saves a visit for
    // each one.
    EXPECT_EQ(GameObject::FrameCallsOf<Transform>(), 0) << "a transform is never walked";
    Engine::Reset();
}

// The matrix product the placements are made of is glm's to the bit, whatever the numbers: signed
// zeros, ones, tiny and huge values, infinities among ordinary ones (a NaN stays a NaN; which of
// two NaNs comes out is the processor's choice).
TEST(TransformCacheTest, TheMatrixProductIsTheLibrarysToTheBit) {
    // Includes subnormal numbers, which a processor mode could flush to zero, and values so large
    // that their products overflow to infinity.
    const float special[] = {0.f, -0.f, 1.f, -1.f, 0.5f, 3.0e-39f, -1.0e-38f, 3.4e38f, -2.0e38f, 1.0e-7f, INFINITY, NAN};
    uint32_t state = 12345u;
    auto next = [&] {
        state = state * 1664525u + 1013904223u;
        return state;
    };
    // Plain matrices hold ordinary numbers only. In the others about one element in four comes
    // from the special values, picked by higher bits of the draw because the low ones have already
    // decided the choice.
    auto element = [&](bool plain) {
        const uint32_t r = next();
        if (!plain && r % 4 == 0) return special[(r >> 8) % (sizeof special / sizeof special[0])];
        // The numerator lies between -2^30 and 2^30 - 1 and the divisor between 1 and 2^29, which
        // spreads the values over many orders of magnitude.
        return static_cast<float>(static_cast<int32_t>(r >> 1) - (1 << 30)) / static_cast<float>(1 << (r % 30));
    };
    int differing = 0;
    for (int n = 0; n < 20000; ++n) {
        Mat4 a, b;
        const bool plain = n % 2 == 0;
        for (int i = 0; i < 4; ++i) {
            for (int j = 0; j < 4; ++j) {
                a[i][j] = element(plain);
                b[i][j] = element(plain);
            }
        }
        const Mat4 want = a * b;
        const Mat4 got = Multiply(a, b);
        for (int i = 0; i < 4; ++i) {
            for (int j = 0; j < 4; ++j) {
                const bool bothNan = std::isnan(want[i][j]) && std::isnan(got[i][j]);
                // Compares bits, since == would treat 0 and -0 as equal. NaNs are set apart
                // because their bits may differ.
                if (!bothNan && !SameBits(want[i][j], got[i][j])) ++differing;
            }
        }
    }
    EXPECT_EQ(differing, 0);
}

// A placement three deep is the product of its parents' and its own translation, rotation and
// scale, composed as glm composes them, to the bit.
TEST(TransformCacheTest, AWorldPlacementIsTheLibrarysCompositionToTheBit) {
    Scene& s = FreshEmptyScene();
    Transform& root = s.CreateGameObject("Root").transform();
    Transform& mid = s.CreateGameObject("Mid", &root).transform();
    Transform& tip = s.CreateGameObject("Tip", &mid).transform();
    Transform* chain[] = {&root, &mid, &tip};
    uint32_t state = 777u;
    auto uniform = [&](float lo, float hi) {
        state = state * 1664525u + 1013904223u;
        // The upper 24 bits of the state fit a float exactly. Divided by 2^24 they give a fraction
        // from 0 up to, but not including, 1.
        return lo + (hi - lo) * static_cast<float>(state >> 8) / 16777216.f;
    };
    for (int n = 0; n < 500; ++n) {
        Mat4 want(1.f);
        bool first = true;
        for (Transform* t : chain) {
            const Vec3 p(uniform(-50, 50), n % 7 == 0 ? -0.f : uniform(-5, 5), uniform(-50, 50));
            const Quat q = glm::normalize(Quat(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)));
            const Vec3 k(n % 5 == 0 ? 1.f : uniform(0.1f, 3), uniform(0.1f, 3), n % 11 == 0 ? -1.f : uniform(0.1f, 3));
            t->SetLocalPosition(p);
            t->SetLocalRotation(q);
            t->SetLocalScale(k);
            // Read from right to left: a point is scaled, then turned, then moved. Another order
            // would give a different placement as soon as the scale is uneven.
            const Mat4 local = glm::translate(Mat4(1.f), p) * glm::mat4_cast(q) * glm::scale(Mat4(1.f), k);
            // Multiplying by the identity is not harmless at this precision: adding +0 to -0 gives
            // +0, so a root's -0 position would lose its sign and the bits would differ.
            want = first ? local : want * local;  // a root's placement is its own, not a product
            first = false;
        }
        // Read once per case, after all three levels have changed, so the cache must bring the
        // whole chain up to date from the root down.
        const Mat4 got = tip.localToWorldMatrix();
        ASSERT_TRUE(SameBits(got, want)) << "case " << n;
    }
    Engine::Reset();
}

// A world point taken into a transform's space, through a parent, for unit, uneven, mirrored and
// flat scales (a flat axis gives 0); exact where the numbers are.
TEST(TransformCacheTest, InverseTransformPointUndoesEachScaleAndTheParent) {
    Scene& s = FreshEmptyScene();
    Transform& parent = s.CreateGameObject("Parent").transform();
    parent.SetLocalPosition({1, 2, 3});
    Transform& child = s.CreateGameObject("Child", &parent).transform();
    child.SetLocalPosition({0.5f, 0, -1});
    // Traced for the second row: (5, 8, 6) less the parent's position is (4, 6, 3), divided by its
    // scale (2, 1.5, 6), and less the child's position (1.5, 1.5, 7). In the last row the parent's
    // y scale and the child's z scale are 0, and those axes come out as 0 instead of a division by
    // zero.
    struct Case {
        Vec3 parentScale, childScale, expected;
    } cases[] = {
        {{1, 1, 1}, {1, 1, 1}, {3.5f, 6, 4}},
        {{2, 4, 0.5f}, {1, 1, 1}, {1.5f, 1.5f, 7}},
        {{1, 1, 1}, {-1, 2, 0.25f}, {-3.5f, 3, 16}},
        {{1, 0, 1}, {1, 1, 0}, {3.5f, 0, 0}},
    };
    for (const Case& c : cases) {
        parent.SetLocalScale(c.parentScale);
        child.SetLocalScale(c.childScale);
        const Vec3 got = child.InverseTransformPoint({5, 8, 6});
        EXPECT_EQ(got, c.expected) << "scales " << c.parentScale.x << "," << c.parentScale.y << "," << c.parentScale.z << " and "
                                   << c.childScale.x << "," << c.childScale.y << "," << c.childScale.z;
    }
    Engine::Reset();
}

// Writing what a transform holds leaves it and its children unchanged; any other bits, even -0
// for 0, are a change.
TEST(TransformCacheTest, TheSamePlacementAgainIsNoChange) {
    Scene& s = FreshEmptyScene();
    Transform& bone = s.CreateGameObject("Bone").transform();
    Transform& tip = s.CreateGameObject("Tip", &bone).transform();
    bone.SetLocalPosition({0, 1, 2});
    bone.SetLocalRotation(EulerDegrees(10, 20, 30));
    bone.SetLocalScale({1, 2, 1});
    tip.SetLocalPosition({0, 0, 1});
    // Besides giving a value to compare, the read brings the cached placement up to date. A change
    // is counted when an up-to-date transform becomes outdated, so the counters are taken after
    // it.
    const Vec3 before = tip.position();
    const uint32_t boneChanges = bone.changes(), tipChanges = tip.changes();
    bone.SetLocalPosition({0, 1, 2});
    bone.SetLocalRotation(EulerDegrees(10, 20, 30));
    bone.SetLocalScale({1, 2, 1});
    EXPECT_EQ(bone.changes(), boneChanges);
    EXPECT_EQ(tip.changes(), tipChanges);
    EXPECT_EQ(tip.position(), before);
    // Each row alters a single part of the placement and leaves the others as they are. The first
    // differs from the stored position only in the sign of a zero.
    struct Case {
        const char* what;
        void (*set)(Transform&);
    } cases[] = {
        {"position",
         [](Transform& t) {
             t.SetLocalPosition({-0.f, 1, 2});
         }},
        {"rotation", [](Transform& t) { t.SetLocalRotation(EulerDegrees(10, 20, 30.001f)); }},
        {"scale",
         [](Transform& t) {
             t.SetLocalScale({1, 2, 1.5f});
         }},
    };
    for (const Case& c : cases) {
        const uint32_t b = bone.changes(), t = tip.changes();
        c.set(bone);
        // Exactly one step for one change, for the bone as well as for the child below it.
        EXPECT_EQ(bone.changes(), b + 1) << c.what;
        EXPECT_EQ(tip.changes(), t + 1) << c.what << ": the child follows";
        (void)tip.position();  // clean again, so that the next change counts
    }
    Engine::Reset();
}

TEST(TransformCacheTest, AChildFollowsEveryChangeAboveIt) {
    Scene& s = FreshEmptyScene();
    Transform& root = s.CreateGameObject("Root").transform();
    Transform& mid = s.CreateGameObject("Mid", &root).transform();
    Transform& leaf = s.CreateGameObject("Leaf", &mid).transform();
    leaf.SetLocalPosition({0, 0, 1});
    // Reading fills the cache, so the moves that follow fail to show if a change higher up does
    // not reach the leaf.
    EXPECT_NEAR(leaf.position().z, 1.f, 1e-6f);
    root.SetPosition({5, 0, 0});  // read, then the grandparent moves
    EXPECT_NEAR(leaf.position().x, 5.f, 1e-6f);
    mid.SetLocalRotation(EulerDegrees(0, 90, 0));
    // A quarter turn about Y takes the leaf's offset from (0, 0, 1) to (1, 0, 0), so x becomes 5 +
    // 1.
    EXPECT_NEAR(leaf.position().x, 6.f, 1e-5f);
    root.SetLocalScale({2, 2, 2});
    // The root's scale doubles the offset but not the root's own position: 5 + 2 = 7.
    EXPECT_NEAR(leaf.position().x, 7.f, 1e-5f);
    EXPECT_NEAR(leaf.lossyScale().y, 2.f, 1e-6f);
    Transform& other = s.CreateGameObject("Other").transform();
    other.SetPosition({0, 10, 0});
    // The cached placement under the old parent must be dropped even though no value of the leaf
    // itself changes.
    leaf.SetParent(&other, false);  // keeps (0, 0, 1) under the new parent
    EXPECT_NEAR(leaf.position().y, 10.f, 1e-5f);
    EXPECT_NEAR(leaf.position().z, 1.f, 1e-5f);
    Engine::Reset();
}

}  // namespace
