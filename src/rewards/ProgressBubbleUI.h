#pragma once
// One bubble of the end screen's reward track.
#include "platform/object/GameObject.h"
#include "platform/object/Ref.h"
#include "platform/ui/Text.h"

namespace game {

class ProgressBubbleUI : public eng::Component {
public:
    eng::Ref<eng::Text> LevelNumber;  // the duel number, shown while the duel is still to be won
    eng::Ref<eng::GameObject> Check;  // the tick, shown once it is won
};

}  // namespace game
