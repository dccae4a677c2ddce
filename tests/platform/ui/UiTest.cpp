// Screen-overlay interface: rectangles, opacity, rich text, buttons, raycasts and taps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/input/Input.h"
#include "platform/object/GameObject.h"
#include "platform/scene/SceneManager.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIDrawList.h"
#include "platform/ui/UITween.h"

namespace {

using eng::Vec2;
using eng::Vec3;

// Each test starts on a reset engine with a single scene whose builder adds nothing, so what a
// test finds is what it made through the helpers. They build on one another: MakeCanvas gives a
// root, MakeImage hangs a sized image below it, and MakeButton turns such an image into a button
// that counts its presses.
struct UiTest : ::testing::Test {
    void SetUp() override {
        eng::Engine::Reset();
        // The name has to be registered before LoadScene can find it, and the reset just above is
        // why this is repeated for each test.
        eng::SceneManager::RegisterScene("UI", [](eng::Scene&) {});
        eng::SceneManager::LoadScene("UI");
    }
    void TearDown() override { eng::Engine::Reset(); }

    eng::Scene& scene() { return *eng::SceneManager::ActiveScene(); }

    eng::GameObject& MakeCanvas(const std::string& name, int order = 0) {
        auto& go = scene().CreateGameObject(name);
        go.AddComponent<eng::Canvas>(order);
        return go;
    }
    // An image of `size` centred at `pos` (screen pixels) under `parent`.
    eng::Image& MakeImage(const std::string& name, eng::GameObject& parent, Vec2 pos, Vec2 size = {100, 100}) {
        auto& go = scene().CreateGameObject(name, &parent.transform());
        // The parent is already set here, so this places the image in screen space; the local
        // position follows from the parent's own transform.
        go.transform().SetPosition(Vec3(pos, 0.f));
        go.AddComponent<eng::RectTransform>(size);
        return go.AddComponent<eng::Image>();
    }
    eng::Button& MakeButton(const std::string& name, eng::GameObject& parent, Vec2 pos, int* presses) {
        eng::Image& img = MakeImage(name, parent, pos);
        auto& b = img.gameObject().AddComponent<eng::Button>();
        // The listener keeps the pointer, not the number, so the int must outlive every press of
        // this button. The tests pass the address of a local variable and press only while it is
        // in scope.
        b.onClick.AddListener([presses] { ++*presses; });
        return b;
    }
    // Returns the names of the objects hit at a point, in the order RaycastAll gives them.
    // MakeEventSystem must have run first, because the current event system is used right after
    // the check. Starting the results with one blank entry means a RaycastAll that merely appended
    // would leave an entry with no object at the front.
    std::vector<std::string> HitsAt(Vec2 p) {
        auto* es = eng::EventSystem::current();
        EXPECT_NE(es, nullptr);
        eng::PointerEventData data(es);
        data.position = p;
        std::vector<eng::RaycastResult> results{{}};  // RaycastAll must clear it first
        es->RaycastAll(data, results);
        std::vector<std::string> names;
        for (const auto& r : results) names.push_back(r.gameObject->name());
        return names;
    }
    // Queues the tap and then runs three frames, so the down, the up and the press they cause have
    // been handled by the time the caller looks at its counters.
    void Tap(Vec2 p) {
        eng::Input::ScriptTap(p.x, p.y);
        eng::Engine::RunFrames(3);
    }
    void MakeEventSystem() { scene().CreateGameObject("EventSystem").AddComponent<eng::EventSystem>(); }
};

TEST_F(UiTest, RectFollowsPositionScaleAndPivot) {
    auto& canvas = MakeCanvas("C");
    eng::Image& img = MakeImage("I", canvas, {200, 300}, {100, 40});
    // The rectangle starts at position minus pivot times size, and the pivot begins at the centre:
    // 200 - 0.5 * 100 = 150 and 300 - 0.5 * 40 = 280.
    EXPECT_EQ(img.screenRect(), (eng::Rect{150, 280, 100, 40}));

    auto* rt = img.gameObject().GetComponent<eng::RectTransform>();
    rt->pivot = {0, 1};  // top-left at the position
    // Y grows upwards, so a pivot y of 1 is the top edge and the rectangle hangs below the
    // position: 300 - 1 * 40 = 260, while x stays at 200.
    EXPECT_EQ(img.screenRect(), (eng::Rect{200, 260, 100, 40}));

    // A scaled parent scales the rectangle and moves the child with it.
    canvas.transform().SetLocalScale(Vec3(2.f));
    rt->pivot = {0.5f, 0.5f};
    // The image was placed before the canvas was scaled, so its position doubles from (200, 300)
    // to (400, 600) and its size from 100 x 40 to 200 x 80. Half of the new size is then taken off
    // for the centred pivot.
    EXPECT_EQ(img.screenRect(), (eng::Rect{400 - 100, 600 - 40, 200, 80}));
}

TEST_F(UiTest, OpacityMultipliesDownTheHierarchy) {
    auto& canvas = MakeCanvas("C");
    auto& panel = scene().CreateGameObject("Panel", &canvas.transform());
    auto& outer = panel.AddComponent<eng::CanvasGroup>(0.5f);
    eng::Image& img = MakeImage("I", panel, {10, 10});
    auto& inner = img.gameObject().AddComponent<eng::CanvasGroup>(0.5f);
    img.color = eng::Color(1, 0, 0, 0.8f);

    // The group on the image's own object and the one on its parent both count: 0.5 * 0.5 = 0.25,
    // which takes the image's 0.8 down to 0.2.
    EXPECT_FLOAT_EQ(img.EffectiveColor().a, 0.8f * 0.25f);
    outer.SetEnabled(false);  // a switched-off group does not count
    EXPECT_FLOAT_EQ(img.EffectiveColor().a, 0.8f * 0.5f);
    inner.alpha = 0.f;
    EXPECT_FLOAT_EQ(img.EffectiveColor().a, 0.f);
    // Red stays at 1 although the alpha is now 0, so group opacity is not mixed into the colour
    // itself.
    EXPECT_FLOAT_EQ(img.EffectiveColor().r, 1.f);
}

TEST_F(UiTest, RichTextRuns) {
    struct Case {
        const char* text;
        // After its text, a run lists whether a tag set its colour, that colour, whether it is
        // bold, a flag that stays false in these cases, and the size from a size tag. Values left
        // out keep their defaults, so {"plain"} is an untagged run.
        std::vector<eng::TextRun> runs;
    };
    const eng::Color green(0, 1, 0, 1);
    // Closing an inner tag must not end the outer one: in the nested case R is red and bold, while
    // B keeps the bold but loses the colour. Eight hex digits carry alpha last, so 80 gives 128 /
    // 255. A closing tag with nothing open is ordinary text.
    const std::vector<Case> cases = {
        {"plain", {{"plain"}}},
        {"a<b>b</b>c", {{"a"}, {"b", false, eng::Color::White(), true}, {"c"}}},
        {"x <color=#00FF00>+5</color>", {{"x "}, {"+5", true, green}}},
        {"<color=#00FF0080>h</color>", {{"h", true, eng::Color(0, 1, 0, 128.f / 255.f)}}},
        {"<b><color=red>R</color>B</b>", {{"R", true, eng::Color::Red(), true}, {"B", false, eng::Color::White(), true}}},
        {"<size=30>big</size>", {{"big", false, eng::Color::White(), false, false, 30}}},
        // Not understood: stays as written.
        {"a<u>b</u>", {{"a<u>b</u>"}}},
        {"</b>x", {{"</b>x"}}},
        {"<color=#GG0000>x</color>", {{"<color=#GG0000>x</color>"}}},
        {"1 < 2", {{"1 < 2"}}},
        // Left open: runs to the end.
        {"<b>bold", {{"bold", false, eng::Color::White(), true}}},
    };
    for (const auto& c : cases) {
        // The second argument switches tag parsing on. The source text is printed on failure
        // because the cases have no names.
        EXPECT_EQ(eng::Text::Parse(c.text, true, false), c.runs) << c.text;
    }
    // Rich text off: one run, tags included.
    EXPECT_EQ(eng::Text::Parse("<b>x</b>", false, false), (std::vector<eng::TextRun>{{"<b>x</b>"}}));
}

TEST_F(UiTest, TextReparsesWhenChangedAndFadesTaggedRuns) {
    auto& canvas = MakeCanvas("C");
    auto& go = scene().CreateGameObject("T", &canvas.transform());
    auto& text = go.AddComponent<eng::Text>("<color=#FF0000>1</color>");
    EXPECT_EQ(text.PlainText(), "1");
    text.text = "DUEL 2";
    // Nothing asks for a new parse after the assignment, so stale runs would still give "1" here.
    EXPECT_EQ(text.PlainText(), "DUEL 2");
    ASSERT_EQ(text.runs().size(), 1u);

    text.text = "<color=#FF0000>r</color>";
    text.color.a = 0.5f;
    // The tag supplies opaque red and the component supplies the alpha of 0.5. If a tagged run
    // ignored the component's alpha, it would stay solid while the rest of the text faded.
    EXPECT_FLOAT_EQ(text.RunColor(text.runs()[0]).a, 0.5f);
    EXPECT_FLOAT_EQ(text.RunColor(text.runs()[0]).r, 1.f);
}

TEST_F(UiTest, RemoveAllListenersKeepsThePersistentOnes) {
    auto& canvas = MakeCanvas("C");
    int scenePresses = 0, codePresses = 0;
    eng::Button& b = MakeButton("B", canvas, {50, 50}, &codePresses);
    b.onClick.AddPersistentListener([&] { ++scenePresses; });
    b.onClick.AddListener([&] { ++codePresses; });

    EXPECT_TRUE(b.Press());
    EXPECT_EQ(scenePresses, 1);
    // Two code listeners share this counter, the one MakeButton added and the one added above, so
    // a single press raises it by 2.
    EXPECT_EQ(codePresses, 2);

    b.onClick.RemoveAllListeners();
    EXPECT_EQ(b.onClick.GetPersistentEventCount(), 1u);
    EXPECT_TRUE(b.Press());
    EXPECT_EQ(scenePresses, 2);
    EXPECT_EQ(codePresses, 2);

    b.interactable = false;
    EXPECT_FALSE(b.Press());
    b.interactable = true;
    // The button's own flag is true again, so the refusal below comes from the group alone. Either
    // of the two is enough to make Press return false without calling the listeners.
    b.gameObject().AddComponent<eng::CanvasGroup>().interactable = false;
    EXPECT_FALSE(b.Press());
    EXPECT_EQ(scenePresses, 2);
}

TEST_F(UiTest, ListenerThatRewiresDuringPressAffectsOnlyLaterPresses) {
    auto& canvas = MakeCanvas("C");
    int presses = 0;
    eng::Button& b = MakeButton("B", canvas, {50, 50}, &presses);
    // This listener removes itself while the press is still being delivered, so the delivery must
    // not depend on the live list staying unchanged.
    b.onClick.AddListener([&] {
        b.onClick.RemoveAllListeners();
        b.onClick.AddListener([&] { presses += 100; });
    });
    b.Press();
    // The first press runs MakeButton's listener for 1 and then the rewiring, whose new listener
    // has to wait. At the second press that one is alone in the list, giving 1 + 100 = 101.
    EXPECT_EQ(presses, 1);
    b.Press();
    EXPECT_EQ(presses, 101);
}

TEST_F(UiTest, RaycastListsEveryElementUnderThePointTopMostFirst) {
    MakeEventSystem();
    auto& low = MakeCanvas("Low", 0);
    auto& high = MakeCanvas("High", 5);
    eng::Image& back = MakeImage("Back", low, {100, 100}, {200, 200});
    MakeImage("Front", low, {100, 100});  // later sibling draws over the earlier one
    eng::Image& invisible = MakeImage("Invisible", high, {100, 100});
    invisible.color.a = 0.f;  // not drawn visibly, still hit
    MakeImage("Elsewhere", high, {400, 400});
    eng::Image& decor = MakeImage("Decor", low, {100, 100});
    decor.raycastTarget = false;

    // Canvas order decides first, so the image on the order 5 canvas leads; within one canvas the
    // later sibling comes first. Decor is the last sibling on its canvas but is left out because
    // it is no raycast target.
    EXPECT_EQ(HitsAt({100, 100}), (std::vector<std::string>{"Invisible", "Front", "Back"}));
    // Back covers 0 to 200 on both axes and Front only 50 to 150, so this point lies on Back
    // alone.
    EXPECT_EQ(HitsAt({10, 10}), (std::vector<std::string>{"Back"}));
    EXPECT_TRUE(HitsAt({1000, 1000}).empty());

    // Hidden, switched off, or on a switched-off canvas: not hit.
    invisible.gameObject().SetActive(false);
    back.SetEnabled(false);
    high.GetComponent<eng::Canvas>()->SetEnabled(false);
    EXPECT_EQ(HitsAt({100, 100}), (std::vector<std::string>{"Front"}));
    low.GetComponent<eng::Canvas>()->SetEnabled(false);
    EXPECT_TRUE(HitsAt({100, 100}).empty());
}

TEST_F(UiTest, CanvasGroupCanLetHitsThrough) {
    MakeEventSystem();
    auto& canvas = MakeCanvas("C");
    eng::Image& img = MakeImage("I", canvas, {50, 50});
    auto& group = canvas.AddComponent<eng::CanvasGroup>(0.f);
    EXPECT_EQ(HitsAt({50, 50}).size(), 1u);  // transparent panels still block
    // The group sits on the canvas object and the image is its child, so the setting has to reach
    // down the hierarchy.
    group.blocksRaycasts = false;
    EXPECT_TRUE(HitsAt({50, 50}).empty());
    (void)img;
}

TEST_F(UiTest, NestedCanvasSortsOnItsOwn) {
    MakeEventSystem();
    auto& root = MakeCanvas("Root", 10);
    MakeImage("RootImage", root, {50, 50});
    auto& nested = scene().CreateGameObject("Nested", &root.transform());
    nested.AddComponent<eng::Canvas>(0);
    MakeImage("NestedImage", nested, {50, 50});
    // The nested canvas is a child of the root but sorts by its own order, 0 against 10, so its
    // image comes after the root's. By hierarchy alone the later child would have been on top.
    EXPECT_EQ(HitsAt({50, 50}), (std::vector<std::string>{"RootImage", "NestedImage"}));
}

TEST_F(UiTest, TapPressesTheTopMostButtonOnly) {
    MakeEventSystem();
    auto& canvas = MakeCanvas("C");
    int under = 0, over = 0;
    MakeButton("Under", canvas, {100, 100}, &under);
    eng::Button& top = MakeButton("Over", canvas, {100, 100}, &over);
    // One frame passes before any input, so the new objects have been through a full step when the
    // tap arrives.
    eng::Engine::Step();

    Tap({100, 100});
    EXPECT_EQ(over, 1);
    EXPECT_EQ(under, 0);

    // A blocker without a button over both swallows the tap.
    auto& cover = MakeCanvas("Cover", 1);
    MakeImage("Blocker", cover, {100, 100}).color.a = 0.f;
    Tap({100, 100});
    EXPECT_EQ(over, 1);
    EXPECT_EQ(under, 0);
    // With the cover left active, its blocker would go on swallowing the tap below.
    cover.SetActive(false);

    // A tap on the button's child label presses the button.
    auto& label = scene().CreateGameObject("Label", &top.transform());
    label.transform().SetLocalPosition(Vec3(0.f));
    label.AddComponent<eng::RectTransform>(Vec2(20, 20));
    label.AddComponent<eng::Text>("Go");
    // The label is now the top-most hit and has no button of its own, so the press has to be
    // passed up to the parent that has one.
    Tap({100, 100});
    EXPECT_EQ(over, 2);
}

TEST_F(UiTest, AnElementShrunkToNothingTakesNoTapNotEvenOnItsOwnPoint) {
    // Edges count for an element with an area...
    const eng::Rect r{50, 50, 100, 100};
    EXPECT_TRUE(r.Contains({50, 50}));
    // Both far edges belong to the rectangle: 50 + 100 = 150.
    EXPECT_TRUE(r.Contains({150, 150}));
    EXPECT_FALSE(r.Contains({150.5f, 100}));
    // ...but a rectangle of no area holds nothing, not even its corner.
    EXPECT_FALSE((eng::Rect{100, 100, 0, 0}).Contains({100, 100}));
    // Inclusive edges alone would accept this point, since x lies in 100 to 100 and y in 100 to
    // 140. The zero width has to rule it out.
    EXPECT_FALSE((eng::Rect{100, 100, 0, 40}).Contains({100, 120}));

    MakeEventSystem();
    auto& canvas = MakeCanvas("C");
    int presses = 0;
    eng::Button& b = MakeButton("B", canvas, {270, 170}, &presses);
    eng::Engine::Step();
    Tap({270, 170});
    // This first tap proves the button can be pressed at full size; without it, the unchanged
    // count at the end could have another cause.
    ASSERT_EQ(presses, 1);
    b.transform().SetLocalScale(Vec3(0.f));  // what a hide animation leaves
    EXPECT_TRUE(HitsAt({270, 170}).empty());
    Tap({270, 170});
    EXPECT_EQ(presses, 1);
}

TEST_F(UiTest, AClickDownAndUpInOneFrameStillCountsAsAPressOnTheInterface) {
    MakeEventSystem();
    auto& canvas = MakeCanvas("C");
    int presses = 0;
    eng::Button& b = MakeButton("Close", canvas, {100, 100}, &presses);
    b.onClick.AddListener([&] { canvas.SetActive(false); });  // the button takes its panel away
    eng::Engine::Step();
    eng::EventSystem& system = *eng::EventSystem::current();
    // Both events are queued before the next step, so one frame has to handle the down and the up
    // together.
    eng::Input::PushPointerDown(100, 100);
    eng::Input::PushPointerUp(100, 100);
    eng::Engine::Step();
    EXPECT_EQ(presses, 1);
    EXPECT_TRUE(HitsAt({100, 100}).empty()) << "nothing there any more";
    // The listener has already hidden the canvas, so a fresh raycast can no longer tell where the
    // press went. The event system has to remember it from the moment of the press.
    EXPECT_TRUE(system.PressLandedOnInterface()) << "yet this frame's press went to a button";
    eng::Engine::Step();
    EXPECT_FALSE(system.PressLandedOnInterface()) << "for that frame only";

    // A press on empty screen never counts.
    eng::Input::PushPointerDown(400, 400);
    eng::Engine::Step();
    EXPECT_FALSE(system.PressLandedOnInterface());
}

TEST_F(UiTest, PressNeedsDownAndUpOnTheSameButton) {
    MakeEventSystem();
    auto& canvas = MakeCanvas("C");
    int a = 0, b = 0;
    MakeButton("A", canvas, {100, 100}, &a);
    MakeButton("B", canvas, {300, 100}, &b);
    eng::Engine::Step();

    eng::Input::PushPointerDown(100, 100);
    // The step between down and up puts them in separate frames, so the button under the down must
    // be remembered until the release.
    eng::Engine::Step();
    eng::Input::PushPointerUp(300, 100);  // dragged off A onto B
    eng::Engine::RunFrames(2);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0);

