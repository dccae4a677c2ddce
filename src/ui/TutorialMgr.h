#pragma once
// The first-play tutorial: tips during the first duel, a request to buy an upgrade in the next
// menu, and its end when the player does. Driven from outside by step numbers.
#include <cstdint>

#include "base/Singleton.h"
#include "platform/object/GameObject.h"
#include "platform/object/Ref.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"

namespace game {

class TutorialMgr : public Singleton<TutorialMgr> {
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

private:
    eng::Sequence Step1();
    eng::Sequence Step2();
    void ShowTip(bool shown, const char* text = nullptr);
};

}  // namespace game
