#include "app/Application.h"

#include "platform/Gl.h"

#include <cstdio>

namespace {

// The Board's held flag for each of the 17 camera bindings, in the order they are matched.
struct HeldBinding {
    KeyAction action;
    bool Board::*flag;
};

constexpr HeldBinding heldBindings[] = {
    {Contract, &Board::heldContract},     {Expand, &Board::heldExpand},
    {ViewBack, &Board::heldViewBack},     {ViewTop, &Board::heldViewTop},
    {ViewFront, &Board::heldViewFront},   {ViewLeft, &Board::heldViewLeft},
    {ViewHome, &Board::heldViewHome},     {ViewRight, &Board::heldViewRight},
    {ViewBottom, &Board::heldViewBottom}, {PitchPlus, &Board::heldPitchPlus},
    {PitchMinus, &Board::heldPitchMinus}, {RollMinus, &Board::heldRollMinus},
    {RollPlus, &Board::heldRollPlus},     {YawMinus, &Board::heldYawMinus},
    {YawPlus, &Board::heldYawPlus},       {ZoomIn, &Board::heldZoomIn},
    {ZoomOut, &Board::heldZoomOut},
};

// The first camera binding on this key, or null.
bool Board::*heldFlagFor(const Settings& settings, int key) {
    for (const HeldBinding& binding : heldBindings) {
        if (settings.keyBindings[binding.action] == key) {
            return binding.flag;
        }
    }
    return nullptr;
}

} // namespace

namespace Callbacks {

void error(int, const char* description) {
    std::printf("%s\n", description);
    std::fflush(stdout);
}

void key(GLFWwindow*, int key, int scancode, int action, int mods) {
    Application& app = *theApplication;
    const bool consumed = app.currentView->onKey(key, scancode, action, mods);
    bool Board::*flag = heldFlagFor(*app.settings, key);
    if (flag == nullptr) {
        return;
    }
    if (!consumed) {
        app.board.*flag = action == GLFW_PRESS || action == GLFW_REPEAT;
    } else if (action == GLFW_RELEASE) {
        // A screen that swallows the release must not leave the camera moving forever.
        app.board.*flag = false;
    }
}

void mouseButton(GLFWwindow*, int button, int action, int) {
    Application& app = *theApplication;
    if (button == GLFW_MOUSE_BUTTON_LEFT || button == GLFW_MOUSE_BUTTON_RIGHT ||
        button == GLFW_MOUSE_BUTTON_MIDDLE) {
        if (action == GLFW_PRESS) {
            app.buttonDown[button] = true;
        } else if (action == GLFW_RELEASE) {
            // Cleared before the screen sees the release, so a screen change it causes does
            // not count this button as still down.
            app.buttonDown[button] = false;
            if (app.releaseIgnored[button]) {
                app.releaseIgnored[button] = false;
                return;
            }
        }
    }
    Board& board = app.board;
    // Another button going down while the middle one is held calls the opening off.
    if (action == GLFW_PRESS && button != GLFW_MOUSE_BUTTON_MIDDLE) {
        board.endOpenAround();
    }
    if (app.currentView->onMouseButton(button, action)) {
        return;
    }
    if (button == GLFW_MOUSE_BUTTON_MIDDLE) {
        // Opens around the number under the pointer; never a drag.
        if (action == GLFW_PRESS) {
            board.beginOpenAround();
        } else if (action == GLFW_RELEASE && board.openingAround) {
            board.aimAtCursor();
            board.openAround();
            board.endOpenAround();
        }
        return;
    }
    const CameraDragButton dragButton = app.settings->cameraDragButton;
    if (button != GLFW_MOUSE_BUTTON_LEFT && button != GLFW_MOUSE_BUTTON_RIGHT) {
        return;
    }
    const bool allowed = dragButton == CameraDragButton::Both ||
                         dragButton == (button == GLFW_MOUSE_BUTTON_LEFT ? CameraDragButton::LeftButton
                                                                         : CameraDragButton::RightButton);
    if (action == GLFW_PRESS) {
        if (allowed && board.pressedButton == -1) {
            board.pressedButton = button;
            board.dragAnchor = {app.cursorX, app.cursorY};
        }
    } else if (action == GLFW_RELEASE) {
        if (!board.dragging) {
            // The cursor may have moved (or the wheel turned, the window changed, the camera
            // keys acted) since the ray was last made; the click acts on what is under it now.
            board.aimAtCursor();
            if (button == GLFW_MOUSE_BUTTON_LEFT) {
                board.reveal();
            } else {
                board.toggleMark();
            }
        }
        if (board.pressedButton == button) {
            board.dragging = false;
            board.pressedButton = -1;
            board.cursorMoved(app.cursorX, app.cursorY);
        }
    }
}

void cursorPosition(GLFWwindow*, double x, double y) {
    Application& app = *theApplication;
    // Screen positions are framebuffer pixels; on HiDPI screens the cursor arrives in
    // window coordinates. Both sizes are the ones their callbacks last delivered: asking the
    // window system now could pair an old framebuffer with a new window size while a resize
    // is still queued behind this event.
    // A minimised (0 x 0) window keeps positions unscaled rather than collapsing them to 0.
    if (app.framebufferWidth > 0 && app.framebufferHeight > 0 && app.windowWidth > 0 &&
        app.windowHeight > 0) {
        x *= static_cast<double>(app.framebufferWidth) / app.windowWidth;
        y *= static_cast<double>(app.framebufferHeight) / app.windowHeight;
    }
    app.cursorX = static_cast<float>(x);
    app.cursorY = static_cast<float>(y);
    if (!app.currentView->onCursorMove(app.cursorX, app.cursorY)) {
        app.board.cursorMoved(app.cursorX, app.cursorY);
    }
}

void scroll(GLFWwindow*, double, double dy) {
    Application& app = *theApplication;
    const float offset = static_cast<float>(dy);
    if (app.currentView->onScroll(offset)) {
        return;
    }
    // A notch towards the screen comes a tenth of the farthest distance closer.
    app.camera.zoomBy(app.camera.maxDistance * offset / -10.0f);
}

void framebufferSize(GLFWwindow*, int width, int height) {
    Application& app = *theApplication;
    app.framebufferWidth = width;
    app.framebufferHeight = height;
    glViewport(0, 0, width, height);
    app.currentView->layout();
}

void windowSize(GLFWwindow*, int width, int height) {
    Application& app = *theApplication;
    app.windowWidth = width;
    app.windowHeight = height;
}

} // namespace Callbacks
