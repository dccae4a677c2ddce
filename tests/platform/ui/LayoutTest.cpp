// Fitting the interface to the screen: the canvas scaler's factor, anchors and stretch, the
// safe area, and offsets that code gives an element surviving a new screen size.
#include <gtest/gtest.h>

#include <string>

#include "platform/engine/Engine.h"
#include "platform/object/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneManager.h"
#include "platform/screen/Screen.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

namespace {

using eng::AnchorPreset;
using eng::CanvasScaler;
using eng::Rect;
using eng::Vec2;
using eng::Vec3;
using Mode = CanvasScaler::ScreenMatchMode;

// Elements are placed in these units. On a 540x960 screen the factor is 1, so units and pixels are
// the same there.
constexpr Vec2 kReference{540.f, 960.f};

TEST(CanvasScalerTest, FactorFollowsTheMatchBetweenWidthAndHeight) {
    struct Case {
        float w, h;
        Mode mode;
        float match, factor;
    };
    // The two ratios are width / 540 and height / 960. Matching blends their logarithms: 1080x480
    // gives 2 and 0.5, which cancel to 1 where a plain average would give 1.25. At 1536x2048 they
    // are 2.84444 and 2.13333, and a match of 0.25 gives 2.84444^0.75 * 2.13333^0.25 = 2.64705.
    // Expand takes the smaller ratio, so the whole reference fits on the screen; Shrink takes the
    // larger.
    const Case cases[] = {
        {540, 960, Mode::MatchWidthOrHeight, 0.5f, 1.f},         // the reference itself
        {1080, 2400, Mode::MatchWidthOrHeight, 0.f, 2.f},        // by the width
        {1080, 2400, Mode::MatchWidthOrHeight, 1.f, 2.5f},       // by the height
        {1080, 2400, Mode::MatchWidthOrHeight, 0.5f, 2.23607f},  // e^(ln 2 + ln 2.5) / 2 = sqrt(5)
        {1080, 480, Mode::MatchWidthOrHeight, 0.5f, 1.f},        // twice as wide, half as high
        {1536, 2048, Mode::MatchWidthOrHeight, 0.25f, 2.64705f},
        {1080, 2400, Mode::Expand, 0.f, 2.f},       // narrower than the reference: the width
        {1536, 2048, Mode::Expand, 0.f, 2.13333f},  // wider: the height
        {960, 540, Mode::Expand, 0.f, 0.5625f},
        {1080, 2400, Mode::Shrink, 0.f, 2.5f},
        {960, 540, Mode::Shrink, 0.f, 1.77778f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " mode " << static_cast<int>(c.mode) << " match " << c.match);
        // The expected factors are written to about five decimals, so the comparison allows 1e-4.
        EXPECT_NEAR(CanvasScaler::ScaleFactor(c.w, c.h, kReference, c.mode, c.match), c.factor, 1e-4f);
    }
    EXPECT_EQ(CanvasScaler::ScaleFactor(0, 960, kReference, Mode::Expand, 0.f), 1.f) << "no screen: no scaling";
}

// Builds a scene holding just a canvas of the reference size and an event system, on a screen of
// that same size. A test places its elements first, then calls Scale, and reads rectangles only
// after a Step or Resize has run the layout.
struct LayoutTest : ::testing::Test {
    eng::GameObject* canvas = nullptr;

    void SetUp() override {
        eng::Engine::Reset();
        eng::Screen::SetSize(540, 960);
        // The builder adds nothing, so the scene holds only what the fixture and the test create.
        eng::SceneManager::RegisterScene("UI", [](eng::Scene&) {});
        eng::SceneManager::LoadScene("UI");
        canvas = &scene().CreateGameObject("Canvas");
        canvas->AddComponent<eng::RectTransform>(kReference, Vec2(0.f));
        canvas->AddComponent<eng::Canvas>();
        scene().CreateGameObject("EventSystem").AddComponent<eng::EventSystem>();
    }
    void TearDown() override {
        eng::Engine::Reset();
        eng::Screen::SetSize(540, 960);
    }
    eng::Scene& scene() { return *eng::SceneManager::ActiveScene(); }

