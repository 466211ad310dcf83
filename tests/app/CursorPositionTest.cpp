#include "support/GameFixture.h"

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

// On X11 a resize reaches the game only through queued events; on Windows the size
// callbacks run during the resize call itself, so there is no queued moment to test. Linux only.
#ifndef _WIN32
// A cursor event queued before a resize is handled when the window system already has the
// new window size but the size callbacks have not run yet. It must be scaled by the sizes
// the game last got together, not by the old framebuffer over the new window.
TEST_F(CursorPosition, AnEventQueuedBeforeAResizeIsScaledByTheSizesThatBelongTogether) {
    glfwSetWindowSize(app->window, 800, 800);
    int width = 0;
    int height = 0;
    glfwGetWindowSize(app->window, &width, &height);
    ASSERT_EQ(width, 800) << "the window system has the new size at once";
    ASSERT_EQ(app->framebufferWidth, 640) << "and the callbacks have not run";
    moveCursor(100.0, 50.0);
    EXPECT_EQ(app->cursorX, 100.0f);
    EXPECT_EQ(app->cursorY, 50.0f);

    // Once the events arrive, both sizes move together.
    for (int i = 0; i < 200 && (app->framebufferWidth != 800 || app->windowWidth != 800); ++i) {
        glfwWaitEventsTimeout(0.01);
    }
    EXPECT_EQ(app->framebufferWidth, 800);
    EXPECT_EQ(app->windowWidth, 800);
    moveCursor(100.0, 50.0);
    EXPECT_EQ(app->cursorX, 100.0f);
    EXPECT_EQ(app->cursorY, 50.0f);
}
#endif

// On X11 a resize reaches the game only through queued events; on Windows the size
// callbacks run during the resize call itself, so there is no queued moment to test. Linux only.
#ifndef _WIN32
// The click that follows lands on the button under the pointer, not on the one at 0.8 of
// its position.
TEST_F(CursorPosition, AClickAfterAQueuedResizeActivatesTheButtonUnderThePointer) {
    app->showView(app->mainMenu);
    const Gui::Button& exit = app->mainMenu.exitButton;
    const double x = (exit.rect.left + exit.rect.right) / 2;
    const double y = (exit.rect.top + exit.rect.bottom) / 2;
    glfwSetWindowSize(app->window, 800, 800);
    moveCursor(x, y);
    EXPECT_TRUE(exit.selected);
    EXPECT_EQ(app->mainMenu.selectedIndex, 3);
}
#endif

} // namespace
