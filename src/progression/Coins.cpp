/*
 * Changes the account's coin balance and works out a duel's pay, which takes in the bonus level's
 * bottle earnings when a BonusLevelMgr exists.
 */
#include "progression/Coins.h"

#include "account/AccountMgr.h"
#include "platform/math/Math.h"
#include "progression/BonusLevelMgr.h"

namespace game {

void Coins::Add(int32_t amount) {
    AccountMgr::AccountData.Currency += amount;
    AccountMgr::Save();
    Changed.Raise();
}

void Coins::Credit(int32_t amount) { AccountMgr::AccountData.Currency += amount; }

void Coins::Show() { Changed.Raise(); }

// Lost at level 3 with no bottles: 400 x 0.35 = 140.
int32_t Coins::DuelPay(int32_t level, bool won) {
    const BonusLevelMgr* bonus = BonusLevelMgr::Instance();
    const int32_t base = level * 100 + 100 + (bonus != nullptr ? bonus->BonusEarnings : 0);
    if (won) return base;
    return eng::R(static_cast<float>(base) * 0.35f);
}

}  // namespace game
