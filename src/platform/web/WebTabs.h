#pragma once
// One tab plays. Two tabs of the page would each save over the other's progress, so the game
// belongs to one tab at a time: the tab that holds the browser's lock "duel-game" (the Web
// Locks API), or, where a page has no locks (an insecure address), the tab that claimed it last
// on a BroadcastChannel. A tab without the game shows a cover with PLAY HERE, never writes the
// data folder to IndexedDB and keeps no events; PLAY HERE takes the game over, and the tab
// that had it then shows the same cover. A tab waiting behind the cover gets the game by
// itself when the one that had it closes.
namespace eng::web {

// Asks for the game; `answered` is called once, from a later turn of the browser's loop.
void ClaimGame(void (*answered)());
// Whether this tab has the game now.
bool HoldsGame();
// PLAY HERE: takes the game from the tab that has it.
void TakeGameOver();
// Called when this tab loses the game to another, and when it gets it (back) later: by its own
// PLAY HERE, or because the tab that had it closed.
void SetGameHandlers(void (*lost)(), void (*regained)());

}  // namespace eng::web
