// The settings: a button at the menu's top left and its panel (vibration, sound), hidden until
// asked for. The panel is a canvas of its own, drawn over every layer it is opened from.
#include <string>

#include "content/LevelParts.h"
#include "platform/object/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "ui/SettingsUI.h"

namespace content {

void BuildSettingsPanel(eng::Scene& s, eng::Canvas& menu, game::SettingsUI& settings) {
    // The window above the middle, so that its foot clears the upgrade cards' titles and the
    // player's bar over them (no word of them peeks out from under it; the banner lifts them on
    // a landscape window), and its top the top bar.
    constexpr float kLift = 110.f;
    Transform* m = &menu.transform();
    settings.SettingsButton =
        &ui::CaptionButton(s, "SettingsButton", m, Vec2(50.f, lay::kTopBarY), Vec2(64.f, 64.f), pal::kPanelLight, "", 28);
    Box(s, "Icon", &settings.SettingsButton->transform(), Vec2(50.f, lay::kTopBarY), Vec2(40.f, 40.f), pal::kText, false, "gear");
    GameObject& panel = Element(s, "SettingsPanel", m, Vec2(270.f, 480.f), Vec2(540.f, 960.f));
    // A canvas of its own: the panel draws over the tips and banners that stand over the menu.
    panel.AddComponent<eng::Canvas>(lay::kSettingsOrder);
    panel.AddComponent<eng::Image>().color = Color(0.f, 0.f, 0.f, 0.6f);  // swallows taps around the panel
    // Opaque, so that nothing of the menu shows through the panel's own labels.
    const Color window(pal::kPanel.r, pal::kPanel.g, pal::kPanel.b, 1.f);
    // Tall enough that CLOSE stands on the window's face, above its darker lower lip.
    Box(s, "Window", &panel.transform(), Vec2(270.f, 490.f + kLift), Vec2(420.f, 460.f), window, true, "rounded");
    Label(s, "Title", &panel.transform(), Vec2(270.f, 670.f + kLift), Vec2(360.f, 56.f), "SETTINGS", 40, pal::kText);
    auto toggle = [&](const char* name, const char* caption, float y, const char* sprite) -> eng::Button& {
        GameObject& row = Element(s, name, &panel.transform(), Vec2(330.f, y), Vec2(150.f, 70.f));
        row.AddComponent<eng::Image>(eng::Sprite(sprite)).color = pal::kWhite;
        auto& b = row.AddComponent<eng::Button>();
        Label(s, std::string(name) + "Label", &panel.transform(), Vec2(160.f, y), Vec2(160.f, 60.f), caption, 28, pal::kText,
              eng::TextAnchor::MiddleLeft);
        return b;
    };
    settings.VibrateButton = &toggle("VibrateButton", "VIBRATION", 575.f + kLift, "switch_on");
    settings.SoundButton = &toggle("SoundButton", "SOUND", 470.f + kLift, "switch_on");
    settings.VibrateOnSprite = eng::Sprite("switch_on");
    settings.VibrateOffSprite = eng::Sprite("switch_off");
    settings.SoundOnSprite = eng::Sprite("switch_on");
    settings.SoundOffSprite = eng::Sprite("switch_off");
    settings.CloseButton = &ui::CaptionButton(s, "CloseButton", &panel.transform(), Vec2(270.f, 365.f + kLift), Vec2(220.f, 70.f),
                                              pal::kRed, "CLOSE", 30);
    panel.SetActive(false);
    settings.SettingsPanel = &panel;

    // The button in its corner; the panel a full cover with its window in the middle.
    Anchor(*m, "SettingsButton", AnchorPreset::TopLeft);
    Anchor(*m, "SettingsPanel", AnchorPreset::Stretch);
}

}  // namespace content
