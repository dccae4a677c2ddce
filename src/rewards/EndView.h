#pragma once
// The end screen's scene objects. Its object also carries the screen's canvas.
#include <vector>

#include "platform/object/GameObject.h"
#include "platform/object/Ref.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "rewards/ProgressBubbleUI.h"

namespace game {

class EndView : public eng::Component {
public:
    bool GiveReward = false;
    eng::Ref<eng::Text> ResultsText;
    eng::Ref<eng::CanvasGroup> Container;
    eng::Ref<eng::Text> CurrencyText;
    eng::Ref<eng::Button> NextButton;
    eng::Ref<eng::Image> Glow;
    std::vector<eng::Ref<ProgressBubbleUI>> ProgressBubbles;
    eng::Ref<eng::Image> ProgressFill;

    // The canvas on this object: enabling it shows the whole screen.
    eng::Canvas* ScreenCanvas() const { return gameObject().GetComponent<eng::Canvas>(); }
};

}  // namespace game