    // A button that became non-interactable between down and up is not pressed.
    eng::Input::PushPointerDown(300, 100);
    eng::Engine::Step();
    eng::FindObjectOfType<eng::EventSystem>();
    // B is switched off after the down has reached it, so the button's state has to be looked at
    // again on release.
    for (auto* btn : eng::FindObjectsOfType<eng::Button>()) btn->interactable = false;
    eng::Input::PushPointerUp(300, 100);
    eng::Engine::RunFrames(2);
    EXPECT_EQ(b, 0);
}

TEST_F(UiTest, DrawListCarriesWhatTheRendererNeeds) {
    // The canvas with the higher order is made first, so a list in order of creation would fail
    // the checks below.
    auto& top = MakeCanvas("Top", 2);
    auto& bottom = MakeCanvas("Bottom", 1);
    eng::Image& bar = MakeImage("Bar", bottom, {50, 50}, {100, 10});
    bar.type = eng::Image::Type::Filled;
    bar.fillMethod = eng::Image::FillMethod::Horizontal;
    bar.SetFillAmount(1.5f);
    // A fill amount above the range is clamped: 1.5 becomes 1.
    EXPECT_FLOAT_EQ(bar.fillAmount(), 1.f);
    bar.SetFillAmount(0.25f);
    bar.sprite = eng::Sprite("bar");
    top.AddComponent<eng::CanvasGroup>(0.5f);
    auto& label = scene().CreateGameObject("Label", &top.transform());
    label.AddComponent<eng::RectTransform>(Vec2(80, 20));
    label.AddComponent<eng::Text>("<b>hi</b>").fontSize = 32;
    auto& hidden = MakeImage("Hidden", top, {0, 0});
    hidden.gameObject().SetActive(false);

    std::vector<eng::UIDrawItem> items;
    eng::UI::CollectDrawList(items);
    // Bar and Label are expected; Hidden is inactive and must not take a place in the list. The
    // check stops the test here because the items are indexed next.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].graphic, &bar);  // lower sort order first
    // This is the full rectangle, 50 - 100 / 2 = 0 and 50 - 10 / 2 = 45, even though the bar is
    // filled to a quarter. The fill does not shrink the width.
    EXPECT_EQ(items[0].rect, (eng::Rect{0, 45, 100, 10}));
    EXPECT_EQ(items[1].graphic->gameObject().name(), "Label");
    EXPECT_FLOAT_EQ(items[1].color.a, 0.5f);
    // The kind must be confirmed before the cast below, which does no checking itself.
    ASSERT_EQ(items[1].graphic->kind(), eng::GraphicKind::Text);
    EXPECT_TRUE(static_cast<const eng::Text*>(items[1].graphic)->runs()[0].bold);
}

