// The bot at each screen: the menu and its purchases, the duel and its taps, the end screen.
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

// Runs once per menu frame in a fixed order: log the level start once, wait out a purchase under
// way, try one more purchase, then tap to start. The start tap is held back until purchased_ is
// set, so each path that ends the buying has to set it.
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
        // SettlePurchase sets purchased_ when a tap ran out of time, and no further attempt may be
        // scheduled then. Otherwise the visit's limit is checked, with the purchase just made
        // already counted; a limit of 0 or less means no limit.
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
        // Nothing else happens while the tap is unresolved, so a second purchase or the start tap
        // can't overtake it.
        if (pendingPurchase_.active) return;
        afterPurchase();
    }
    if (!purchased_ && phaseFrames_ >= nextPurchaseFrame_) {
        // Noted for a failed attempt too, since the start tap is timed from here. An attempt at
        // frame 20 that buys nothing allows the tap from max(40, 20 + 20) = 40; one at frame 53
        // moves it to 73.
        lastPurchaseFrame_ = phaseFrames_;
        if (!TryPurchase(purchasesThisVisit_ == 0)) {
            // Any refusal ends the buying for this visit, whether the bot did not want to buy,
            // found nothing it could pick or could not tap the button.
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
    // The tap is repeated every kRetapFrames for as long as the menu stays up, so one that had no
    // effect does not hold up the run. A lastTapFrame_ of 0 stands for no tap yet.
    if (purchased_ && phaseFrames_ >= tapFrom && (lastTapFrame_ == 0 || sceneFrames_ - lastTapFrame_ >= kRetapFrames)) {
        eng::Vec2 p;
        if (EmptyPoint(p)) Tap(p);
    }
}

// Gathers the shown buttons it could use, picks one by the profile and taps it. True with
// pendingPurchase_ active means a coin purchase still to be confirmed; true without it means an ad
// was asked for, and Menu tells the two apart that way.
bool Bot::TryPurchase(bool first) {
    game::UpgradeMgr* upgrades = Kept(upgradeMgr_);
    if (upgrades == nullptr) return false;
    using Purchase = PlayerProfile::Purchase;
    const PlayerProfile& profile = options_.profile;
    // The tutorial waits for a purchase; otherwise it is a whim, decided once per visit.
    const bool tutorialAsks = game::TutorialMgr::TutorialActive && game::AccountMgr::AccountData.Level >= 1;
    // The decision is kept in wantsToBuy_ for the later calls of the visit. Chance is reached only
    // when the tutorial does not ask and the profile buys at all, so other cases take no draw from
    // the generator and leave its sequence as it was.
    if (first) wantsToBuy_ = tutorialAsks || (profile.purchase != Purchase::None && Chance(profile.upgradeChance));
    if (!wantsToBuy_) return false;
    auto& data = game::AccountMgr::AccountData;
    // A button in its ad mode sells for a rewarded ad instead of coins.
    std::vector<game::UpgradeButton*> candidates;
    for (game::UpgradeButton* b : eng::FindObjectsOfType<game::UpgradeButton>()) {
        if (!ButtonShown(b->Button.get())) continue;
        const bool forAd = Shown(b->AdPanel.get());
        // An ad button depends on the profile alone, whatever the balance; a coin button needs a
        // balance of at least the cost, so an exact match is enough.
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
            // A tie goes to Health: levels 2 and 2 pick Health, Damage 1 against Health 2 picks
            // Damage.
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
    // Level and cost are read before the tap, because SettlePurchase recognises the purchase by
    // the level rising above this value and logs this cost.
    const int32_t before = UpgradeLevel(type);
    const int32_t cost = upgrades->GetCost(type);
    if (!TapButton(pick->Button.get())) return false;
    pendingPurchase_ = {true, type, before, cost, phaseFrames_};
    return true;
}

// Judges the tap by the account and not by the button: a higher level than before counts as
// bought. Until then it leaves the purchase active, and Menu calls again next frame.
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
    // A tap at phase frame 20 is given up at frame 26 if the level has not risen by then.
    if (phaseFrames_ - pendingPurchase_.frame >= kPressWait) {
        pendingPurchase_.active = false;
        purchased_ = true;  // the tap was not taken: done buying for this visit
    }
}

bool Bot::Wanted(const eng::Collider* collider, bool red) const {
    using Aim = PlayerProfile::Aim;
    // Answered before the collider is looked at, so this aim also fires with nothing under the
    // crosshair.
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

// Turns the profile's reaction time into whole frames: 0.25 s at 60 frames a second gives 15. With
// a spread the time is drawn anew for each shot; without one no draw is made.
uint64_t Bot::ReactionFrames() {
    const PlayerProfile& profile = options_.profile;
    float seconds = profile.reactionSeconds;
    if (profile.reactionSpread > 0.f) {
        seconds = eng::draw::Normal(rng_, profile.reactionSeconds, profile.reactionSpread);
    }
    // A normal draw can come out negative, which counts as no delay. The negated comparison also
    // catches a value that is not a number.
    if (!(seconds > 0.f) || options_.frameTime <= 0.f) return 0;
    return static_cast<uint64_t>(std::lround(seconds / options_.frameTime));
}

// Handles the reload first, then a tap already decided, and only then looks at the target. Each
// stage returns early, so at most one tap is made per frame.
void Bot::Duel() {
    game::StateMachine* sm = Kept(stateMachine_);
    game::GameMgr* gm = Kept(gameMgr_);
    if (sm == nullptr || gm == nullptr) return;
    game::GameState& gs = *sm->GameState;

    // An empty magazine: press the reload button once it is up.
    eng::Button* reload = gm->ReloadButton.get();
    // Shots below a full magazine show that the reload went through, which allows the button to be
    // pressed for the next one.
    if (gs.ShotsFired < game::GameState::kMagazine) reloadPressed_ = false;
    if (!gs.AllowShoot && gs.ShotsFired >= game::GameState::kMagazine && !reloadPressed_ && ButtonShown(reload)) {
        // Stored one higher than the frame, because 0 means not seen yet. Seen at frame 100 it
        // holds 101, and the press comes at frame 108, when 109 - 101 reaches 8. A refused tap is
        // tried again next frame.
        if (reloadSeen_ == 0) reloadSeen_ = sceneFrames_ + 1;
        if (sceneFrames_ + 1 - reloadSeen_ >= kReloadDelay && TapButton(reload)) {
            reloadPressed_ = true;
            reloadSeen_ = 0;
            Emit("level " + std::to_string(level_) + " reload");
        }
        return;
    }
    if (!gs.AllowShoot) {
        // A shot decided before shooting was barred is dropped, so it can't go off when shooting
        // is allowed again.
        pendingTap_ = 0;
        return;
    }
    if (lastTapFrame_ != 0 && sceneFrames_ - lastTapFrame_ < kMinTapGap) return;
    // A tap decided a reaction time ago lands wherever the crosshair is now.
    if (pendingTap_ != 0) {
        if (sceneFrames_ < pendingTap_) return;
        // Cleared before the tap, so the shot is given up if no empty point is found, and the next
        // frame aims afresh.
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
        // Chance is asked only when the aim is not good, and again on each such frame, so the
        // profile's value is per frame: 0.01 adds up to about 45% over 60 frames. The early shot
        // below works the same way.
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

// Works through what can lie over the end screen, in order: skin offer, rating prompt, next
// button. Each open one returns until it is handled, so the next button's wait starts only after
// them.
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
            // Set before the choice, so the chance is drawn once per offer and not on every frame
            // it stays open.
            offerHandled_ = true;
            const int32_t skin = reward->SkinToUnlock;
            // If the draw says no, or the claim button does not take the tap, the close button is
            // tried in the same frame.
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
        // Unlike the offer, the prompt counts as handled only once the tap is taken, so it is
        // tried each frame until then.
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
    // Checked where the next button would be pressed, so the last level's button is left alone and
    // no new level starts. With levels at 3 the run ends on the third end screen; 0 skips the
    // count.
    if ((options_.levels > 0 && tally_.levels >= options_.levels) || stopAfterThisLevel_) {
        Emit("done after " + std::to_string(tally_.levels) + " levels: " + std::to_string(tally_.wins) + " won, " +
             std::to_string(tally_.losses) + " lost, balance " + std::to_string(data.Currency));
        done_ = true;
        return;
    }
    // Remembered only when the tap is taken; a refused one is tried again next frame, without a
    // new wait.
    if (TapButton(next)) nextPressed_ = true;
}

}  // namespace content
