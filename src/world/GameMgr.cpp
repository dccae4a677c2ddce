#include "world/GameMgr.h"

#include <string>

#include "account/AccountMgr.h"
#include "base/SceneNames.h"
#include "fighters/AvatarUI.h"
#include "fighters/PPSEffects.h"
#include "fighters/Player.h"
#include "platform/anim/IKChain.h"
#include "platform/camera/Camera.h"
#include "platform/log/Log.h"
#include "platform/object/GameObject.h"
#include "platform/object/Transform.h"
#include "progression/BonusLevelMgr.h"
#include "progression/Coins.h"

namespace game {

namespace {

int32_t SkinsOf(const PlayerController* fighter) {
    const eng::Transform* skins = fighter != nullptr ? fighter->SkinParent.get() : nullptr;
    return skins != nullptr ? skins->childCount() : 0;
}

}  // namespace

void GameMgr::Awake() {
    // The picture comes from the camera tagged as main, the aim from this one: they must agree.
    if (eng::Camera* camera = MainCamera.get(); camera != nullptr && !camera->gameObject().CompareTag(tags::kMainCamera)) {
        eng::Log::Error("[GameMgr] MainCamera \"" + camera->gameObject().name() + "\" is not tagged \"MainCamera\" in the scene");
    }
    // A loaded skin id must name a skin that this scene's fighters have.
    AccountMgr::Load(AccountLimits{SkinsOf(Player.get()), SkinsOf(Enemy.get())});
    game::Player::Hit.Subscribe(*this, [this] {
        if (PPSEffects) PPSEffects->PlayerHitEffect(MainCamera.get());
    });
    BonusLevelMgr::Activated.Subscribe(*this, [this] {
        if (PlayerController* enemy = Enemy.get()) {
            if (game::AvatarUI* avatar = enemy->AvatarUI.get()) avatar->gameObject().SetActive(false);
            enemy->gameObject().SetActive(false);
        }
    });
}

void GameMgr::UpdateCurrency(int32_t amount) { Coins::Add(amount); }

int32_t GameMgr::GetEarnings(bool won) const { return Coins::DuelPay(AccountMgr::AccountData.Level, won); }

int32_t GameMgr::GetEarnings(const DuelOutcome& outcome) const {
    return Coins::DuelPay(outcome.Won ? outcome.Level + 1 : outcome.Level, outcome.Won);
}

namespace {

// Shows element `index`; false (and an error of the scene set-up) when the list is too short.
bool ShowElement(const std::vector<eng::Ref<eng::GameObject>>& list, size_t index, const char* what) {
    if (index >= list.size()) {
        eng::Log::Error("[GameMgr] " + std::string(what) + " " + std::to_string(index) + " is missing from the scene");
        return false;
    }
    if (eng::GameObject* go = list[index].get()) {
        go->SetActive(true);
    } else {
        eng::Log::Error("[GameMgr] " + std::string(what) + " " + std::to_string(index) + " is not set in the scene");
    }
    return true;
}

}  // namespace

void GameMgr::SetVariety(const game::Variety& variety) {
    if (BonusLevelMgr::BonusLevel) return;
    // A missing element stops the rest, as a broken scene set-up should be noticed, not patched.
    if (variety.ChestArmor && !ShowElement(Armor, 0, "Armor")) return;
    if (variety.HeadArmor && !ShowElement(Armor, 1, "Armor")) return;
    if (variety.LegArmor && (!ShowElement(Armor, 2, "Armor") || !ShowElement(Armor, 3, "Armor"))) return;
    if (variety.RightBarrel && !ShowElement(ExplodingBarrels, 0, "ExplodingBarrels")) return;
    if (variety.MiddleBarrel && !ShowElement(ExplodingBarrels, 1, "ExplodingBarrels")) return;
    if (variety.LeftBarrel && !ShowElement(ExplodingBarrels, 2, "ExplodingBarrels")) return;
}

void GameMgr::SetVariety(const std::optional<game::Variety>& variety) {
    if (variety) SetVariety(*variety);
}

FighterStats GameMgr::PlayerStats() const {
    if (const game::Player* player = Player.get()) return FighterStats{player->Health, player->Damage};
    // The fighter would have taken exactly these from the upgrades.
    eng::Log::Error("[GameMgr] Player is not set in the scene; using the stats of the bought upgrades");
    return game::Player::StatsFor(AccountMgr::AccountData.Upgrades);
}

}  // namespace game
