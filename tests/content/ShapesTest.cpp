// The interface of the real level scene on every screen shape a player brings: no text is drawn
// smaller than 11 pixels (CSS pixels on the page: the shapes below are the page's, at a pixel
// ratio of 1, where its drawing is smallest), and on a screen wider than tall the interface keeps
// a portrait column in the middle while the scene fills the width.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "content/ContentFixture.h"
#include "content/Interface.h"
#include "content/Layout.h"
#include "platform/object/GameObject.h"
#include "platform/scene/SceneManager.h"
#include "platform/screen/Screen.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "support/LevelDriver.h"

using eng::Engine;

namespace {

using namespace level_test;

struct Shape {
    int w, h;
};
const std::vector<Shape> kShapes = {
    {540, 960}, {1080, 2400}, {1536, 2048}, {960, 540},                // desktop windows
    {390, 844}, {360, 640},   {412, 915},   {768, 1024}, {1024, 768},  // phones and tablets
};
std::string Name(const Shape& s) { return std::to_string(s.w) + "x" + std::to_string(s.h); }

eng::Canvas* CanvasOf(eng::GameObject& go) {
    for (eng::Transform* t = &go.transform(); t != nullptr; t = t->parent()) {
        if (eng::Canvas* c = t->gameObject().GetComponent<eng::Canvas>()) return c;
    }
    return nullptr;
}

struct ShapesTest : ContentTest {
    void TearDown() override {
        eng::Screen::SetSize(540, 960);
        ContentTest::TearDown();
    }
};

// Every label of the scene, shown now or not, drawn at its resting scale.
TEST_F(ShapesTest, NoTextIsDrawnSmallerThanElevenPixels) {
    SaveAccount(4, 500, 4);
    LoadLevel();
    std::vector<eng::Text*> texts;
    for (const auto& go : eng::SceneManager::ActiveScene()->objects()) {
        if (eng::Text* t = go->GetComponent<eng::Text>()) texts.push_back(t);
    }
    ASSERT_GT(texts.size(), 30u);
    for (const Shape& s : kShapes) {
        SCOPED_TRACE(Name(s));
        eng::Screen::SetSize(s.w, s.h);
        Engine::RunFrames(2);
        for (eng::Text* t : texts) {
            eng::Canvas* canvas = CanvasOf(t->gameObject());
            if (canvas == nullptr) continue;
            const float k = canvas->transform().lossyScale().y;
            const float own = k > 0.f ? t->transform().lossyScale().y / k : 0.f;
            if (own <= 0.f) continue;  // shrunk away until it pops up
            EXPECT_GE(static_cast<float>(t->fontSize) * own * k, 11.f - 1e-3f)
                << t->gameObject().name() << " \"" << t->text << "\" size " << t->fontSize << " x " << own * k;
        }
    }
}

eng::Rect ScreenRectOf(const std::string& name) {
    for (const auto& go : eng::SceneManager::ActiveScene()->objects()) {
        if (go->name() == name) return go->GetComponent<eng::RectTransform>()->ScreenRect();
    }
    ADD_FAILURE() << "no " << name;
    return {};
}

TEST_F(ShapesTest, WiderThanTallTheInterfaceStandsInAPortraitColumnAndBackdropsFillTheWidth) {
    SaveAccount(2, 500);
    LoadLevel();
    struct Case {
        Shape shape;
        bool column;
    };
    for (const Case& c : {Case{{960, 540}, true}, Case{{1024, 768}, true}, Case{{2400, 1080}, true}, Case{{540, 960}, false},
                          Case{{1536, 2048}, false}, Case{{768, 1024}, false}}) {
        SCOPED_TRACE(Name(c.shape));
        eng::Screen::SetSize(c.shape.w, c.shape.h);
        Engine::RunFrames(2);
        const float w = static_cast<float>(c.shape.w), h = static_cast<float>(c.shape.h);
        const float k = std::min(w / content::ui::kWidth, h / content::ui::kHeight);
        // The column: the reference width at the interface's scale, in the middle.
        const float x0 = c.column ? (w - content::ui::kWidth * k) * 0.5f : 0.f, x1 = w - x0;
        const eng::Rect coins = ScreenRectOf("CurrencyAmount");
        const eng::Rect health = ScreenRectOf("HealthUpgradeButton");
        const eng::Rect damage = ScreenRectOf("DamageUpgradeButton");
        for (const eng::Rect& r : {coins, health, damage}) {
            EXPECT_GE(r.x, x0 - 1.f);
            EXPECT_LE(r.xMax(), x1 + 1.f);
        }
        // The cards keep their places about the middle, the coins their corner of the column.
        EXPECT_NEAR(health.center().x - w * 0.5f, (content::layout::kHealthCardX - content::ui::kWidth * 0.5f) * k, 2.f);
        EXPECT_NEAR(damage.center().x - w * 0.5f, (content::layout::kDamageCardX - content::ui::kWidth * 0.5f) * k, 2.f);
        if (c.column) {
            EXPECT_LT(x1 - coins.xMax(), 80.f * k) << "the coins keep to the column's right edge";
        }
        const eng::Rect bar = ScreenRectOf("TopBar");
        EXPECT_NEAR(bar.x, 0.f, 1.f);
        EXPECT_NEAR(bar.xMax(), w, 1.f) << "the top bar's backdrop spans the screen";
        const eng::Rect cover = ScreenRectOf("Cover");
        EXPECT_TRUE(cover.x <= 0.5f && cover.xMax() >= w - 0.5f && cover.y <= 0.5f && cover.yMax() >= h - 0.5f)
            << "the loading cover covers the whole screen";
    }
}

// The end screen's amount pops to twice its size when the count-up begins: it grows away from
// the coin beside it, on every shape.
TEST_F(ShapesTest, TheCountUpsPopKeepsClearOfTheCoin) {
    SaveAccount(2, 500);
    LoadLevel();
    eng::GameObject* amount = nullptr;
    for (const auto& go : eng::SceneManager::ActiveScene()->objects()) {
        if (go->name() == "CurrencyText") amount = go.get();
    }
    ASSERT_NE(amount, nullptr);
    amount->transform().SetLocalScale(eng::Vec3(2.f));
    for (const Shape& s : kShapes) {
        SCOPED_TRACE(Name(s));
        eng::Screen::SetSize(s.w, s.h);
        Engine::RunFrames(2);
        eng::Rect coin;
        for (eng::Transform* t : amount->transform().parent()->children()) {
            if (t->gameObject().name() == "CoinIcon") coin = t->gameObject().GetComponent<eng::RectTransform>()->ScreenRect();
        }
        ASSERT_GT(coin.width, 0.f);
        const eng::Rect popped = amount->GetComponent<eng::RectTransform>()->ScreenRect();
        EXPECT_GE(popped.x, coin.xMax());
    }
}

}  // namespace