    // An element placed at `at` on the reference screen, held by `preset`.
    eng::RectTransform& Element(const std::string& name, Vec2 at, Vec2 size, AnchorPreset preset,
                                eng::GameObject* parent = nullptr) {
        auto& go = scene().CreateGameObject(name, &(parent != nullptr ? parent : canvas)->transform());
        // A position on the screen, not relative to the parent: InCover is placed at x = 500 under
        // a cover centred at 270, and its centre is still expected at 500 on the reference screen.
        go.transform().SetPosition(Vec3(at, 0.f));
        auto& rt = go.AddComponent<eng::RectTransform>(size);
        go.AddComponent<eng::Image>();
        // Comes last, when parent, position and size are known: the anchors must hold the element
        // where it already stands, so its distance to the edge is taken from that placement.
        rt.SetAnchors(preset);
        return rt;
    }
    // The tests call this once their elements are in place, so those are anchored at factor 1.
    // Expand makes the factor the smaller of the two ratios.
    CanvasScaler& Scale() { return canvas->AddComponent<CanvasScaler>(kReference, Mode::Expand); }
    void Resize(int w, int h) {
        eng::Screen::SetSize(w, h);
        // Runs a frame, so the rectangles read afterwards belong to the new size.
        eng::Engine::Step();
    }
};

// The tolerance of a hundredth of a pixel absorbs float rounding from factors such as 2048 / 960.
void ExpectRect(const Rect& r, float x, float y, float w, float h) {
    EXPECT_NEAR(r.x, x, 0.01f);
    EXPECT_NEAR(r.y, y, 0.01f);
    EXPECT_NEAR(r.width, w, 0.01f);
    EXPECT_NEAR(r.height, h, 0.01f);
}

TEST_F(LayoutTest, ReferenceScreenKeepsTheLayoutAsPlaced) {
    eng::RectTransform& corner = Element("Corner", {50, 915}, {64, 64}, AnchorPreset::TopLeft);
    eng::RectTransform& middle = Element("Middle", {270, 480}, {200, 100}, AnchorPreset::Center);
    eng::RectTransform& cover = Element("Cover", {270, 480}, {540, 960}, AnchorPreset::Stretch);
    Scale();
    eng::Engine::Step();
    // An element is centred on its position and y grows upwards: 50 - 32 = 18 and 915 - 32 = 883
    // are the left and lower edges.
    ExpectRect(corner.ScreenRect(), 18, 883, 64, 64);
    ExpectRect(middle.ScreenRect(), 170, 430, 200, 100);
    ExpectRect(cover.ScreenRect(), 0, 0, 540, 960);
    // For stretched anchors sizeDelta is the difference from the parent's span, here 540 - 540 and
    // 960 - 960.
    EXPECT_EQ(cover.sizeDelta, Vec2(0.f)) << "a full cover is the span of its parent";
}

TEST_F(LayoutTest, ElementsKeepTheirDistanceToTheirEdgeOrCentreAndCoversStretch) {
    eng::RectTransform& topLeft = Element("TopLeft", {50, 915}, {64, 64}, AnchorPreset::TopLeft);
    eng::RectTransform& topRight = Element("TopRight", {478, 915}, {90, 44}, AnchorPreset::TopRight);
    eng::RectTransform& bottom = Element("Bottom", {270, 170}, {240, 90}, AnchorPreset::Bottom);
    eng::RectTransform& middle = Element("Middle", {270, 480}, {200, 100}, AnchorPreset::Center);
    eng::RectTransform& bar = Element("Bar", {270, 915}, {540, 90}, AnchorPreset::StretchTop);
    eng::RectTransform& cover = Element("Cover", {270, 480}, {540, 960}, AnchorPreset::Stretch);
    // A child of the cover, held to its right edge.
    eng::RectTransform& inCover = Element("InCover", {500, 480}, {40, 40}, AnchorPreset::Right, &cover.gameObject());
    Scale();
    struct Case {
        int w, h;
        float k;  // the scaler's factor
    };
    // For 1080x2400 the ratios are 2 and 2.5, so the width decides; for 1536x2048 and 960x540 the
    // height gives the smaller one.
    for (const Case c : {Case{1080, 2400, 2.f}, Case{1536, 2048, 2048.f / 960.f}, Case{960, 540, 0.5625f}, Case{540, 960, 1.f}}) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        Resize(c.w, c.h);
        const float W = static_cast<float>(c.w), H = static_cast<float>(c.h), k = c.k;
        // Distances are measured on the reference screen and scaled by k, then counted from the
        // held edge. The left edge is at 18 and the lower edge at 883, which is 77 below the top.
        // At 1080x2400 that makes x = 36 and y = 2400 - 154 = 2246.
        ExpectRect(topLeft.ScreenRect(), 18 * k, H - 77 * k, 64 * k, 64 * k);
        // The left edge at 478 - 45 = 433 is 107 from the right side, and the lower edge at 915 -
        // 22 = 893 is 67 from the top.
        ExpectRect(topRight.ScreenRect(), W - 107 * k, H - 67 * k, 90 * k, 44 * k);
        ExpectRect(bottom.ScreenRect(), W / 2 - 120 * k, 125 * k, 240 * k, 90 * k);
        ExpectRect(middle.ScreenRect(), W / 2 - 100 * k, H / 2 - 50 * k, 200 * k, 100 * k);
        // Only the height follows the factor; the width is the screen's own, even where W is more
        // than 540 * k.
        ExpectRect(bar.ScreenRect(), 0, H - 90 * k, W, 90 * k);
        ExpectRect(cover.ScreenRect(), 0, 0, W, H);
        // The cover fills the screen, so its right edge is W. The child's left edge at 480 is 60
        // from it on the reference screen.
        ExpectRect(inCover.ScreenRect(), W - 60 * k, H / 2 - 20 * k, 40 * k, 40 * k);
    }
}

