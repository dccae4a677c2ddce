/*
 * Checks how an event treats its subscribers: the order of calls, the lifetime of the object that
 * owns a subscription, and changes made while a raise is running. Each test starts from a reset
 * engine, creates owner objects, subscribes lambdas that log or count their calls, and compares
 * the result after raising.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/object/Event.h"
#include "platform/object/GameObject.h"
#include "platform/scene/SceneManager.h"

using namespace eng;

namespace {

struct EventTest : ::testing::Test {
    void SetUp() override { Engine::Reset(); }
    void TearDown() override { Engine::Reset(); }

    // An object of the active scene to own subscriptions.
    static GameObject& Owner(const std::string& name) {
        // With no active scene the object goes into the persistent one, so a test need not load a
        // scene first.
        Scene* scene = SceneManager::ActiveScene();
        return (scene != nullptr ? *scene : SceneManager::PersistentScene()).CreateGameObject(name);
    }
};

TEST_F(EventTest, HandlersRunInSubscriptionOrderWithTheRaisedValues) {
    Event<int, const std::string&> event;
    std::vector<std::string> calls;
    GameObject& a = Owner("a");
    GameObject& b = Owner("b");
    event.Subscribe(a, [&](int n, const std::string& s) { calls.push_back("a" + std::to_string(n) + s); });
    event.Subscribe(b, [&](int n, const std::string& s) { calls.push_back("b" + std::to_string(n) + s); });
    event.Raise(1, "x");
    event.Raise(2, "y");
    EXPECT_EQ(calls, (std::vector<std::string>{"a1x", "b1x", "a2y", "b2y"}));
    EXPECT_EQ(event.subscriberCount(), 2u);
}

TEST_F(EventTest, ADestroyedOwnerIsNeverCalledAgain) {
    Event<> event;
    int calls = 0;
    GameObject& owner = Owner("listener");
    event.Subscribe(owner, [&] { ++calls; });
    event.Raise();
    Destroy(&owner);
    Engine::Step();  // destruction takes effect at the end of the frame
    event.Raise();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(event.subscriberCount(), 0u);
}

TEST_F(EventTest, ChangesDuringARaiseCountFromTheNextRaise) {
    Event<> event;
    std::vector<std::string> calls;
    GameObject& owner = Owner("owner");
    // Captured by reference: the first handler is subscribed before this id is known and reads it
    // only when raised.
    uint32_t second = 0;
    // The first handler removes the second and adds a third: the second is not called, the
    // third only from the next raise on.
    event.Subscribe(owner, [&] {
        calls.push_back("first");
        event.Unsubscribe(second);
        event.Subscribe(owner, [&] { calls.push_back("third"); });
    });
    second = event.Subscribe(owner, [&] { calls.push_back("second"); });
    event.Raise();
    EXPECT_EQ(calls, (std::vector<std::string>{"first"}));
    calls.clear();
    // The first handler runs again, so it unsubscribes an id that is already gone, which must do
    // no harm, and adds another third that has to wait its turn.
    event.Raise();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "third"}));
    // The first handler plus one third from each of the two raises.
    EXPECT_EQ(event.subscriberCount(), 3u);
}

}  // namespace
