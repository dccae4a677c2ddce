#pragma once
// The rating prompt, asked for once after the second won duel: a row of stars and a close
// button that appears after 3 s. Four stars or more open the store page; every star is logged.
#include <cstdint>
#include <string>

#include "base/Singleton.h"
#include "platform/object/GameObject.h"
#include "platform/object/Ref.h"
#include "platform/sequence/Sequence.h"
#include "platform/ui/Button.h"

namespace game {

class RateMgr final : public Singleton<RateMgr> {
public:
    // Scene references.
    eng::Ref<eng::GameObject> Panel;
    eng::Ref<eng::Transform> StarContainer;  // one button per child, first star first
    eng::Ref<eng::Button> CloseButton;

    static constexpr float kCloseButtonDelay = 3.f;

    void AskForReview();
    void ShowUI();
    void HideUI();
    // `rate`: the star pressed, 1 for the first.
    void HandleButton(int32_t rate);

    const std::string& storeLink() const { return StoreLink; }

private:
    eng::Sequence ShowCloseButton();

    std::string StoreLink;
};

}  // namespace game
