#pragma once

#include "app/Application.h"
#include "app/Settings.h"
#include "gui/Label.h"
#include "platform/Gl.h"
#include "support/WholeGame.h"

#include <functional>
#include <string>

// The whole game in its 640 x 640 window (under Xvfb), driven frame by frame and fed input
// through the window callbacks exactly as GLFW calls them: a WholeGame, started.
class GameHarness : public WholeGame {
public:
    explicit GameHarness(const std::string& resourcesFolder = QUORVEL_RESOURCES_DIR)
        : WholeGame({}, resourcesFolder) {
        start();
    }
    // configure may change the settings before the Application is built from them.
    explicit GameHarness(const std::function<void(Settings&)>& configure) : WholeGame(configure) { start(); }

    void key(int key, int action) { Callbacks::key(app->window, key, 0, action, 0); }
    // A press and its release.
    void tap(int k) {
        key(k, GLFW_PRESS);
        key(k, GLFW_RELEASE);
    }
    void moveTo(double x, double y) { Callbacks::cursorPosition(app->window, x, y); }
    void mouse(int button, int action) { Callbacks::mouseButton(app->window, button, action, 0); }
    void click(int button = GLFW_MOUSE_BUTTON_LEFT) {
        mouse(button, GLFW_PRESS);
        mouse(button, GLFW_RELEASE);
    }
    // Moves onto the middle of a widget's text box and clicks there.
    void clickOn(const Gui::Label& widget, int button = GLFW_MOUSE_BUTTON_LEFT) {
        moveTo((widget.rect.left + widget.rect.right) / 2.0f, (widget.rect.top + widget.rect.bottom) / 2.0f);
        click(button);
    }
    void scroll(double dy) { Callbacks::scroll(app->window, 0.0, dy); }
    void resize(int width, int height) { Callbacks::framebufferSize(app->window, width, height); }
    // One frame as the main loop runs it, with a chosen frame time and no event polling.
    void frame(double dt = 1.0 / 60.0) {
        app->drawFrame();
        glfwSwapBuffers(app->window);
        app->advance(dt);
    }
};
