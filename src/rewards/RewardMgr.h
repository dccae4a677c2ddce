#pragma once
// The skin offer after every fourth win: claim makes it the player's skin from the next level
// on, close lets it go.
#include <cstdint>

#include "base/Singleton.h"
#include "platform/object/GameObject.h"
#include "platform/object/Ref.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"

namespace game {

class RewardMgr final : public Singleton<RewardMgr> {
public:
    // Scene content.
    eng::Ref<eng::Canvas> RewardView;
    eng::Ref<eng::GameObject> RewardCamera;
    // One child per skin, in skin order, hidden in the scene.
    eng::Ref<eng::Transform> SkinRewardsParent;
    eng::Ref<eng::Button> ClaimButton;
    eng::Ref<eng::Button> CloseButton;
    int32_t SkinToUnlock = 0;

    void ShowRewardView();

private:
    int32_t GetSkinUnlock() const;
    void CloseView();
    void UnlockSkin();
    void ShowEndScreen(bool shown);
};

}  // namespace game
