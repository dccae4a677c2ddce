#pragma once
// A player for headless runs. It looks at the scene the way a person looks at the screen and
// acts only through what a person has: taps on empty screen, taps on the centres of visible
// buttons (through the same input as a finger's) and the close control of an ad. It plays level
// after level: in the menu it sometimes buys an upgrade it can afford (always while the tutorial
// asks for one) and taps to start; in the duel it fires when the crosshair sits on what its
// profile waits for (and now and then too early), reloads an empty magazine, and on the end
// screen takes or lets go a skin offer, closes the rating prompt and presses the next button
// once it shows. One line per event goes to the output.
//
// Its own choices come from its own seeded generator, so a run is repeatable and the game's
// random draws are the same as without the bot.
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "account/UpgradeType.h"
#include "content/PlayerProfile.h"
#include "platform/engine/Engine.h"
#include "platform/math/Math.h"
#include "platform/object/Ref.h"
#include "platform/registry/Object.h"

namespace eng {
class Button;
class Collider;
}  // namespace eng

namespace game {
class GameMgr;
class RateMgr;
class RewardMgr;
class StateMachine;
class UIMgr;
class UpgradeMgr;
}  // namespace game

namespace content {

class Bot {
public:
    struct Options {
        // Finished duels (won or lost) after which the bot stops; 0 plays on for ever.
        int levels = 0;
        uint32_t seed = 1;
        float frameTime = eng::Engine::kDefaultFrameTime;
        // How it aims, reacts, buys and answers offers; the default is the headless bot.
        PlayerProfile profile;
        // A level that takes longer than this (game frames) counts as stuck and ends the run.
        uint64_t stuckFrames = 60ull * 60ull * 5ull;
        // Where the event lines go; unset: stdout.
        std::function<void(const std::string&)> output;
    };

    explicit Bot(Options options);

    // One frame: look at the screen, plan input, then step the engine (or, while an ad covers
    // the game, only the ad).
    void Tick();
    // Ticks until the bot is done or `maxFrames` ticks have run. True if done.
    bool Run(uint64_t maxFrames = UINT64_MAX);

    bool Done() const { return done_; }
    // Makes the level under way the last: the bot stops at its end screen, as after Options::levels.
    void StopAfterThisLevel() { stopAfterThisLevel_ = true; }
    // Done because a level made no progress (see Options::stuckFrames).
    bool Stuck() const { return stuck_; }

    // What the bot has seen so far.
    struct Tally {
        int levels = 0;  // finished duels
        int wins = 0;
        int losses = 0;
        int shots = 0;
        int purchases = 0;
        int bonusLevels = 0;
        int skinOffers = 0;
        int skinsClaimed = 0;
        int ratingPrompts = 0;
        int adsClosed = 0;
        int32_t lastClaimedSkin = -1;
    };
    const Tally& tally() const { return tally_; }
    const Options& options() const { return options_; }
    const std::vector<std::string>& lines() const { return lines_; }

private:
    enum class Phase { None, Menu, Duel, End };

    void Emit(const std::string& line);
    void HandleOverlay();
    void NewScene();
    void Menu();
    void Duel();
    void End();
    void AfterStep();
    // One purchase as the profile buys; `first` of this menu visit. True if something was bought
    // (or a rewarded ad asked for).
    bool TryPurchase(bool first);
    // Whether the collider under the red crosshair is what the profile waits for.
    bool Wanted(const eng::Collider* collider, bool red) const;
    // Frames of reaction before a decided tap; 0 without a reaction time.
    uint64_t ReactionFrames();
    // A screen point with no interface element under it, for taps that must reach the game.
    bool EmptyPoint(eng::Vec2& out) const;
    void Tap(eng::Vec2 p);
    // Taps the button's centre as a finger would, when the button is shown and would take the
    // tap there (nothing over it); the press lands two frames on, as the finger goes down and up.
    bool TapButton(const eng::Button* button);
    // A purchase tapped and not yet seen in the account: resolves it once it shows or times out.
    void SettlePurchase();
    bool Chance(float p);

    Options options_;
    std::mt19937 rng_;
    bool stopAfterThisLevel_ = false;
    // The managers it looks at, kept between frames (see Kept in the source).
    eng::Ref<game::StateMachine> stateMachine_;
    eng::Ref<game::GameMgr> gameMgr_;
    eng::Ref<game::UpgradeMgr> upgradeMgr_;
    eng::Ref<game::RewardMgr> rewardMgr_;
    eng::Ref<game::RateMgr> rateMgr_;
    eng::Ref<game::UIMgr> uiMgr_;
    std::vector<std::string> lines_;
    Tally tally_;
    bool done_ = false;
    bool stuck_ = false;
    bool coveredLogged_ = false;  // a button that would not take a tap was reported

    // Per scene.
    eng::ObjectId machine_{};
    bool haveMachine_ = false;
    Phase phase_ = Phase::None;
    int level_ = 0;  // the duel's number as the HUD shows it (account level + 1)
    uint64_t sceneFrames_ = 0;
    uint64_t phaseFrames_ = 0;
    uint64_t lastTapFrame_ = 0;
    bool started_ = false;
    bool purchased_ = false;  // done buying in this menu visit
    bool wantsToBuy_ = false;
    int purchasesThisVisit_ = 0;
    uint64_t nextPurchaseFrame_ = 0;
    uint64_t lastPurchaseFrame_ = 0;
    // The purchase whose tap is on its way: the upgrade, its level and cost before, the tap's frame.
    struct PendingPurchase {
        bool active = false;
        game::UpgradeType type{};
        int32_t before = 0;
        int32_t cost = 0;
        uint64_t frame = 0;
    } pendingPurchase_;
    uint64_t pendingTap_ = 0;  // the scene frame of a decided tap, 0 for none
    int prevShots_ = 0;
    int levelShots_ = 0;
    uint64_t reloadSeen_ = 0;
    bool reloadPressed_ = false;
    bool earningsSeen_ = false;
    bool outcomeSeen_ = false;
    uint64_t offerSeen_ = 0;
    bool offerHandled_ = false;
    uint64_t ratingSeen_ = 0;
    bool ratingHandled_ = false;
    uint64_t nextSeen_ = 0;
    bool nextPressed_ = false;

    uint64_t overlayFrames_ = 0;
    uint64_t ticks_ = 0;
};

}  // namespace content
