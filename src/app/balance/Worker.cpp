/*
 * Plays one simulated player through the real game and writes a CSV line for each finished duel.
 * RunWorker sets up the data directory, the input files and the seeds, then lets the bot tick and
 * has the Recorder look at the game after each tick. The Recorder opens a row when a new
 * StateMachine appears, fills it from the game's state and the account's balance, and writes it
 * when the next machine appears or the loop ends. When it reports that the player gives up, the
 * bot is told to stop after that level.
 */
#include "app/balance/Worker.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include "account/AccountMgr.h"
#include "app/balance/Record.h"
#include "base/SceneNames.h"
#include "content/Bot.h"
#include "content/PlayerProfile.h"
#include "content/Scenes.h"
#include "duel/GameState.h"
#include "fighters/Player.h"
#include "flow/StateMachine.h"
#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
#include "platform/object/GameObject.h"
#include "platform/physics/Collider.h"
#include "platform/random/Random.h"
#include "platform/scene/SceneManager.h"
#include "platform/sdk/Ads.h"
#include "platform/storage/DataDir.h"
#include "platform/ui/Button.h"
#include "progression/BonusLevelMgr.h"
#include "progression/UpgradeButton.h"
#include "world/GameMgr.h"

namespace balance {

namespace {

// An upgrade with no entry in the account counts as level 0; at() alone would throw for it.
int UpgradeLevel(game::UpgradeType type) {
    const auto& u = game::AccountMgr::AccountData.Upgrades;
    return u.contains(type) ? u.at(type) : 0;
}

// The player's own chance of giving up, apart from the bot's and the game's draws.
uint64_t SplitMix(uint64_t& state) {
    // The state moves on by a fixed step at each call and wraps around, so the same starting state
    // always gives the same series of draws.
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Both the button and its ad panel must be active with all their parents. Observe asks only on
// menu frames 1, 11, 21 and so on, and no more once an offer was seen for this row.
bool AdOffered() {
    for (game::UpgradeButton* b : eng::FindObjectsOfType<game::UpgradeButton>()) {
        const eng::Button* button = b->Button.get();
        const eng::GameObject* panel = b->AdPanel.get();
        if (button != nullptr && button->gameObject().activeInHierarchy() && panel != nullptr && panel->activeInHierarchy())
            return true;
    }
    return false;
}

// Watches the game between the bot's ticks and keeps one row per finished duel. It only
// reads: what the bot does and what the game draws are the same with or without it.
class Recorder {
public:
    // The quit draws start from the worker's seed but run in a state of their own, so the same
    // seed gives the same draws. The output file is borrowed and not closed here.
    Recorder(int player, const content::PlayerProfile& profile, uint32_t seed, float frameTime, std::FILE* out)
        : player_(player),
          profile_(profile.name),
          quitAfterLosses_(profile.quitAfterLosses),
          quitChance_(profile.quitChance),
          quitState_(static_cast<uint64_t>(seed) * 0x2545F4914F6CDD1Dull + 0x51ED27u),
          frameTime_(frameTime),
          out_(out) {}

    // True in the frame the player decides to give up after this duel.
    bool Observe() {
        // Counted before the return for ads below, so time under an ad is part of sceneSeconds but
        // not of duelSeconds.
        if (open_) row_.sceneSeconds += frameTime_;
        // Must come before a new row is opened further down: a change of the balance seen in this
        // frame still belongs to the old row, and Begin takes the balance as its new start.
        TrackCoins();
        eng::sdk::AdMediationService& ads = eng::sdk::Ads::Service();
        const eng::sdk::AdOverlayView* overlay = ads.Overlay();
        const bool interstitial = overlay != nullptr && overlay->format == eng::sdk::AdFormat::Interstitial;
        // Counts the frame in which the ad appears, not each frame it stays: one that is up for
        // 300 frames adds 1.
        if (interstitial && !interstitialUp_ && open_) ++row_.interstitials;
        interstitialUp_ = interstitial;
        if (overlay != nullptr) return false;  // the game stands still under an ad

        game::StateMachine* sm = eng::FindObjectOfType<game::StateMachine>();
        if (sm == nullptr) return false;
        // A machine with another Id means the scene was loaded anew. The old row is written if its
        // duel had ended; if not, Begin drops it, and it does not count as an attempt.
        if (!haveMachine_ || sm->Id() != machine_) {
            Flush();
            machine_ = sm->Id();
            haveMachine_ = true;
            Begin();
        }
        // An upgrade for a rewarded ad: looked for now and then while the menu is up.
        if (sm->CurrentState == sm->MenuState.get() && row_.adOffers == 0 && ++menuFrames_ % 10 == 1 && AdOffered())
            row_.adOffers = 1;
        const game::GameState& gs = *sm->GameState;
        // Only a step of exactly one counts as a shot: 2 to 3 does, a reset from 3 to 0 does not.
        // The hit is read in the same frame, while hitInfo still belongs to that shot.
        if (gs.ShotsFired == prevShots_ + 1 && !ended_) {
            ++row_.shots;
            const eng::Collider* c = gs.hitInfo.collider.get();
            if (c != nullptr && c->gameObject().CompareTag(game::tags::kBodyPart) &&
                c->gameObject().name() == game::bones::kHead) {
                ++row_.headshots;
            }
        }
        prevShots_ = gs.ShotsFired;
        if (gs.Disarmed && !disarmed_ && !ended_) ++row_.disarms;
        disarmed_ = gs.Disarmed;

        game::GameMgr* gm = eng::FindObjectOfType<game::GameMgr>();
        if (sm->CurrentState == sm->GameState.get() && !ended_) {
            // Taken once, in the first frame of the duel, when purchases made in the menu are
            // already in the account.
            if (!inDuel_) {
                inDuel_ = true;
                row_.bonus = game::BonusLevelMgr::BonusLevel;
                row_.healthLevel = UpgradeLevel(game::UpgradeType::Health);
                row_.damageLevel = UpgradeLevel(game::UpgradeType::Damage);
            }
            row_.duelSeconds += frameTime_;
            if (gm != nullptr && gm->Player.get() != nullptr) {
                row_.playerHealth = gm->Player->MaxHealth;
                row_.playerDamage = gm->Player->Damage;
                // A last hit may take more than was left: with 100 at most and -20 now, the damage
                // taken is 100, not 120.
                row_.damageTaken = std::clamp(gm->Player->MaxHealth - gm->Player->Health, 0, gm->Player->MaxHealth);
            }
            if (gm != nullptr && gm->Enemy.get() != nullptr) {
                row_.enemyHealth = gm->Enemy->MaxHealth;
                row_.enemyDamage = gm->Enemy->Damage;
            }
        }
        // ended_ lets this run once per row, though the end state lasts for many frames.
        if (sm->CurrentState == sm->EndState.get() && !ended_) {
            ended_ = true;
            row_.won = game::GameState::Win;
            if (gm != nullptr && gm->Player.get() != nullptr) {
                // Read again because the blow that ended the duel may have landed in the frame
                // that left the game state, where the branch above no longer runs.
                row_.damageTaken = std::clamp(gm->Player->MaxHealth - gm->Player->Health, 0, gm->Player->MaxHealth);
            }
            lossesInRow_ = row_.won ? 0 : lossesInRow_ + 1;
            if (!row_.won) {
                // With QuitAfterLosses 3 the third loss in a row ends the road, and a win sets the
                // count back to 0. Zero switches the rule off.
                const bool tired = quitAfterLosses_ > 0 && lossesInRow_ >= quitAfterLosses_;
                // The top 53 bits scaled by 2^-53 give a number from 0 up to but not including 1,
                // so a chance of 1 always quits. One draw is made per lost duel, even if the
                // player is tired already.
                const bool fed = quitChance_ > 0.f &&
                                 static_cast<double>(SplitMix(quitState_) >> 11) * 0x1.0p-53 < static_cast<double>(quitChance_);
                row_.quit = tired || fed;
                return row_.quit;
            }
        }
        return false;
    }

    // The duel on screen is over and its pay counted: write it.
    void Flush() {
        // Does nothing for a row that is closed or whose duel has not ended, so a second call
        // cannot write the same duel twice.
        if (!open_ || !ended_) return;
        // Has to come before open_ is cleared, since TrackCoins ignores a closed row and a late
        // payment would be lost.
        TrackCoins();
        open_ = false;
        row_.coinsAfter = game::AccountMgr::AccountData.Currency;
        lastLevel_ = row_.level;
        lastAttempt_ = row_.attempt;
        std::fprintf(out_, "%s\n", ToCsv(row_).c_str());
        // Hands the line on at once, so the duels finished so far are not left in this process's
        // buffer if it dies later.
        std::fflush(out_);
        ++written_;
    }

    int written() const { return written_; }

private:
    // Every change of the balance goes to the open row: a fall is a purchase; the first rise
    // once the duel has begun is its pay (split into the bottles and the rest), any other rise
    // came with a skin offer, the only other thing on screen that could pay.
    void TrackCoins() {
        if (!open_) return;
        const int32_t now = game::AccountMgr::AccountData.Currency;
        // Only the net change between two looks is seen: a gain of 50 and a purchase of 20 within
        // one frame are booked as 30 earned.
        const int32_t delta = now - coins_;
        coins_ = now;
        if (delta < 0) {
            row_.coinsSpent -= delta;
        } else if (delta > 0) {
            row_.coinsEarned += delta;
            if (inDuel_ && !paid_) {
                paid_ = true;
                if (game::GameState::Win) {
                    const game::BonusLevelMgr* bonus = game::BonusLevelMgr::Instance();
                    // Held between 0 and the pay, so the two parts add up to it: a pay of 120 with
                    // 30 from the bottles gives 30 and 90.
                    const int32_t bottles = std::clamp(bonus != nullptr ? bonus->BonusEarnings : 0, 0, delta);
                    row_.earnedBonus += bottles;
                    row_.earnedWin += delta - bottles;
                } else {
                    row_.earnedLoss += delta;
                }
            } else {
                row_.earnedSkin += delta;
            }
        }
    }

    void Begin() {
        row_ = LevelRow{};
        row_.player = player_;
        row_.profile = profile_;
        row_.level = game::AccountMgr::AccountData.Level + 1;
        // Compared with the last row written. After attempt 2 at level 5, another start at level 5
        // is attempt 3, while level 6 begins at 1.
        row_.attempt = row_.level == lastLevel_ ? lastAttempt_ + 1 : 1;
        open_ = true;
        ended_ = false;
        inDuel_ = false;
        prevShots_ = 0;
        disarmed_ = false;
        paid_ = false;
        menuFrames_ = 0;
        // The row's changes are measured from here. The losses in a row and the quit draws are
        // left alone, as they run on across duels.
        coins_ = game::AccountMgr::AccountData.Currency;
    }

    int player_;
    std::string profile_;
    int quitAfterLosses_;
    float quitChance_;
    uint64_t quitState_;
    int lossesInRow_ = 0;
    float frameTime_;
    std::FILE* out_;
    LevelRow row_;
    // Has a meaning only once haveMachine_ is true.
    eng::ObjectId machine_{};
    bool haveMachine_ = false;
    bool open_ = false;
    bool ended_ = false;
    bool inDuel_ = false;
    bool disarmed_ = false;
    bool interstitialUp_ = false;
    bool paid_ = false;
    uint64_t menuFrames_ = 0;
    int prevShots_ = 0;
    int32_t coins_ = 0;
    int lastLevel_ = 0;
    int lastAttempt_ = 0;
    int written_ = 0;
};

}  // namespace

// The order of the setup matters: the data directory is set before the log opens its file there,
// and the input files are named before the profile is looked up.
int RunWorker(const WorkerArgs& args, std::FILE* rows) {
    std::error_code ec;
    std::filesystem::create_directories(args.dataDir, ec);
    eng::DataDir::SetPath(args.dataDir);
    eng::FileLogSink fileLog(eng::DataDir::Path() + "/duel.log");
    eng::Log::SetConsoleLevel(eng::LogLevel::Warning);
    if (!args.profilesFile.empty()) content::SetProfilesFile(args.profilesFile);
    if (!args.levelsFile.empty()) content::SetLevelsFile(args.levelsFile);
    if (!args.generatorFile.empty()) content::SetGeneratorFile(args.generatorFile);

    const std::optional<content::PlayerProfile> profile = content::FindProfile(args.profile);
    if (!profile) {
        eng::Log::Error("Balance: no player profile \"" + args.profile + "\"");
        // The sink is a local object, so the log must let go of it on each way out before it is
        // destroyed.
        eng::Log::RemoveSink(&fileLog);
        return kWorkerBadArguments;
    }
    // The bot's event lines stay beside the save, for whoever looks into one player's road.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> botLines(std::fopen((args.dataDir + "/bot.txt").c_str(), "w"), &std::fclose);

    eng::Random::InitState(args.seed);
    content::RegisterScenes();
    content::Bot::Options options;
    options.profile = *profile;
    options.levels = args.levels;
    options.seed = args.seed;
    // The callback holds a plain pointer; botLines is declared before the bot and so outlives it.
    // If the file could not be opened, the lines are dropped and the player plays on.
    std::FILE* lines = botLines.get();
    options.output = [lines](const std::string& line) {
        if (lines != nullptr) std::fprintf(lines, "%s\n", line.c_str());
    };
    content::Bot bot(options);
    Recorder recorder(args.player, *profile, args.seed, options.frameTime, rows);
    eng::SceneManager::LoadScene(content::kStartupScene);
    while (!bot.Done()) {
        bot.Tick();
        if (recorder.Observe()) bot.StopAfterThisLevel();
    }
    // No new machine follows the last duel to push its row out, so it is written here, while the
    // account can still be read and before the engine is shut down.
    recorder.Flush();
    eng::Engine::Quit();
    eng::Engine::Reset();
    eng::Log::RemoveSink(&fileLog);
    return bot.Stuck() ? kWorkerStuck : 0;
}

}  // namespace balance
