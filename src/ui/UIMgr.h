#pragma once
// The HUD manager: the scene's three canvases, the coin counter and duel number, the floating
// "HEADSHOT!" / "DISARMED!" pop-ups, and whether the pointer is over the interface.
#include "base/Singleton.h"
#include "platform/math/Math.h"
#include "platform/object/GameObject.h"
#include "platform/object/Ref.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"

namespace game {

class EndView;

class UIMgr final : public Singleton<UIMgr> {
public:
    // Scene references.
    eng::Ref<eng::Canvas> GameCanvas;   // with a canvas group
    eng::Ref<eng::Canvas> MenuCanvas;   // with a canvas group
    eng::Ref<game::EndView> EndCanvas;  // on the end screen's canvas object
    eng::Ref<eng::Text> CurrencyAmount;
    eng::Ref<eng::Text> LevelText;

    // Pop-up placement, in the units of the pool's parent for the copies.
    static constexpr eng::Vec3 kHeadshotStart{60.f, 68.f, 0.f};
    static constexpr eng::Vec3 kDisarmedStart{30.f, 3.f, 0.f};
    static constexpr float kRiseToY = 150.f;
    static constexpr float kRiseSeconds = 1.f;
    static constexpr float kFadeDelay = 0.5f;
    static constexpr float kFadeSeconds = 1.f;

    void Awake() override;
    void Start() override;

    // Shows AccountData.Currency.
    void UpateCurrency();
    void ShowHeadshot();
    void ShowDisarmed();
    // True if any interface element, visible or not, is under the pointer.
    static bool IsPointerOverUIObject();

private:
    void UpdateCurrentLevel();
    void ShowPopUp(eng::Vec3 start, const char* text);
};

}  // namespace game