TEST_F(LayoutTest, OffsetsGivenByCodeStayThroughAResizeAndTapsFindTheElement) {
    eng::RectTransform& bottom = Element("Bottom", {270, 170}, {240, 90}, AnchorPreset::Bottom);
    auto& button = bottom.gameObject().AddComponent<eng::Button>();
    Scale();
    // Lays the elements out once, so the 35 below is added to a position the anchors have already
    // set.
    eng::Engine::Step();
    // Moved by code (a tween, a pop-up) 35 units up from where the anchors put it.
    bottom.transform().SetLocalPosition(bottom.transform().localPosition() + Vec3(0, 35, 0));
    Resize(1080, 2400);
    // Width and offset both double: half of 240 becomes 240 pixels, and the lower edge goes from
    // 160 to 320, so the 35 units count as 70 pixels.
    ExpectRect(bottom.ScreenRect(), 540 - 240, (170 + 35 - 45) * 2.f, 480, 180);
    EXPECT_EQ(eng::EventSystem::current()->ButtonAt(bottom.ScreenRect().center()), &button);
    // This was the button's centre on the small screen. Its rectangle now covers x 300 to 780 and
    // y 320 to 500, so the point lies outside.
    EXPECT_EQ(eng::EventSystem::current()->ButtonAt({270, 205}), nullptr) << "the old place takes no tap";
    Resize(540, 960);
    // Back at 205 - 45 = 160: the offset is neither lost nor added a second time by two resizes.
    ExpectRect(bottom.ScreenRect(), 150, 160, 240, 90);
}

