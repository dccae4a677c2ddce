/*
 * Plays one simulated player's duels with the bot and writes a CSV row for each duel that reached
 * its end. RunWorker sets the data directory, profile and seed, then alternates a bot tick with a
 * look by the Recorder. The Recorder takes a state machine with a new id as the start of the next
 * duel: it flushes the finished row and begins another. A row waits until then, or until the loop
 * ends, so that coins paid after the duel's end are counted.
 */
#include "app/balance/Worker.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include "app/balance/Record.h"
#include "content/Bot.h"
#include "content/PlayerProfile.h"
#include "content/Scenes.h"
#include "core/GameMgr.h"
#include "core/base/SceneNames.h"
#include "core/flow/StateMachine.h"
#include "duel/GameState.h"
#include "fighters/Player.h"
#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
#include "platform/object/GameObject.h"
#include "platform/physics/Collider.h"
#include "platform/random/Random.h"
#include "platform/scene/SceneManager.h"
#include "platform/sdk/Ads.h"
#include "platform/storage/DataDir.h"
#include "progression/BonusLevelMgr.h"
#include "progression/account/AccountMgr.h"

namespace balance {

namespace {

// An upgrade with no entry counts as level 0; looking it up this way adds no entry to the account.
int UpgradeLevel(game::UpgradeType type) {
    const auto& u = game::AccountMgr::AccountData.Upgrades;
    return u.contains(type) ? u.at(type) : 0;
}

// Watches the game between the bot's ticks and keeps one row per finished duel. It only
// reads: what the bot does and what the game draws are the same with or without it.
class Recorder {
public:
    Recorder(int player, std::string profile, float frameTime, std::FILE* out)
        : player_(player), profile_(std::move(profile)), frameTime_(frameTime), out_(out) {}

    void Observe() {
        eng::sdk::AdMediationService& ads = eng::sdk::Ads::Service();
        const eng::sdk::AdOverlayView* overlay = ads.Overlay();
        const bool interstitial = overlay != nullptr && overlay->format == eng::sdk::AdFormat::Interstitial;
        // Counts only the tick on which an interstitial appears, so one that stays up for 100
        // ticks adds one. The flag must be updated before the early return below.
        if (interstitial && !interstitialUp_ && open_) ++row_.interstitials;
        interstitialUp_ = interstitial;
        if (overlay != nullptr) return;  // the game stands still under an ad

        game::StateMachine* sm = eng::FindObjectOfType<game::StateMachine>();
        if (sm == nullptr) return;
        // The old row must be flushed before Begin() overwrites it.
        if (!haveMachine_ || sm->Id() != machine_) {
            Flush();
            machine_ = sm->Id();
            haveMachine_ = true;
            Begin();
        }
        const game::GameState& gs = *sm->GameState;
        // Only a rise by exactly one counts as a shot: 3 to 4 does, a reset from 3 to 0 does not.
        // A shot that leaves no collider counts, but not as a headshot.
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
            // Read on the first tick of fighting rather than in Begin(), so the row holds the
            // values the duel starts with.
            if (!inDuel_) {
                inDuel_ = true;
                row_.bonus = game::BonusLevelMgr::BonusLevel;
                row_.healthLevel = UpgradeLevel(game::UpgradeType::Health);
                row_.damageLevel = UpgradeLevel(game::UpgradeType::Damage);
            }
            // Adds one frame per observed tick of fighting; ticks under an ad have already
            // returned above.
            row_.duelSeconds += frameTime_;
            if (gm != nullptr && gm->Player.get() != nullptr) {
                row_.playerHealth = gm->Player->MaxHealth;
                row_.playerDamage = gm->Player->Damage;
                // Overkill counts only up to full health: with a maximum of 100 and health at -20,
                // the damage is 100, not 120.
                row_.damageTaken = std::clamp(gm->Player->MaxHealth - gm->Player->Health, 0, gm->Player->MaxHealth);
            }
            if (gm != nullptr && gm->Enemy.get() != nullptr) {
                row_.enemyHealth = gm->Enemy->MaxHealth;
                row_.enemyDamage = gm->Enemy->Damage;
            }
        }
        if (sm->CurrentState == sm->EndState.get() && !ended_) {
            ended_ = true;
            row_.won = game::GameState::Win;
            // The balance before the pay: Flush() subtracts it from the later balance to get the
            // coins earned.
            coinsAtEnd_ = game::AccountMgr::AccountData.Currency;
            if (gm != nullptr && gm->Player.get() != nullptr) {
                // Read once more because the block above no longer runs in this state, and the
                // last hit may have come since.
                row_.damageTaken = std::clamp(gm->Player->MaxHealth - gm->Player->Health, 0, gm->Player->MaxHealth);
            }
        }
    }

