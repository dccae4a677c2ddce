// The end screen: the result, the coins won, the reward track towards the next skin and the
// button to the next level (a retry after a loss).
#include <string>

#include "content/CoinShower.h"
#include "content/LevelParts.h"
#include "content/SceneParts.h"
#include "platform/object/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "rewards/EndView.h"
#include "rewards/ProgressBubbleUI.h"
#include "services/AdMgr.h"
#include "ui/UIMgr.h"

namespace content {

void BuildEndCanvas(eng::Scene& s, game::UIMgr& uiMgr) {
    eng::Canvas& canvas = MakeCanvas(s, "EndCanvas", lay::kEndOrder, false, false);
    auto& view = canvas.gameObject().AddComponent<game::EndView>();
    uiMgr.EndCanvas = &view;
    Transform* e = &canvas.transform();
    Box(s, "Dim", e, Vec2(270.f, 480.f), Vec2(540.f, 960.f), Color(0.05f, 0.04f, 0.08f, 0.72f), true);
    // The title with its glow, one part: on a wide screen it stands beside the body.
    // Each part holds a pose of its own, which the layout leaves alone: the sideways layout
    // moves and scales the pose, the layout the part.
    auto pose = [&s](GameObject& part, Vec2 at, Vec2 size) -> Transform& {
        GameObject& go = Element(s, "Pose", &part.transform(), at, size);
        go.GetComponent<eng::RectTransform>()->keepInSafeArea = false;
        return go.transform();
    };
    GameObject& head = Element(s, "Head", e, Vec2(270.f, 760.f), Vec2(480.f, 90.f));
    Transform& title = pose(head, Vec2(270.f, 760.f), Vec2(480.f, 90.f));
    auto& glow = Box(s, "Glow", &title, Vec2(270.f, 760.f), Vec2(360.f, 360.f), Color(1.f, 0.8f, 0.3f, 0.35f), false, "glow");
    view.Glow = &glow;
    view.ResultsText = &Label(s, "ResultsText", &title, Vec2(270.f, 760.f), Vec2(480.f, 90.f), "YOU WIN!", 64, pal::kGold);

    GameObject& body = Element(s, "Container", e, Vec2(270.f, 420.f), Vec2(540.f, 600.f));
    view.Container = &body.AddComponent<eng::CanvasGroup>(0.f);
    Transform* b = &pose(body, Vec2(270.f, 420.f), Vec2(540.f, 600.f));
    // The coin left of the amount, the pair about the middle; the amount grows to the right.
    eng::Image& coinIcon = Box(s, "CoinIcon", b, Vec2(205.f, 600.f), Vec2(52.f, 52.f), pal::kWhite, false, "coin");
    view.CurrencyText =
        &Label(s, "CurrencyText", b, Vec2(345.f, 600.f), Vec2(200.f, 64.f), "+0", 52, pal::kGold, eng::TextAnchor::MiddleLeft);
    // The count-up's pop (twice the size, then back) grows from the amount's left edge, never
    // over the coin beside it.
    if (auto* amount = view.CurrencyText->gameObject().GetComponent<eng::RectTransform>()) {
        amount->pivot = Vec2(0.f, 0.5f);
        view.CurrencyText->transform().SetPosition(eng::Vec3(245.f, 600.f, 0.f));
    }
    BuildCoinShower(s, canvas, *view.CurrencyText, coinIcon.transform());

    // The reward track: a bar behind four bubbles, all under one parent. The bar runs from the
    // first bubble's middle to the last one's, so neither end shows past them; the fill after
    // each win then reaches into the gap before the next bubble.
    GameObject& track = Element(s, "ProgressTrack", b, Vec2(270.f, 450.f), Vec2(440.f, 90.f));
    Box(s, "ProgressBack", &track.transform(), Vec2(270.f, 450.f), Vec2(300.f, 16.f), pal::kPanelLight);
    auto& fill = Box(s, "ProgressFill", &track.transform(), Vec2(270.f, 450.f), Vec2(300.f, 16.f), pal::kGold);
    fill.type = eng::Image::Type::Filled;
    fill.fillMethod = eng::Image::FillMethod::Horizontal;
    fill.SetFillAmount(0.f);
    view.ProgressFill = &fill;
    for (int i = 0; i < 4; ++i) {
        const Vec2 at(120.f + 100.f * static_cast<float>(i), 450.f);
        GameObject& bubble = Element(s, "Bubble" + std::to_string(i), &track.transform(), at, Vec2(70.f, 70.f));
        bubble.AddComponent<eng::Image>(eng::Sprite("circle")).color = i == 3 ? pal::kGold : pal::kPanelLight;
        auto& ui = bubble.AddComponent<game::ProgressBubbleUI>();
        ui.LevelNumber =
            &Label(s, "LevelNumber", &bubble.transform(), at, Vec2(70.f, 70.f), std::to_string(i + 1), 30, pal::kText);
        GameObject& check = Box(s, "Check", &bubble.transform(), at, Vec2(56.f, 56.f), pal::kGreen, false, "check").gameObject();
        check.SetActive(false);
        ui.Check = &check;
        view.ProgressBubbles.emplace_back(&ui);
    }
    // Part of the track: hidden with it after a loss.
    Label(s, "RewardHint", &track.transform(), Vec2(270.f, 380.f), Vec2(460.f, 36.f), "WIN 4 DUELS FOR A NEW SKIN", 22,
          Color(0.78f, 0.76f, 0.82f, 1.f));

    auto& next = ui::CaptionButton(s, "NextButton", b, Vec2(270.f, 240.f), Vec2(280.f, 96.f), pal::kGreen, "NEXT", 44);
    // A finished level is where an interstitial may be shown (the ad manager paces them).
    next.onClick.AddPersistentListener([] {
        if (game::AdMgr* ads = game::AdMgr::Instance()) ads->ShowInterstitial();
    });
    view.NextButton = &next;

    // The title at the top, the body in the middle, over a dimmed window.
    Anchor(*e, "Dim", AnchorPreset::Stretch);
    Anchor(*e, "Head", AnchorPreset::Top);

    // Sideways, the title on the left and the body on the right, both larger than the column's
    // scale would show them. The body covers the coins (and their count's pop) down to NEXT.
    auto& sideways = canvas.gameObject().AddComponent<SideBySide>();
    sideways.Left = &title;
    sideways.LeftExtent = eng::Rect{-240.f, -45.f, 480.f, 90.f};
    sideways.Right = b;
    sideways.RightExtent = eng::Rect{-235.f, -228.f, 470.f, 472.f};
    if (Transform* counter = e->Find("BalanceCounter/Pose")) sideways.Grown.emplace_back(counter);
}

}  // namespace content
