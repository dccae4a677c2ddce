#pragma once
// Keeps a duel going for as long as a benchmark wants: a tap on the crosshair every so often
// (shots, hits, headshot and damage pop-ups), the reload button once the magazine is empty,
// and an enemy whose health is topped up so that he never dies.
#include <cstdint>

#include "duel/Crosshair.h"
#include "duel/GameState.h"
#include "fighters/PlayerController.h"
#include "flow/StateMachine.h"
#include "platform/engine/Engine.h"
#include "platform/input/Input.h"
#include "platform/object/GameObject.h"
#include "platform/ui/Button.h"
#include "world/GameMgr.h"

namespace bench {

class DuelDriver {
public:
    static constexpr int32_t kEnemyHealth = 1000000000;
    static constexpr uint64_t kTapEvery = 12;
    static constexpr uint64_t kReloadAfter = 10;

    explicit DuelDriver(game::GameState& duel) : duel_(duel) {}

    // Input for the coming frame. False once the duel is over (it should never be).
    bool Plan() {
        game::StateMachine* machine = game::StateMachine::Instance();
        if (machine == nullptr || machine->CurrentState != machine->GameState.get()) return false;
        game::GameMgr* gm = game::GameMgr::Instance();
        game::PlayerController* enemy = gm->Enemy.get();
        if (enemy != nullptr && enemy->Health < kEnemyHealth / 2) enemy->Health = enemy->MaxHealth = kEnemyHealth;
        ++frame_;
        if (duel_.AllowShoot) {
            waiting_ = 0;
            if (frame_ % kTapEvery == 0) {
                const eng::Vec3 at = gm->Crosshair->position();
                eng::Input::ScriptTap(at.x, at.y);
                ++taps;
            }
        } else if (duel_.ShotsFired >= game::GameState::kMagazine) {
            eng::Button* reload = gm->ReloadButton.get();
            if (++waiting_ == kReloadAfter && reload != nullptr && reload->gameObject().activeInHierarchy() && reload->Press()) {
                ++reloads;
            }
        }
        return true;
    }

    uint64_t taps = 0;
    uint64_t reloads = 0;

private:
    game::GameState& duel_;
    uint64_t frame_ = 0;
    uint64_t waiting_ = 0;
};

}  // namespace bench
