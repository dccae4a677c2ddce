/*
 * Plays the game without a person, one frame per tick, and reports what happens as lines of text
 * and running tallies. A tick either tends a full-screen ad or reads the phase from the state
 * machine, lets that phase's routine act, steps the engine and then looks at what the step
 * changed. Waiting is counted in frames, not in clock time. A state machine with a new id means a
 * rebuilt scene, and the per-scene notes start afresh before anything else is decided.
 */
#include "content/Bot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "account/AccountMgr.h"
#include "base/SceneNames.h"
#include "duel/Crosshair.h"
#include "duel/GameState.h"
#include "flow/StateMachine.h"
#include "platform/camera/Camera.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/object/GameObject.h"
#include "platform/object/Transform.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/random/Draw.h"
#include "platform/scene/SceneManager.h"
#include "platform/screen/Screen.h"
#include "platform/sdk/Ads.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UIDrawList.h"
#include "progression/BonusLevelMgr.h"
#include "progression/UpgradeButton.h"
#include "progression/UpgradeMgr.h"
#include "rewards/EndView.h"
#include "rewards/RewardMgr.h"
#include "ui/RateMgr.h"
#include "ui/TutorialMgr.h"
#include "ui/UIMgr.h"
#include "world/GameMgr.h"

#include "content/BotKit.h"

