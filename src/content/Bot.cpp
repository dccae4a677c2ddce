#include "content/Bot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "core/GameMgr.h"
#include "core/base/SceneNames.h"
#include "core/flow/StateMachine.h"
#include "duel/Crosshair.h"
#include "duel/GameState.h"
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
#include "progression/BonusLevelMgr.h"
#include "progression/UpgradeButton.h"
#include "progression/UpgradeMgr.h"
#include "progression/account/AccountMgr.h"
#include "progression/end/EndView.h"
#include "progression/end/RewardMgr.h"
#include "ui/RateMgr.h"
#include "ui/TutorialMgr.h"
#include "ui/UIMgr.h"

namespace content {

namespace {

// Frames the bot lets pass before it reacts, like a person who first has to see the change.
constexpr uint64_t kMenuLookFrames = 20;
constexpr uint64_t kMenuTapFrames = 40;
constexpr uint64_t kPurchaseGap = 8;  // between two purchases of one menu visit
constexpr uint64_t kRetapFrames = 30;
constexpr uint64_t kPressWait = 6;  // frames a tapped button has to show its effect
constexpr uint64_t kMinTapGap = 3;  // a tap is down one frame and up the next
constexpr uint64_t kReloadDelay = 8;
constexpr uint64_t kOfferDelay = 30;
constexpr uint64_t kRatingDelay = 10;
constexpr uint64_t kNextDelay = 20;
constexpr uint64_t kAdCloseDelay = 10;

bool Shown(const eng::GameObject* go) { return go != nullptr && go->activeInHierarchy(); }

bool CanvasShown(const eng::Canvas* canvas) {
    return canvas != nullptr && canvas->enabled() && canvas->gameObject().activeInHierarchy();
}

bool ButtonShown(const eng::Button* button) { return button != nullptr && Shown(&button->gameObject()); }

// The account's level of an upgrade (0 before the first purchase).
int32_t UpgradeLevel(game::UpgradeType type) {
    const auto& upgrades = game::AccountMgr::AccountData.Upgrades;
    return upgrades.contains(type) ? upgrades.at(type) : 0;
}

// What a shot's ray met, for the log: the bone of a body part, or the tag (or name) of anything else.
std::string HitName(const eng::RaycastHit& hit) {
    const eng::Collider* collider = hit.collider.get();
    if (collider == nullptr) return "";
    const eng::GameObject& go = collider->gameObject();
    if (go.CompareTag(game::tags::kBodyPart)) return go.name();
    if (!go.tag().empty() && go.tag() != "Untagged") return go.tag();
    return go.name();
}

// What a search of the scenes would find, without the search (it walks every component of the
// scene, several times a frame): the one kept from last time while it is alive, active and in
// the active scene, else a new search. The managers stand once in each level scene, and a later
// one would come after it in the search's order, so the kept one is the one a search finds.
template <class T>
T* Kept(eng::Ref<T>& kept) {
    T* t = kept.get();
    if (t == nullptr || t->IsDestroyed() || !t->gameObject().activeInHierarchy() ||
        &t->scene() != eng::SceneManager::ActiveScene()) {
        t = eng::FindObjectOfType<T>();
        kept = t;
    }
    return t;
}

}  // namespace

Bot::Bot(Options options) : options_(std::move(options)), rng_(options_.seed) {}

bool Bot::Chance(float p) {
    if (p <= 0.f) return false;
    return eng::draw::Unit(rng_) < p;
}

void Bot::Emit(const std::string& line) {
    lines_.push_back(line);
    if (options_.output) {
        options_.output(line);
    } else {
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    }
}

bool Bot::Run(uint64_t maxFrames) {
    for (uint64_t i = 0; i < maxFrames && !done_; ++i) Tick();
    return done_;
}

void Bot::Tick() {
    if (done_) return;
    ++ticks_;
    eng::sdk::AdMediationService& ads = eng::sdk::Ads::Service();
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
    level_ = game::AccountMgr::AccountData.Level + 1;
}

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
    for (float fy : kYs) {
        for (float fx : kXs) {
            data.position = eng::Vec2(w * fx, h * fy);
            system->RaycastAll(data, results);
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
    lastTapFrame_ = sceneFrames_ == 0 ? 1 : sceneFrames_;
}

bool Bot::TapButton(const eng::Button* button) {
    if (!ButtonShown(button)) return false;
    const auto* rect = button->gameObject().GetComponent<eng::RectTransform>();
    eng::EventSystem* system = eng::EventSystem::current();
    if (rect == nullptr || system == nullptr) return false;
    const eng::Rect r = rect->ScreenRect();
    const eng::Vec2 centre(r.x + r.width * 0.5f, r.y + r.height * 0.5f);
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

void Bot::Menu() {
    if (!started_) {
        started_ = true;
        Emit("level " + std::to_string(level_) + " start");
        if (game::BonusLevelMgr::BonusLevel) {
            ++tally_.bonusLevels;
            Emit("level " + std::to_string(level_) + " bonus");
        }
    }
    // A purchase is a tap on its button: its effect shows a couple of frames later.
    const auto afterPurchase = [this] {
        lastPurchaseFrame_ = phaseFrames_;
        if (purchased_) return;
        const int most = options_.profile.purchasesPerVisit;
        if (most > 0 && purchasesThisVisit_ >= most) {
            purchased_ = true;
        } else {
            nextPurchaseFrame_ = phaseFrames_ + kPurchaseGap;
        }
    };
    if (pendingPurchase_.active) {
        SettlePurchase();
        if (pendingPurchase_.active) return;
        afterPurchase();
    }
    if (!purchased_ && phaseFrames_ >= nextPurchaseFrame_) {
        lastPurchaseFrame_ = phaseFrames_;
        if (!TryPurchase(purchasesThisVisit_ == 0)) {
            purchased_ = true;
        } else if (pendingPurchase_.active) {
            return;
        } else {
            ++purchasesThisVisit_;  // a rewarded ad asked for
            afterPurchase();
        }
    }
    // The start tap comes a while after the last purchase, as after the first look.
    const uint64_t tapFrom = std::max(kMenuTapFrames, lastPurchaseFrame_ + (kMenuTapFrames - kMenuLookFrames));
    if (purchased_ && phaseFrames_ >= tapFrom && (lastTapFrame_ == 0 || sceneFrames_ - lastTapFrame_ >= kRetapFrames)) {
        eng::Vec2 p;
        if (EmptyPoint(p)) Tap(p);
    }
}

bool Bot::TryPurchase(bool first) {
    game::UpgradeMgr* upgrades = Kept(upgradeMgr_);
    if (upgrades == nullptr) return false;
    using Purchase = PlayerProfile::Purchase;
    const PlayerProfile& profile = options_.profile;
    // The tutorial waits for a purchase; otherwise it is a whim, decided once per visit.
    const bool tutorialAsks = game::TutorialMgr::TutorialActive && game::AccountMgr::AccountData.Level >= 1;
    if (first) wantsToBuy_ = tutorialAsks || (profile.purchase != Purchase::None && Chance(profile.upgradeChance));
    if (!wantsToBuy_) return false;
    auto& data = game::AccountMgr::AccountData;
    // A button in its ad mode sells for a rewarded ad instead of coins.
    std::vector<game::UpgradeButton*> candidates;
    for (game::UpgradeButton* b : eng::FindObjectsOfType<game::UpgradeButton>()) {
        if (!ButtonShown(b->Button.get())) continue;
        const bool forAd = Shown(b->AdPanel.get());
        if (forAd ? profile.rewardedAds : data.Currency >= upgrades->GetCost(b->Type)) candidates.push_back(b);
    }
    if (candidates.empty()) return false;
    game::UpgradeButton* pick = nullptr;
    auto find = [&candidates](game::UpgradeType type) -> game::UpgradeButton* {
        for (game::UpgradeButton* b : candidates) {
            if (b->Type == type) return b;
        }
        return nullptr;
    };
    switch (profile.purchase) {
        case Purchase::Random: pick = candidates[eng::draw::Below(rng_, static_cast<uint32_t>(candidates.size()))]; break;
        case Purchase::Damage:
            pick = find(game::UpgradeType::Damage);
            if (pick == nullptr) pick = candidates.front();
            break;
        case Purchase::Health:
            pick = find(game::UpgradeType::Health);
            if (pick == nullptr) pick = candidates.front();
            break;
        case Purchase::None:  // only the tutorial's purchase
        case Purchase::Cheapest: {
            const game::UpgradeType lower = UpgradeLevel(game::UpgradeType::Damage) < UpgradeLevel(game::UpgradeType::Health)
                                                ? game::UpgradeType::Damage
                                                : game::UpgradeType::Health;
            pick = find(lower);
            // Waits for the lower one rather than buying the other, unless the tutorial asks.
            if (pick == nullptr && tutorialAsks) pick = candidates.front();
            break;
        }
    }
    if (pick == nullptr) return false;
    const game::UpgradeType type = pick->Type;
    if (Shown(pick->AdPanel.get())) {
        if (!TapButton(pick->Button.get())) return false;
        Emit("level " + std::to_string(level_) + " rewarded ad for " + game::ToString(type));
        return true;
    }
    const int32_t before = UpgradeLevel(type);
    const int32_t cost = upgrades->GetCost(type);
    if (!TapButton(pick->Button.get())) return false;
    pendingPurchase_ = {true, type, before, cost, phaseFrames_};
    return true;
}

void Bot::SettlePurchase() {
    auto& data = game::AccountMgr::AccountData;
    const game::UpgradeType type = pendingPurchase_.type;
    const int32_t after = UpgradeLevel(type);
    if (after > pendingPurchase_.before) {
        pendingPurchase_.active = false;
        ++tally_.purchases;
        ++purchasesThisVisit_;
        Emit("level " + std::to_string(level_) + " purchase " + game::ToString(type) + " level " + std::to_string(after) +
             " cost " + std::to_string(pendingPurchase_.cost) + " balance " + std::to_string(data.Currency));
        return;
    }
    if (phaseFrames_ - pendingPurchase_.frame >= kPressWait) {
        pendingPurchase_.active = false;
        purchased_ = true;  // the tap was not taken: done buying for this visit
    }
}

bool Bot::Wanted(const eng::Collider* collider, bool red) const {
    using Aim = PlayerProfile::Aim;
    if (options_.profile.aim == Aim::Any) return true;
    if (!red || collider == nullptr || !collider->gameObject().CompareTag(game::tags::kBodyPart)) return false;
    const std::string& part = collider->gameObject().name();
    switch (options_.profile.aim) {
        case Aim::Body: return true;
        case Aim::Vital: return part == game::bones::kHead || part == game::bones::kElbowR;
        case Aim::Head: return part == game::bones::kHead;
        case Aim::Any: return true;
    }
    return false;
}

uint64_t Bot::ReactionFrames() {
    const PlayerProfile& profile = options_.profile;
    float seconds = profile.reactionSeconds;
    if (profile.reactionSpread > 0.f) {
        seconds = eng::draw::Normal(rng_, profile.reactionSeconds, profile.reactionSpread);
    }
    if (!(seconds > 0.f) || options_.frameTime <= 0.f) return 0;
    return static_cast<uint64_t>(std::lround(seconds / options_.frameTime));
}

void Bot::Duel() {
    game::StateMachine* sm = Kept(stateMachine_);
    game::GameMgr* gm = Kept(gameMgr_);
    if (sm == nullptr || gm == nullptr) return;
    game::GameState& gs = *sm->GameState;

    // An empty magazine: press the reload button once it is up.
    eng::Button* reload = gm->ReloadButton.get();
    if (gs.ShotsFired < game::GameState::kMagazine) reloadPressed_ = false;
    if (!gs.AllowShoot && gs.ShotsFired >= game::GameState::kMagazine && !reloadPressed_ && ButtonShown(reload)) {
        if (reloadSeen_ == 0) reloadSeen_ = sceneFrames_ + 1;
        if (sceneFrames_ + 1 - reloadSeen_ >= kReloadDelay && TapButton(reload)) {
            reloadPressed_ = true;
            reloadSeen_ = 0;
            Emit("level " + std::to_string(level_) + " reload");
        }
        return;
    }
    if (!gs.AllowShoot) {
        pendingTap_ = 0;
        return;
    }
    if (lastTapFrame_ != 0 && sceneFrames_ - lastTapFrame_ < kMinTapGap) return;
    // A tap decided a reaction time ago lands wherever the crosshair is now.
    if (pendingTap_ != 0) {
        if (sceneFrames_ < pendingTap_) return;
        pendingTap_ = 0;
        eng::Vec2 p;
        if (EmptyPoint(p)) Tap(p);
        return;
    }

    game::Crosshair* crosshair = gm->Crosshair.get();
    eng::Camera* camera = gm->MainCamera.get();
    if (crosshair == nullptr || camera == nullptr) return;
    // The same ray the duel casts through the crosshair.
    eng::RaycastHit hit;
    eng::Physics::Raycast(camera->ScreenPointToRay(crosshair->position()), hit);
    const eng::Collider* collider = hit.collider.get();
    const eng::Image* image = crosshair->CrosshairImage.get();
    const bool red = image != nullptr && image->color == eng::Color(1.f, 0.f, 0.f, 1.f);
    bool good = false;
    if (game::BonusLevelMgr::BonusLevel) {
        good = collider != nullptr && collider->gameObject().CompareTag(game::tags::kBottle);
        good = good || Chance(options_.profile.bonusShotChance);
    } else {
        good = Wanted(collider, red) || Chance(options_.profile.earlyShotChance);
    }
    if (!good) return;
    if (const uint64_t delay = ReactionFrames(); delay > 0) {
        pendingTap_ = sceneFrames_ + delay;
        return;
    }
    eng::Vec2 p;
    if (EmptyPoint(p)) Tap(p);
}

void Bot::End() {
    auto& data = game::AccountMgr::AccountData;
    if (!outcomeSeen_) {
        outcomeSeen_ = true;
        ++tally_.levels;
        if (game::GameState::Win) {
            ++tally_.wins;
        } else {
            ++tally_.losses;
        }
    }
    const std::string lv = "level " + std::to_string(level_);

    // The skin offer covers the end screen until it is claimed or closed.
    game::RewardMgr* reward = Kept(rewardMgr_);
    const bool offerOpen = reward != nullptr && CanvasShown(reward->RewardView.get());
    if (offerOpen && !offerHandled_) {
        if (offerSeen_ == 0) {
            offerSeen_ = sceneFrames_ + 1;
            ++tally_.skinOffers;
        }
        if (sceneFrames_ + 1 - offerSeen_ >= kOfferDelay) {
            offerHandled_ = true;
            const int32_t skin = reward->SkinToUnlock;
            if (Chance(options_.profile.skinChance) && TapButton(reward->ClaimButton.get())) {
                ++tally_.skinsClaimed;
                tally_.lastClaimedSkin = skin;
                Emit(lv + " skin offer " + std::to_string(skin) + " claimed");
            } else if (TapButton(reward->CloseButton.get())) {
                Emit(lv + " skin offer " + std::to_string(skin) + " closed");
            }
        }
        return;
    }

    // The rating prompt: closed as soon as its close button appears.
    game::RateMgr* rate = Kept(rateMgr_);
    const bool ratingOpen = rate != nullptr && Shown(rate->Panel.get());
    if (ratingOpen && !ratingHandled_) {
        if (ratingSeen_ == 0) {
            ratingSeen_ = sceneFrames_ + 1;
            ++tally_.ratingPrompts;
        }
        if (sceneFrames_ + 1 - ratingSeen_ >= kRatingDelay && TapButton(rate->CloseButton.get())) {
            ratingHandled_ = true;
            Emit(lv + " rating closed");
        }
        return;
    }

    game::UIMgr* ui = Kept(uiMgr_);
    game::EndView* view = ui != nullptr ? ui->EndCanvas.get() : nullptr;
    if (view == nullptr || !CanvasShown(view->ScreenCanvas())) return;
    eng::Button* next = view->NextButton.get();
    if (!ButtonShown(next) || nextPressed_) return;
    if (nextSeen_ == 0) nextSeen_ = sceneFrames_ + 1;
    if (sceneFrames_ + 1 - nextSeen_ < kNextDelay) return;
    if ((options_.levels > 0 && tally_.levels >= options_.levels) || stopAfterThisLevel_) {
        Emit("done after " + std::to_string(tally_.levels) + " levels: " + std::to_string(tally_.wins) + " won, " +
             std::to_string(tally_.losses) + " lost, balance " + std::to_string(data.Currency));
        done_ = true;
        return;
    }
    if (TapButton(next)) nextPressed_ = true;
}

void Bot::AfterStep() {
    game::StateMachine* sm = Kept(stateMachine_);
    if (sm == nullptr || !haveMachine_ || sm->Id() != machine_) return;
    const std::string lv = "level " + std::to_string(level_);

    // A shot fired in this frame: the duel's ray of this frame decided it.
    const game::GameState& gs = *sm->GameState;
    if (sm->CurrentState == sm->GameState.get() || phase_ == Phase::Duel) {
        if (gs.ShotsFired == prevShots_ + 1) {
            ++levelShots_;
            ++tally_.shots;
            const std::string what = HitName(gs.hitInfo);
            Emit(lv + " shot " + std::to_string(levelShots_) + (what.empty() ? " miss" : " hit " + what));
        }
    }
    prevShots_ = gs.ShotsFired;

    // The duel's pay arrives during the end screen's count-up.
    // (credited at the end screen's entry, shown when the count-up begins).
    if (outcomeSeen_ && !earningsSeen_ && sm->EndState->PayShown) {
        earningsSeen_ = true;
        const int32_t balance = game::AccountMgr::AccountData.Currency;
        Emit(lv + (game::GameState::Win ? " won" : " lost") + " coins +" + std::to_string(sm->EndState->Pay) + " balance " +
             std::to_string(balance));
    }
}

}  // namespace content
