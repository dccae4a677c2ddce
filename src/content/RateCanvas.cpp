// The rating prompt: five stars (child i the star of rating i + 1, child::Star) and a button
// to be asked later.
#include <string>

#include "content/LevelParts.h"
#include "content/SceneParts.h"
#include "platform/object/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "ui/RateMgr.h"

namespace content {

// Builds the prompt from the outside in and leaves its three handles in rate: StarContainer,
// CloseButton and Panel. They are plain addresses of objects made in this scene, so rate can use
// them only while those objects exist.
void BuildRateCanvas(eng::Scene& s, game::RateMgr& rate) {
    eng::Canvas& canvas = MakeCanvas(s, "RateCanvas", lay::kRateOrder, false, true);
    GameObject& panel = Element(s, "RatePanel", &canvas.transform(), Vec2(270.f, 480.f), Vec2(540.f, 960.f));
    panel.AddComponent<eng::Image>().color = Color(0.f, 0.f, 0.f, 0.65f);
    // The palette's red, green and blue are kept but alpha is forced to 1, so the dimmed scene
    // does not show through the window.
    Box(s, "Window", &panel.transform(), Vec2(270.f, 500.f), Vec2(460.f, 360.f),
        Color(pal::kPanel.r, pal::kPanel.g, pal::kPanel.b, 1.f), true, "rounded");
    Label(s, "Title", &panel.transform(), Vec2(270.f, 620.f), Vec2(420.f, 56.f), "ENJOYING THE DUEL?", 34, pal::kText);
    Label(s, "Subtitle", &panel.transform(), Vec2(270.f, 570.f), Vec2(420.f, 40.f), "TAP A STAR TO RATE US", 26, pal::kGrey);
    GameObject& stars = Element(s, "StarContainer", &panel.transform(), Vec2(270.f, 480.f), Vec2(400.f, 80.f));
    // Centres run 150, 210, 270, 330, 390, so the row is centred on the window's x of 270. StarRow
    // counts by child index, so another child put in before a star would shift the ratings.
    for (int i = 0; i < 5; ++i) {
        GameObject& star = Element(s, "Star" + std::to_string(i + 1), &stars.transform(),
                                   Vec2(150.f + 60.f * static_cast<float>(i), 480.f), Vec2(56.f, 56.f));
        star.AddComponent<eng::Image>(eng::Sprite("star_empty")).color = pal::kText;
        star.AddComponent<eng::Button>();
    }
    // Empty until the pointer picks a star; then gold up to it.
    auto& row = stars.AddComponent<StarRow>();
    // The empty look repeats what each star was created with, so going back to a count of 0
    // restores the starting picture.
    row.Filled = eng::Sprite("star");
    row.Empty = eng::Sprite("star_empty");
    row.FilledColor = pal::kGold;
    row.EmptyColor = pal::kText;
    rate.StarContainer = &stars.transform();
    rate.CloseButton = &ui::CaptionButton(s, "CloseButton", &panel.transform(), Vec2(270.f, 370.f), Vec2(200.f, 64.f),
                                          pal::kPanelLight, "LATER", 28);
    // Only the panel is switched off, after its children are in place; the canvas object stays
    // active, and rate.Panel is the handle for showing the prompt.
    panel.SetActive(false);
    rate.Panel = &panel;

    Anchor(canvas.transform(), "RatePanel", AnchorPreset::Stretch);
}

}  // namespace content