TEST_F(LayoutTest, SafeAreaHoldsAnchoredElementsClearOfTheBannerAndACutout) {
    eng::RectTransform& counter = Element("Counter", {270, 56}, {300, 60}, AnchorPreset::Bottom);  // 26..86
    eng::RectTransform& reload = Element("Reload", {270, 170}, {240, 90}, AnchorPreset::Bottom);   // clear of it
    eng::RectTransform& corner = Element("Corner", {100, 130}, {150, 26}, AnchorPreset::BottomLeft);
    eng::RectTransform& top = Element("Top", {270, 915}, {240, 60}, AnchorPreset::Top);  // 885..945
    eng::RectTransform& topBar = Element("TopBar", {270, 915}, {540, 90}, AnchorPreset::StretchTop);
    eng::RectTransform& middle = Element("Middle", {270, 480}, {200, 100}, AnchorPreset::Center);
    eng::RectTransform& free = Element("Free", {270, 40}, {64, 64}, AnchorPreset::Bottom);
    // Its lower edge is at 40 - 32 = 8, so it would need a bigger push than any other element here
    // if it took part.
    free.keepInSafeArea = false;
    eng::RectTransform& cover = Element("Cover", {270, 480}, {540, 960}, AnchorPreset::Stretch);
    Scale();
    eng::Engine::Step();
    ASSERT_NEAR(counter.ScreenRect().y, 26, 0.01f);

    // A banner's strip of 60 at the bottom: the bottom row moves up as one, by what the lowest needs.
    eng::Screen::reserved.bottom = 60;
    eng::Engine::Step();
    // The counter's lower edge at 26 needs 34 to clear the strip, and that sets the move for the
    // row. Had Free been counted, its need of 52 would have put the counter at 78.
    EXPECT_NEAR(counter.ScreenRect().y, 60, 0.01f);
    EXPECT_NEAR(reload.ScreenRect().y, 125 + 34, 0.01f) << "the row keeps its spacing";
    EXPECT_NEAR(corner.ScreenRect().y, 117 + 34, 0.01f) << "held to the bottom edge too: it goes with the row";
    // Held to the centre, so a strip at the bottom does not move it.
    EXPECT_NEAR(middle.ScreenRect().y, 430, 0.01f);
    EXPECT_NEAR(free.ScreenRect().y, 8, 0.01f) << "left where it is when asked";
    ExpectRect(cover.ScreenRect(), 0, 0, 540, 960);  // covers stay full-screen

    // A cutout of 50 at the top, on a tall screen: the top row moves down by what the bar needs.
    eng::Screen::cutout.top = 50;
    Resize(1080, 2400);
    // The bar touches the top edge, so it needs the full 50. The cutout is in screen pixels and is
    // not multiplied by the factor of 2.
    EXPECT_NEAR(topBar.ScreenRect().yMax(), 2350, 0.01f);
    // Its top edge at 945 is 15 units, or 30 pixels, below the screen's edge. Alone it would need
    // only 20 more, but it takes the bar's 50 and ends at 2320.
    EXPECT_NEAR(top.ScreenRect().yMax(), 2400 - 15 * 2 - 50, 0.01f) << "moved with the bar";
    // The push is worked out afresh for this screen: the counter now starts at 26 * 2 = 52 and
    // needs just 8 to reach 60.
    EXPECT_NEAR(counter.ScreenRect().y, 60, 0.01f);
    ExpectRect(cover.ScreenRect(), 0, 0, 1080, 2400);

    // All gone: back where they were placed.
    eng::Screen::cutout = {};
    eng::Screen::reserved = {};
    Resize(540, 960);
    // The earlier pushes leave nothing behind; had one been stored in the element's offset, the
    // counter would not return to 26.
    EXPECT_NEAR(counter.ScreenRect().y, 26, 0.01f);
    EXPECT_NEAR(reload.ScreenRect().y, 125, 0.01f);
    EXPECT_NEAR(top.ScreenRect().y, 885, 0.01f);
}

TEST_F(LayoutTest, RowsOfCanvasesOverOneAnotherMoveTogether) {
    // A bar on one canvas sits just above a counter on another; the banner pushes the counter.
    eng::RectTransform& counter = Element("Counter", {270, 56}, {300, 60}, AnchorPreset::Bottom);  // 26..86
    Scale();
    auto& other = scene().CreateGameObject("Other");
    other.AddComponent<eng::RectTransform>(kReference, Vec2(0.f));
    other.AddComponent<eng::Canvas>(1);
    auto& barGo = scene().CreateGameObject("Bar", &other.transform());
    barGo.transform().SetPosition(Vec3(100, 130, 0));
    auto& bar = barGo.AddComponent<eng::RectTransform>(Vec2(150, 26));  // 117..143, clear of any banner
    bar.SetAnchors(AnchorPreset::Bottom);
    // The second canvas has its own scaler with the same reference and mode, so both canvases
    // share one factor and their pushes can be compared.
    other.AddComponent<CanvasScaler>(kReference, Mode::Expand);
    eng::Screen::reserved.bottom = 60;
    eng::Engine::Step();
    EXPECT_NEAR(counter.ScreenRect().y, 60, 0.01f);
    // At 117 the bar is clear of the strip by itself; the 34 comes from the counter on the first
    // canvas, which needs it to go from 26 to 60.
    EXPECT_NEAR(bar.ScreenRect().y, 117 + 34, 0.01f) << "moved with the other canvas's row";
    // The two share x from 120 to 175. The raised counter reaches up to 120, so a bar left at 117
    // would be overlapped; moving both keeps the gap of 31.
    EXPECT_FALSE(bar.ScreenRect().Overlaps(counter.ScreenRect()));
}

}  // namespace
