#pragma once
// What the windowed tests share: whether there is a display to draw on, a hidden window with the
// game's view in it, and the folder the pictures go to.
#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/window/Window.h"

namespace content {
class GameView;
}

namespace windowed {

bool HaveDisplay();

// Puts the duel's class-wide flags back (no win, no bonus level, no tutorial), then opens a
// hidden window without vsync at eng::Screen's size and the game's view in it. Reports a fatal
// failure where either does not open: callers check ::testing::Test::HasFatalFailure().
void OpenHiddenWindow(content::GameView& view);
// The same with a window as `options` asks (shown, resizable, ...). A process keeps its first
// window: later calls reuse it whatever they ask.
void OpenWindow(content::GameView& view, const eng::WindowOptions& options);

// The RGBA pixels of `framebuffer` (0: the window's back buffer), w x h from the bottom-left,
// rows packed without padding.
std::vector<uint8_t> ReadPixels(unsigned int framebuffer, int w, int h);

// DUEL_SCREENSHOT_DIR, or a folder of the system's temporary one; made if missing.
std::filesystem::path ScreenshotDir();

}  // namespace windowed