namespace content {

using namespace botkit;

// The seed is read from the member, since the parameter has been moved from by then. This needs
// options_ declared before rng_ in the class, because members are initialised in the order of
// declaration.
Bot::Bot(Options options) : options_(std::move(options)), rng_(options_.seed) {}

bool Bot::Chance(float p) {
    // Returns before drawing, so a choice that is switched off uses up no random number and does
    // not shift the later ones.
    if (p <= 0.f) return false;
    return eng::draw::Unit(rng_) < p;
}

void Bot::Emit(const std::string& line) {
    lines_.push_back(line);
    if (options_.output) {
        options_.output(line);
    } else {
        std::printf("%s\n", line.c_str());
        // Flushed line by line, so that a reader on a pipe sees each at once and a crash does not
        // swallow the last ones.
        std::fflush(stdout);
    }
}

// False means that the frames ran out first; another call carries on from there. True means only
// that the bot has finished, which includes giving up as stuck. Ticks spent under an ad count
// towards maxFrames.
bool Bot::Run(uint64_t maxFrames) {
    for (uint64_t i = 0; i < maxFrames && !done_; ++i) Tick();
    return done_;
}

void Bot::Tick() {
    if (done_) return;
    ++ticks_;
    eng::sdk::AdMediationService& ads = eng::sdk::Ads::Service();
    // Leaves before the engine step and the frame counters, so time under an ad does not count
    // towards the stuck limit.
    if (ads.OverlayActive()) {
        HandleOverlay();
        return;
    }
    overlayFrames_ = 0;

    game::StateMachine* sm = Kept(stateMachine_);
    if (sm != nullptr && (!haveMachine_ || sm->Id() != machine_)) {
        machine_ = sm->Id();
        haveMachine_ = true;
        NewScene();
    }
    // Stays None during a transition, so no phase routine runs then, though the engine still
    // steps.
    Phase phase = Phase::None;
    if (sm != nullptr && !sm->InTransition && sm->CurrentState != nullptr) {
        if (sm->CurrentState == sm->MenuState.get()) phase = Phase::Menu;
        if (sm->CurrentState == sm->GameState.get()) phase = Phase::Duel;
        if (sm->CurrentState == sm->EndState.get()) phase = Phase::End;
    }
    if (phase != phase_) {
        phase_ = phase;
        phaseFrames_ = 0;
    }
    switch (phase_) {
        case Phase::Menu: Menu(); break;
        case Phase::Duel: Duel(); break;
        case Phase::End: End(); break;
        case Phase::None: break;
    }
    if (done_) return;

    // The step comes after the phase's action and before AfterStep, which compares the game with
    // the counts kept from the frame before.
    eng::Engine::Step(options_.frameTime);
    ++sceneFrames_;
    ++phaseFrames_;
    AfterStep();

    if (!done_ && sceneFrames_ > options_.stuckFrames) {
        Emit("level " + std::to_string(level_) + " stuck");
        stuck_ = true;
        done_ = true;
    }
}

void Bot::HandleOverlay() {
    eng::sdk::AdMediationService& ads = eng::sdk::Ads::Service();
    // The game stands still under a full-screen ad: only the ad's clock runs.
    ads.Pump(options_.frameTime);
    const eng::sdk::AdOverlayView* view = ads.Overlay();
    if (view == nullptr) return;
    ++overlayFrames_;
    if (!view->closeVisible) return;
    // The delay runs from the ad's first frame, not from the moment the close button appears; both
    // conditions must hold.
    if (overlayFrames_ < kAdCloseDelay) return;
    const eng::sdk::ScreenRect r = view->closeButton;
    const bool rewarded = view->format == eng::sdk::AdFormat::Rewarded;
    if (ads.HandlePointerDown(eng::Vec2(r.x + r.width * 0.5f, r.y + r.height * 0.5f))) {
        ++tally_.adsClosed;
        Emit("level " + std::to_string(level_) + (rewarded ? " rewarded ad closed" : " interstitial closed"));
        overlayFrames_ = 0;
    }
}

void Bot::NewScene() {
    sceneFrames_ = 0;
    phase_ = Phase::None;
    phaseFrames_ = 0;
    lastTapFrame_ = 0;
    started_ = false;
    purchased_ = false;
    wantsToBuy_ = false;
    purchasesThisVisit_ = 0;
    pendingPurchase_ = {};
    nextPurchaseFrame_ = kMenuLookFrames;
    lastPurchaseFrame_ = 0;
    pendingTap_ = 0;
    prevShots_ = 0;
    levelShots_ = 0;
    reloadSeen_ = 0;
    reloadPressed_ = false;
    earningsSeen_ = false;
    outcomeSeen_ = false;
    offerSeen_ = 0;
    offerHandled_ = false;
    ratingSeen_ = 0;
    ratingHandled_ = false;
    nextSeen_ = 0;
    nextPressed_ = false;
    // The saved level counts from 0, so a new account reports "level 1". It is taken once per
    // scene, so lines about this scene keep their number if the account moves on.
    level_ = game::AccountMgr::AccountData.Level + 1;
}

// Looks for a spot where a tap hits no interface element, trying up to 35 points row by row from
// the middle. On a 1000 by 2000 screen the first is (500, 1000), the next (300, 1000). On false,
// out is left untouched.
bool Bot::EmptyPoint(eng::Vec2& out) const {
    const float w = static_cast<float>(eng::Screen::width);
    const float h = static_cast<float>(eng::Screen::height);
    eng::EventSystem* system = eng::EventSystem::current();
    if (system == nullptr) {
        out = eng::Vec2(w * 0.5f, h * 0.5f);
        return true;
    }
    static constexpr float kXs[] = {0.5f, 0.3f, 0.7f, 0.15f, 0.85f};
    static constexpr float kYs[] = {0.5f, 0.6f, 0.4f, 0.7f, 0.3f, 0.8f, 0.2f};
    eng::PointerEventData data(system);
    std::vector<eng::RaycastResult> results;
    // Nothing moves between the points looked at: the interface's draw list is collected once.
    std::vector<eng::UIDrawItem> items;
    eng::UI::CollectDrawList(items);
    for (float fy : kYs) {
        for (float fx : kXs) {
            data.position = eng::Vec2(w * fx, h * fy);
            eng::EventSystem::RaycastAll(data, items, results);
            if (results.empty()) {
                out = data.position;
                return true;
            }
        }
    }
    return false;
}

void Bot::Tap(eng::Vec2 p) {
    eng::Input::ScriptTap(p.x, p.y);
    // Frame 0 is stored as 1, because NewScene uses 0 for no tap yet.
    lastTapFrame_ = sceneFrames_ == 0 ? 1 : sceneFrames_;
}

bool Bot::TapButton(const eng::Button* button) {
    if (!ButtonShown(button)) return false;
    const auto* rect = button->gameObject().GetComponent<eng::RectTransform>();
    eng::EventSystem* system = eng::EventSystem::current();
    if (rect == nullptr || system == nullptr) return false;
    const eng::Rect r = rect->ScreenRect();
    const eng::Vec2 centre(r.x + r.width * 0.5f, r.y + r.height * 0.5f);
    // Whatever lies on top would take the tap, so the button must be the one found at its own
    // centre. False means that nothing was tapped.
    if (system->ButtonAt(centre) != button) {
        if (!coveredLogged_) {
            coveredLogged_ = true;
            eng::Log::Warning("bot: the button " + button->gameObject().name() + " does not take a tap at its centre");
        }
        return false;
    }
    Tap(centre);
    return true;
}

void Bot::AfterStep() {
    game::StateMachine* sm = Kept(stateMachine_);
    // The step may have replaced the scene; level_ and the counts would then belong to the old
    // one, so the next tick's NewScene comes first.
    if (sm == nullptr || !haveMachine_ || sm->Id() != machine_) return;
    const std::string lv = "level " + std::to_string(level_);

    // A shot fired in this frame: the duel's ray of this frame decided it.
    const game::GameState& gs = *sm->GameState;
    // A shot can end the duel within the same step. phase_ still holds the value from before it,
    // so that last shot is reported too.
    if (sm->CurrentState == sm->GameState.get() || phase_ == Phase::Duel) {
        if (gs.ShotsFired == prevShots_ + 1) {
            ++levelShots_;
            ++tally_.shots;
            const std::string what = HitName(gs.hitInfo);
            Emit(lv + " shot " + std::to_string(levelShots_) + (what.empty() ? " miss" : " hit " + what));
        }
    }
    // Updated outside the duel as well, so a count that changed elsewhere is not taken for a shot
    // later.
    prevShots_ = gs.ShotsFired;

    // The duel's pay arrives during the end screen's count-up.
    // (credited at the end screen's entry, shown when the count-up begins).
    if (outcomeSeen_ && !earningsSeen_ && sm->EndState->PayShown) {
        // Set first, so the pay is reported once per scene, as in "level 3 won coins +50 balance
        // 120".
        earningsSeen_ = true;
        const int32_t balance = game::AccountMgr::AccountData.Currency;
        Emit(lv + (game::GameState::Win ? " won" : " lost") + " coins +" + std::to_string(sm->EndState->Pay) + " balance " +
             std::to_string(balance));
    }
}

}  // namespace content
