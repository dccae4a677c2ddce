#pragma once
// A display server that goes away (it crashed, the session ended) takes the window with it.
// Xlib then ends the process from inside whatever call noticed, running the exit handlers while
// the game's frame is still on the stack. Instead the game ends at once and on its own terms:
// one line saying so, the log flushed, exit status 1. The save is always whole on the disk
// (every change is written at once and atomically), so nothing is lost.
namespace duelapp {

// Call once the window is open. Does nothing where the window does not use Xlib.
void EndCleanlyOnLostDisplay();

}  // namespace duelapp
