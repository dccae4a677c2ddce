#pragma once
// The HUD manager: the scene's three canvases, the coin counter and duel number, the floating
// "HEADSHOT!" / "DISARMED!" pop-ups, and whether the pointer is over the interface.
#include <string>
#include <vector>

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
    // Pop-ups that show at once stack upward this far apart (a pop-up's height and a little),
    // and a repeat of the one still showing counts up on it ("HEADSHOT! x3") instead.
    static constexpr float kStackStep = 66.f;
    // Where there is no room for three full steps under what stands over the pop-ups (a
    // landscape window), the steps close up to fit, down to this (letters apart still).
    static constexpr float kStackStepMin = 46.f;
    // The highest the middle of the oldest pop-up may stand (the copies' parent's units); zero
    // for no limit. Set by the scene's layout each frame where a screen shows the pop-ups.
    float StackTop = 0.f;

    void Awake() override;
    void Start() override;
    void LateUpdate() override;

    // Shows AccountData.Currency.
    void UpateCurrency();
    void ShowHeadshot();
    void ShowDisarmed();
    // True if any interface element, visible or not, is under the pointer.
    static bool IsPointerOverUIObject();

    // The pop-ups showing now, newest last.
    std::vector<eng::GameObject*> ShownPopUps() const;

private:
    void UpdateCurrentLevel();
    void ShowPopUp(eng::Vec3 start, const char* text);
    bool CountUp(const char* text);
    void Forget();

    struct PopUp {
        eng::Ref<eng::GameObject> copy;
        std::string text;  // as shown
        std::string base;  // as asked
        int count = 1;
    };
    std::vector<PopUp> popUps_;
};

}  // namespace game
