#pragma once
// The first-play tutorial: tips during the first duel, a request to buy an upgrade in the next
// menu, and its end when the player does. Driven from outside by step numbers.
#include <cstdint>

#include "account/AccountData.h"
#include "base/Singleton.h"
#include "platform/object/GameObject.h"
#include "platform/object/Ref.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"

namespace game {

class TutorialMgr final : public Singleton<TutorialMgr> {
public:
    // True while the tutorial runs; lives for the application's run, not saved.
    static inline bool TutorialActive = false;

    // Scene content.
    eng::Ref<eng::Canvas> TutorialView;
    int32_t Step = 0;
    eng::Ref<eng::Text> TipText;
    eng::Ref<eng::GameObject> UpgradeBlock;
    eng::Ref<eng::GameObject> TapToStartText;

    // Listens for the first upgrade bought, which ends the tutorial.
    void Awake() override;

    void ActivateTutorial();
    // Moves the tutorial on to `step` (1..4); calls that do not move it forward are ignored.
    void ChangeStep(int32_t step);
    // The menu is being left for the duel: the menu's request for an upgrade (step 3) goes
    // with it, so that no tip or frame of it stays over the duel.
    void LeaveMenu();
    // The duel is decided: its tips ("TAP QUICKLY FOR RAPID FIRE") go, and none comes later.
    void DuelOver();
    // The first win's menu after a restart of the game (the page reloaded on the end screen):
    // the tutorial flag did not survive, but an account at level 1 that bought nothing is still
    // asked for its upgrade. Only the request (step 3) comes back: the duels go on as after a
    // restart (the enemy fires), and the purchase ends it as it ends the tutorial.
    static bool AskForUpgradeAgain(int32_t level, const AccountData& account);
    void ShowUpgradeHint();

private:
    eng::Sequence Step1();
    eng::Sequence Step2();
    eng::SequenceHandle step1_{}, step2_{};
    bool hintOnly_ = false;  // the request of step 3 without the rest of the tutorial
    void ShowTip(bool shown, const char* text = nullptr);
};

}  // namespace game
