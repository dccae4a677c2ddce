#pragma once
// The coin balance and what a duel pays, below the game manager: its UpdateCurrency and
// GetEarnings hand on to these, and the upgrades and the bonus level use them directly.
#include <cstdint>

#include "platform/object/Event.h"

namespace game {

class Coins {
public:
    Coins() = delete;

    // Adds `amount` (negative to spend) to AccountData.Currency, saves, and raises `Changed`.
    // No bounds: a purchase checks the balance before it calls.
    static void Add(int32_t amount);
    // A duel's pay: added to AccountData.Currency at once, saved by the caller with the rest of
    // the outcome (one save), and shown later with Show() (the end screen counts it up first).
    static void Credit(int32_t amount);
    // Raises `Changed` for a balance already saved.
    static void Show();
    // A duel at account level `level` pays level x 100 + 100 and the bottles broken in this
    // scene; a loss 35 % of it.
    static int32_t DuelPay(int32_t level, bool won);

    // Raised after every change of the balance, once it is saved: the HUD's coin display
    // listens. Class-wide, so a listener need not find anyone to subscribe.
    static inline eng::Event<> Changed;
};

}  // namespace game
