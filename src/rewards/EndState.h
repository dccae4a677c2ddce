#pragma once
// The result and reward screen: settles the outcome in the account, counts up the pay, fills
// the reward track. Its button reloads the scene; nothing else leaves this state.
#include <cstdint>

#include "base/State.h"
#include "platform/object/Ref.h"
#include "progression/DuelOutcome.h"

namespace eng {
class Text;
}

namespace game {

class EndView;

class EndState : public State {
public:
    eng::Sequence EnterState() override;
    eng::Sequence ExitState() override;
    void Update() override;

    eng::Ref<EndView> View;
    // The duel just ended, handed over by the duel's end before it asks for this state.
    DuelOutcome Outcome;
    // What the duel paid: credited and saved with the outcome at entry, so that leaving during
    // the screen loses nothing; the screen only counts it up.
    int32_t Pay = 0;
    // The count-up has begun: the HUD's balance shows the pay from here on.
    bool PayShown = false;

    // The result title zooms in from three times its size, or from less where three times
    // would not fit across the screen's safe area: its first frames keep every letter.
    static constexpr float kTitleZoom = 3.f;
    static float TitleZoomFrom(const eng::Text& title);

    // p: the place of the duel just won in its group of four (1, 2, 3; 0 for the fourth).
    static int32_t GetCurrentProgress();
    // Fill of the track before and after the win's animation, by p.
    static float FillStart(int32_t p);
    static float FillEnd(int32_t p);

private:
    eng::Sequence AnimateEndView();
    void UpdateProgressView();
    void FillProgressView();
    int32_t GetNextRewardLevel();
};

}  // namespace game