TEST_F(UiTest, InterfaceTweens) {
    auto& canvas = MakeCanvas("C");
    eng::Image& img = MakeImage("I", canvas, {0, 0});
    auto& go = img.gameObject();
    auto& group = canvas.AddComponent<eng::CanvasGroup>();
    img.SetFillAmount(0.f);
    go.transform().SetLocalPosition(Vec3(5, 10, 7));
    auto& labelGo = scene().CreateGameObject("L", &canvas.transform());
    auto& text = labelGo.AddComponent<eng::Text>("x");
    text.color = eng::Color(0.2f, 0.3f, 0.4f, 1.f);

    eng::TweenFillAmount(img, 1.f, 0.5f);
    eng::TweenScale(go.transform(), 2.f, 0.5f);
    eng::TweenLocalMoveY(go.transform(), 150.f, 0.5f);
    eng::TweenFade(group, 0.f, 0.5f);
    // With its delay this fade runs from 0.5 to 1 second, while the others end at 0.5.
    eng::TweenFade(text, 0.f, 0.5f).SetDelay(0.5f);

    // This is about halfway through the undelayed tweens, so the fill must lie strictly between
    // its ends.
    eng::Engine::RunSeconds(0.26f);
    EXPECT_GT(img.fillAmount(), 0.f);
    EXPECT_LT(img.fillAmount(), 1.f);
    EXPECT_FLOAT_EQ(text.color.a, 1.f);  // still in its delay
    // Moving only Y leaves X alone even if it is changed meanwhile.
    go.transform().SetLocalPosition(Vec3(42, go.transform().localPosition().y, 7));

    // The total is now 1.26 seconds, past the end of the delayed fade.
    eng::Engine::RunSeconds(1.f);
    EXPECT_FLOAT_EQ(img.fillAmount(), 1.f);
    EXPECT_EQ(go.transform().localScale(), Vec3(2.f));
    // X keeps the 42 set in the middle of the tween and Y arrives at 150. A tween that wrote back
    // its starting position would have returned X to 5.
    EXPECT_EQ(go.transform().localPosition(), Vec3(42, 150, 7));
    EXPECT_FLOAT_EQ(group.alpha, 0.f);
    EXPECT_FLOAT_EQ(text.color.a, 0.f);
    EXPECT_FLOAT_EQ(text.color.r, 0.2f);  // a fade changes alpha only
}

}  // namespace
