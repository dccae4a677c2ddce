#pragma once
// Holding the game while the player is away, and the covers that say why.
//
// A back end reports what the platform tells it; the engine and the game read the result:
//
//   back end (SDL window, web page)        eng::Pause                      engine / game
//   ---------------------------------      ----------------------------    ---------------------------
//   SetHidden(true/false)                  Active(): no game time passes   Engine::Step only draws
//     window minimised, page hidden                                        (nothing at all while
//     (visibilitychange, pagehide)         Cover(): which cover is up      Hidden()); the audio
//   Interrupt(): window lost its focus                                     output is suspended
//   SetOtherTab(true/false)                TakePress(p): a press while a   the game draws Cover()
//     another tab has the game / we        cover is up belongs to it and   over everything
//     got it back                          never reaches Input
//   SetLandscapePhone(true/false)
//   SetPlayHere(callback)                  PLAY HERE pressed -> callback
//
// The covers, most important first:
//   OtherTab       "The game is open in another tab" and a "PLAY HERE" button. A press on the
//                  button calls the back end's PLAY HERE callback, which takes the game over and
//                  then calls SetOtherTab(false). That press counts as the player's tap: the
//                  game goes on at once. If the game comes back without it (the other tab
//                  closed), TAP TO CONTINUE follows.
//   TurnUpright    "TURN YOUR PHONE UPRIGHT", while a phone is held landscape.
//   TapToContinue  after any of the above, and while hidden. The next press anywhere takes the
//                  cover away and is not a tap for the game: the duel goes on in the next frame
//                  without a shot.
// Going hidden, turning a phone sideways and losing the game to another tab each leave
// TAP TO CONTINUE behind, so the game never runs on by itself after the player was away.
//
// The engine tells the audio output when the pause begins and ends (AudioOutput::SetSuspended:
// the SDL device is paused; the web output suspends its AudioContext). The web back end also
// stops asking for animation frames while hidden, and re-reads the save after PLAY HERE
// (the other tab may have changed it) before it calls SetOtherTab(false); reloading the level
// scene then shows that save.
#include <functional>
#include <string_view>

#include "platform/math/Math.h"

namespace eng {

enum class PauseCover { None, TapToContinue, TurnUpright, OtherTab };

class Pause {
public:
    // What a back end says.
    static void SetHidden(bool hidden);
    // The player looked away but the game is still seen (a desktop window lost its focus):
    // held at once, TAP TO CONTINUE drawn.
    static void Interrupt();
    static void SetOtherTab(bool otherTabHasGame);
    static void SetLandscapePhone(bool landscape);
    // Called (on the main thread, inside the press) when PLAY HERE is pressed.
    static void SetPlayHere(std::function<void()> onPlayHere);

    // What the engine and the game read.
    // True while no game time may pass (any cover is up, or the game is hidden).
    static bool Active();
    // True while nobody sees the game: nothing needs drawing.
    static bool Hidden();
    static PauseCover Cover();
    // The cover's words, for drawing.
    static std::string_view Title(PauseCover cover);
    static constexpr std::string_view kPlayHere = "PLAY HERE";

    // A press (screen pixels from the bottom left) while a cover is up: taken, true. The window
    // asks this before anything else sees a press.
    static bool TakePress(Vec2 screenPoint);
    // Where the PLAY HERE button is, as the game lays it out (the game draws the covers).
    // Without one, no press reaches PLAY HERE.
    static void SetPlayHereButton(std::function<bool(Vec2 screenPoint)> contains);

    // Back to running, nothing hidden, no tap awaited; the callbacks stay (Engine::Reset).
    static void Reset();
};

}  // namespace eng
