#include "platform/app/Pause.h"

#include <utility>

namespace eng {

namespace {

struct State {
    bool hidden = false;
    bool otherTab = false;
    bool landscape = false;
    // Set whenever the player was away; cleared by the tap on TAP TO CONTINUE (or PLAY HERE).
    bool awaitingTap = false;
    std::function<void()> playHere;
    std::function<bool(Vec2)> playHereButton;
};

State g;

}  // namespace

void Pause::SetHidden(bool hidden) {
    g.hidden = hidden;
    if (hidden) g.awaitingTap = true;
}

void Pause::Interrupt() { g.awaitingTap = true; }

void Pause::SetOtherTab(bool other) {
    g.otherTab = other;
    if (other) g.awaitingTap = true;
}

void Pause::SetLandscapePhone(bool landscape) {
    g.landscape = landscape;
    if (landscape) g.awaitingTap = true;
}

void Pause::SetPlayHere(std::function<void()> onPlayHere) { g.playHere = std::move(onPlayHere); }
void Pause::SetPlayHereButton(std::function<bool(Vec2)> contains) { g.playHereButton = std::move(contains); }

bool Pause::Active() { return g.hidden || g.otherTab || g.landscape || g.awaitingTap; }
bool Pause::Hidden() { return g.hidden; }

PauseCover Pause::Cover() {
    if (g.otherTab) return PauseCover::OtherTab;
    if (g.landscape) return PauseCover::TurnUpright;
    if (g.awaitingTap || g.hidden) return PauseCover::TapToContinue;
    return PauseCover::None;
}

std::string_view Pause::Title(PauseCover cover) {
    switch (cover) {
        case PauseCover::TapToContinue: return "TAP TO CONTINUE";
        case PauseCover::TurnUpright: return "TURN YOUR PHONE UPRIGHT";
        case PauseCover::OtherTab: return "The game is open in another tab";
        case PauseCover::None: break;
    }
    return {};
}

bool Pause::TakePress(Vec2 p) {
    switch (Cover()) {
        case PauseCover::None: return false;
        case PauseCover::TapToContinue:
            // A press that arrives while hidden (a click that also brings the window back)
            // still counts: the player is looking again.
            g.hidden = false;
            g.awaitingTap = false;
            return true;
        case PauseCover::TurnUpright: return true;
        case PauseCover::OtherTab:
            if (g.playHereButton && g.playHereButton(p)) {
                g.awaitingTap = false;
                // The callback may answer at once (SetOtherTab(false)) or later.
                if (g.playHere) {
                    const std::function<void()> call = g.playHere;
                    call();
                }
            }
            return true;
    }
    return false;
}

void Pause::Reset() { g.hidden = g.otherTab = g.landscape = g.awaitingTap = false; }

}  // namespace eng