    // The duel on screen is over and its pay counted: write it.
    void Flush() {
        // Rows that never reached the end state are dropped, and a second call writes nothing.
        if (!open_ || !ended_) return;
        open_ = false;
        row_.coinsAfter = game::AccountMgr::AccountData.Currency;
        row_.coinsEarned = row_.coinsAfter - coinsAtEnd_;
        lastLevel_ = row_.level;
        lastAttempt_ = row_.attempt;
        std::fprintf(out_, "%s\n", ToCsv(row_).c_str());
        // Sends the row into the pipe at once, so the parent can count it while the next duel is
        // played.
        std::fflush(out_);
        ++written_;
    }

    int written() const { return written_; }

private:
    void Begin() {
        row_ = LevelRow{};
        row_.player = player_;
        row_.profile = profile_;
        row_.level = game::AccountMgr::AccountData.Level + 1;
        // After attempt 2 at level 7, another duel at level 7 is attempt 3, while level 8 starts
        // again at 1.
        row_.attempt = row_.level == lastLevel_ ? lastAttempt_ + 1 : 1;
        open_ = true;
        ended_ = false;
        inDuel_ = false;
        prevShots_ = 0;
        disarmed_ = false;
        coinsAtEnd_ = 0;
    }

    int player_;
    std::string profile_;
    float frameTime_;
    std::FILE* out_;
    LevelRow row_;
    eng::ObjectId machine_{};
    bool haveMachine_ = false;
    bool open_ = false;
    bool ended_ = false;
    bool inDuel_ = false;
    bool disarmed_ = false;
    bool interstitialUp_ = false;
    int prevShots_ = 0;
    int32_t coinsAtEnd_ = 0;
    int lastLevel_ = 0;
    int lastAttempt_ = 0;
    int written_ = 0;
};

}  // namespace

int RunWorker(const WorkerArgs& args, std::FILE* rows) {
    std::error_code ec;
    std::filesystem::create_directories(args.dataDir, ec);
    // Must come before the log sink, whose path is taken from this directory.
    eng::DataDir::SetPath(args.dataDir);
    eng::FileLogSink fileLog(eng::DataDir::Path() + "/duel.log");
    eng::Log::SetConsoleLevel(eng::LogLevel::Warning);
    // Both files are chosen before the profile is looked up and the scenes are registered.
    if (!args.profilesFile.empty()) content::SetProfilesFile(args.profilesFile);
    if (!args.levelsFile.empty()) content::SetLevelsFile(args.levelsFile);

    const std::optional<content::PlayerProfile> profile = content::FindProfile(args.profile);
    if (!profile) {
        eng::Log::Error("Balance: no player profile \"" + args.profile + "\"");
        // The sink is a local object, so it is taken out of the log before this function returns.
        eng::Log::RemoveSink(&fileLog);
        return 2;
    }
    // The bot's event lines stay beside the save, for whoever looks into one player's road.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> botLines(std::fopen((args.dataDir + "/bot.txt").c_str(), "w"), &std::fclose);

    eng::Random::InitState(args.seed);
    content::RegisterScenes();
    content::Bot::Options options;
    options.profile = *profile;
    options.levels = args.levels;
    options.seed = args.seed;
    // Null when bot.txt could not be opened; the lines are then dropped and the play goes on. The
    // file is declared before the bot and so outlives it.
    std::FILE* lines = botLines.get();
    options.output = [lines](const std::string& line) {
        if (lines != nullptr) std::fprintf(lines, "%s\n", line.c_str());
    };
    content::Bot bot(options);
    Recorder recorder(args.player, profile->name, options.frameTime, rows);
    eng::SceneManager::LoadScene(content::kStartupScene);
    while (!bot.Done()) {
        bot.Tick();
        recorder.Observe();
    }
    // No new state machine follows the last duel, so its row is written here, before the engine is
    // shut down.
    recorder.Flush();
    eng::Engine::Quit();
    eng::Engine::Reset();
    eng::Log::RemoveSink(&fileLog);
    return bot.Stuck() ? 1 : 0;
}

}  // namespace balance
