#pragma once
// The settings panel of the menu: two switches (vibration, sound) that flip the account's
// flags, save at once and show their new state in their pictures.
#include "platform/object/Component.h"
#include "platform/object/GameObject.h"
#include "platform/object/Ref.h"
#include "platform/ui/Button.h"
#include "platform/ui/Sprite.h"

namespace game {

class SettingsUI : public eng::Component {
public:
    // Scene references.
    eng::Ref<eng::Button> SettingsButton;
    eng::Ref<eng::Button> CloseButton;
    eng::Ref<eng::Button> VibrateButton;  // with an image
    eng::Ref<eng::Button> SoundButton;    // with an image
    eng::Sprite VibrateOnSprite;
    eng::Sprite VibrateOffSprite;
    eng::Sprite SoundOnSprite;
    eng::Sprite SoundOffSprite;
    eng::Ref<eng::GameObject> SettingsPanel;

    void Start() override;

    void Show();

private:
    void Hide();
    void RefreshButton();
    void ToggleVibrate();
    void ToggleSound();
};

}  // namespace game
