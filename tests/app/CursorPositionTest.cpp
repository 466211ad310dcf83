#include "scene/GameFixture.h"

#include <gtest/gtest.h>

namespace {

// Screen positions are framebuffer pixels: where the framebuffer is larger than the window
// (HiDPI), cursor positions are scaled up so a click lands where the button is drawn.
class CursorPosition : public GameFixture {};

TEST_F(CursorPosition, IsStoredInFramebufferPixels) {
    moveCursor(100.0, 50.0);
    EXPECT_EQ(app->cursorX, 100.0f); // on X11 window and framebuffer agree
    EXPECT_EQ(app->cursorY, 50.0f);

    // A framebuffer twice the window's size, as on a HiDPI screen.
    Callbacks::framebufferSize(app->window, 1280, 1280);
    moveCursor(100.0, 50.0);
    EXPECT_EQ(app->cursorX, 200.0f);
    EXPECT_EQ(app->cursorY, 100.0f);
}

TEST_F(CursorPosition, AnEmptyFramebufferLeavesPositionsUnscaled) {
    Callbacks::framebufferSize(app->window, 0, 0);
    EXPECT_EQ(app->framebufferWidth, 0);
    moveCursor(100.0, 50.0);
    EXPECT_EQ(app->cursorX, 100.0f);
    EXPECT_EQ(app->cursorY, 50.0f);
    frame(0.01); // nothing breaks while minimised
    Callbacks::framebufferSize(app->window, 640, 640);
    frame(0.01);
    EXPECT_EQ(app->framebufferHeight, 640);
}

} // namespace
