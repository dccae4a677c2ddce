/*
 * Wires the settings buttons and keeps the switch pictures in step with the account. A toggle
 * flips its flag in the shared AccountData, saves, and has RefreshButton set both pictures from
 * the account, so the component keeps no copy of the flags.
 */
#include "ui/SettingsUI.h"

#include "account/AccountMgr.h"
#include "platform/log/Log.h"
#include "platform/object/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"

namespace game {

namespace {

void SetPicture(const eng::Ref<eng::Button>& button, const eng::Sprite& sprite, const char* name) {
    // A missing button and a button without an image end in the same logged error.
    eng::Image* image = button != nullptr ? button->gameObject().GetComponent<eng::Image>() : nullptr;
    if (image == nullptr) {
        eng::Log::Error(std::string("SettingsUI: ") + name + " has no image");
        return;
    }
    image->sprite = sprite;
}

}  // namespace

void SettingsUI::Start() {
    // Checked together before the first listener is added, so one missing button leaves all four
    // unwired.
    if (SettingsButton == nullptr || CloseButton == nullptr || VibrateButton == nullptr || SoundButton == nullptr) {
        eng::Log::Error("SettingsUI: a button is not set in the scene");
        return;
    }
    SettingsButton->onClick.AddListener([this] { Show(); });
    CloseButton->onClick.AddListener([this] { Hide(); });
    VibrateButton->onClick.AddListener([this] { ToggleVibrate(); });
    SoundButton->onClick.AddListener([this] { ToggleSound(); });
    // Without this the pictures would not reflect the account's flags until the first toggle.
    RefreshButton();
}

void SettingsUI::Show() {
    // The panel is not among the references Start checks, hence the test here and in Hide.
    if (SettingsPanel != nullptr) SettingsPanel->SetActive(true);
}

void SettingsUI::Hide() {
    if (SettingsPanel != nullptr) SettingsPanel->SetActive(false);
}

void SettingsUI::RefreshButton() {
    const AccountData& account = AccountMgr::AccountData;
    SetPicture(VibrateButton, account.Vibrate ? VibrateOnSprite : VibrateOffSprite, "VibrateButton");
    SetPicture(SoundButton, account.Sound ? SoundOnSprite : SoundOffSprite, "SoundButton");
}

void SettingsUI::ToggleVibrate() {
    AccountMgr::AccountData.Vibrate = !AccountMgr::AccountData.Vibrate;
    AccountMgr::Save();
    RefreshButton();
}

void SettingsUI::ToggleSound() {
    AccountMgr::AccountData.Sound = !AccountMgr::AccountData.Sound;
    AccountMgr::Save();
    RefreshButton();
}

}  // namespace game
