// The desktop window itself resized in the middle of a duel: the window system is asked for a
// new size (SDL_SetWindowSize), the size comes back through the window's own events into the
// game, and the player's clicks, sent to the window as a mouse would, strike as before. A
// process of its own, so that its window is a resizable one; unmapped, so that the other
// tests' windows on the same display cannot take its focus (which would hold the game). Needs
// a display (./test gives it a virtual one); skips without one.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "content/ContentFixture.h"
#include "content/GameView.h"
#include "duel/Crosshair.h"
#include "fighters/PlayerController.h"
#include "platform/camera/Camera.h"
#include "platform/engine/Engine.h"
#include "platform/object/GameObject.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/screen/Screen.h"
#include "platform/window/Window.h"
#include "support/LevelDriver.h"
#include "support/Windowed.h"
#include "world/GameMgr.h"

using namespace game;
using eng::Engine;

namespace {

using namespace level_test;

struct WindowResizeTest : ContentTest {
    content::GameView view;
    SDL_Window* window = nullptr;

    void SetUp() override {
        if (!windowed::HaveDisplay()) GTEST_SKIP() << "no display (run under xvfb-run -a)";
        ContentTest::SetUp();
        eng::WindowOptions o;
        o.width = 540;
        o.height = 960;
        o.resizable = true;
        o.vsync = false;
        o.hidden = true;
        windowed::OpenWindow(view, o);
        if (HasFatalFailure()) return;
        window = SDL_GL_GetCurrentWindow();
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override {
        if (!view.open()) return;
        ContentTest::TearDown();
        view.Close();
    }

    // As the game's loop does: the window's events, then a frame.
    static void Frame() {
        eng::Window::PumpEvents();
        Engine::Step();
    }
    // Asks the window system for a new size and runs frames until the window's events have
    // brought it to the game.
    bool Resize(int w, int h) {
        SDL_SetWindowSize(window, w, h);
        for (int i = 0; i < 200; ++i) {
            Frame();
            if (eng::Screen::width == w && eng::Screen::height == h) return true;
            SDL_Delay(5);
        }
        return false;
    }
    // A left click at a screen point (pixels from the bottom left), sent to the window as the
    // mouse sends it: down in one frame, up in the next.
    void Click(eng::Vec3 at) {
        int ww = 0, wh = 0;
        SDL_GetWindowSize(window, &ww, &wh);
        const float sx = static_cast<float>(ww) / static_cast<float>(eng::Screen::width);
        const float sy = static_cast<float>(wh) / static_cast<float>(eng::Screen::height);
        for (const Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            SDL_Event e{};
            e.type = type;
            e.button.windowID = SDL_GetWindowID(window);
            e.button.which = 0;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.button.clicks = 1;
            e.button.x = static_cast<int>(at.x * sx);
            e.button.y = static_cast<int>((static_cast<float>(eng::Screen::height) - at.y) * sy);
            SDL_PushEvent(&e);
            Frame();
        }
    }
    // The second duel (the enemy fires), started, with one shot fired, all by clicks.
    void DuelAfterOneShot() {
        ASSERT_TRUE(Resize(540, 960));
        SaveAccount(2, 0);
        LoadLevel();
        Click(eng::Vec3(270.f, 650.f, 0.f));
        ASSERT_TRUE(RunUntil([] { return In(Machine().GameState.get()) && Machine().GameState->AllowShoot; }, 600));
        ClickAtCrosshair();
    }
    // A shot's click; the crosshair's pause after the shot is over when it returns.
    void ClickAtCrosshair() {
        Click(GameMgr::Instance()->Crosshair->position());
        for (int i = 0; i < 8; ++i) Frame();
    }
    // What the aim ray meets at the crosshair now: the collider's name, or "" for nothing.
    static std::string UnderCrosshair() {
        GameMgr& gm = *GameMgr::Instance();
        eng::RaycastHit hit;
        if (!eng::Physics::Raycast(gm.MainCamera->ScreenPointToRay(gm.Crosshair->position()), hit)) return "";
        return hit.collider->gameObject().name();
    }
    // Enemy health taken by five clicks at the crosshair as it wanders.
    float FiveClicks() {
        PlayerController& enemy = *GameMgr::Instance()->Enemy;
        const float before = static_cast<float>(enemy.Health);
        for (int i = 0; i < 5 && !enemy.IsDead(); ++i) ClickAtCrosshair();
        return before - static_cast<float>(enemy.Health);
    }
};

TEST_F(WindowResizeTest, ClicksAfterTheWindowIsResizedMidDuelStrikeAsBefore) {
    // Wider than tall, and a smaller portrait window.
    const std::vector<std::pair<int, int>> sizes = {{960, 540}, {405, 720}};
    for (const auto& [w, h] : sizes) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        // The same duel (same draws) left at its size, for what five clicks take.
        ContentTest::TearDown();
        ContentTest::SetUp();
        DuelAfterOneShot();
        const float unresized = FiveClicks();
        ASSERT_GT(unresized, 0.f) << "the duel this compares with strikes";

        ContentTest::TearDown();
        ContentTest::SetUp();
        DuelAfterOneShot();
        GameMgr& gm = *GameMgr::Instance();
        gm.Crosshair->Speed = 0.f;  // held still across the resize, to compare what it is over
        Frame();
        const eng::Vec3 aimedAt = gm.MainCamera->ScreenToWorldPoint(gm.Crosshair->position());
        const std::string under = UnderCrosshair();
        ASSERT_TRUE(Resize(w, h)) << "the window's events bring the new size (" << eng::Screen::width << "x"
                                  << eng::Screen::height << ")";
        EXPECT_EQ(eng::Window::drawableWidth(), w);
        EXPECT_EQ(eng::Window::drawableHeight(), h);
        Engine::RunFrames(2);
        EXPECT_LT(glm::distance(gm.MainCamera->ScreenToWorldPoint(gm.Crosshair->position()), aimedAt), 0.01f)
            << "the crosshair stands over the same spot of the street";
        EXPECT_EQ(UnderCrosshair(), under);
        gm.Crosshair->Speed = Crosshair::kSpeed;
        EXPECT_GE(FiveClicks(), unresized * 0.5f) << "clicks after the resize strike";
    }
}

}  // namespace
