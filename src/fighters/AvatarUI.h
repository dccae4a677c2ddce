#pragma once
// The health display of one fighter: the number, the bar, and a red bar behind it that follows
// late and so shows the health just lost.
#include "platform/object/Component.h"
#include "platform/object/Ref.h"

namespace eng {
class Text;
class Image;
}  // namespace eng

namespace game {

class AvatarUI : public eng::Component {
public:
    // Set by the scene.
    eng::Ref<eng::Text> HealthText;
    eng::Ref<eng::Image> HealthFill;
    eng::Ref<eng::Image> RedHealthFill;
};

}  // namespace game
