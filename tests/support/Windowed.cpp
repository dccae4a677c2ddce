/*
 * Opens a window with the game's view in it and reads back what was drawn. OpenHiddenWindow only
 * fills in the options and leaves the work to OpenWindow. ReadPixels makes GL calls, so it needs a
 * current context.
 */
#include "support/Windowed.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "content/GameView.h"
#include "duel/GameState.h"
#include "platform/gl/GL.h"
#include "platform/window/Window.h"
#include "progression/BonusLevelMgr.h"
#include "ui/TutorialMgr.h"

namespace windowed {

std::vector<uint8_t> ReadPixels(unsigned int framebuffer, int w, int h) {
    // The cast comes first so that the whole product is computed as size_t, not int.
    std::vector<uint8_t> px(static_cast<std::size_t>(w) * h * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    // Only the window's own framebuffer has a back buffer; GL refuses GL_BACK for a framebuffer
    // object.
    if (framebuffer == 0) glReadBuffer(GL_BACK);
    // With an alignment of 8, a row 3 pixels wide (12 bytes) would be padded to 16 and overrun the
    // vector.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    return px;
}

bool HaveDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    // A variable set to an empty string counts as unset.
    return (x != nullptr && *x != '\0') || (w != nullptr && *w != '\0');
}

void OpenWindow(content::GameView& view, const eng::WindowOptions& options) {
    game::GameState::Win = false;
    game::BonusLevelMgr::BonusLevel = false;
    game::TutorialMgr::TutorialActive = false;
    ASSERT_TRUE(eng::Window::Open(options));
    ASSERT_TRUE(view.Open());
}

void OpenHiddenWindow(content::GameView& view) {
    eng::WindowOptions o;
    o.hidden = true;  // the renderer draws into a frame of the screen's size, read back for the checks
    o.vsync = false;
    o.resizable = false;
    OpenWindow(view, o);
}

std::filesystem::path ScreenshotDir() {
    const char* named = std::getenv("DUEL_SCREENSHOT_DIR");
    std::filesystem::path dir = named != nullptr && *named != '\0' ? std::filesystem::path(named)
                                                                   : std::filesystem::temp_directory_path() / "duel-screenshots";
    std::filesystem::create_directories(dir);
    return dir;
}

}  // namespace windowed
