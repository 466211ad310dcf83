#include "app/GameMain.h"

#include "app/Application.h"
#include "app/Settings.h"
#include "platform/Folders.h"
#include "platform/Gl.h"
#include "platform/StorageWeb.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <cmath>
#include <memory>

// The game in a web page. The browser owns the loop: it calls pageFrame once per page frame
// (requestAnimationFrame) and delivers input between those calls, never inside one. The
// game starts in the first page frame after the browser's copy of the data folder has been
// read, and the page never ends it.

namespace {

struct PageGame {
    std::function<void(Application&)> prepare;
    std::function<void()> afterFrame;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<Application> application;
};

// The canvas's backing store is its CSS size times the screen's pixel ratio, so the game
// draws one pixel per screen pixel on HiDPI screens. GLFW hears of the new size from the
// canvas and calls the game's size callbacks; pointer positions arrive scaled to the backing
// store (emscripten divides by the canvas's CSS size).
void fitCanvas() {
    double cssWidth = 0.0;
    double cssHeight = 0.0;
    if (emscripten_get_element_css_size("#canvas", &cssWidth, &cssHeight) != EMSCRIPTEN_RESULT_SUCCESS) {
        return;
    }
    const double ratio = emscripten_get_device_pixel_ratio();
    const int width = static_cast<int>(std::lround(cssWidth * ratio));
    const int height = static_cast<int>(std::lround(cssHeight * ratio));
    EM_ASM(Module.fitCanvas($0, $1), width, height);
}

EM_BOOL onResize(int, const EmscriptenUiEvent*, void*) {
    fitCanvas();
    return EM_FALSE;
}

// GLFW forgets the keys when the page loses focus but not the mouse buttons: those are let
// go here, through GLFW, as a desktop's window system lets them go when its window loses
// focus.
EM_BOOL onBlur(int, const EmscriptenFocusEvent*, void*) {
    EM_ASM(Module.releaseMouseButtons());
    return EM_FALSE;
}

// The page's wheel reports the distance a page would scroll, in CSS pixels, downward
// positive; the game counts notches, upward positive. Browsers scroll 100 pixels a notch.
void scrollFromPage(GLFWwindow* window, double dx, double dy) {
    Callbacks::scroll(window, -dx / 100.0, -dy / 100.0);
}

bool startGame(PageGame& game) {
    game.settings = std::make_unique<Settings>();
    game.settings->resetToDefaults();
    game.settings->dataFolder = Folders::userDataFolder();
    game.settings->resourcesFolder = Folders::resourcesFolder();
    game.settings->loadSettings();
    // No media worker: the page's data package has the files in memory already.
    game.application = std::make_unique<Application>(*game.settings);
    if (game.prepare) {
        game.prepare(*game.application);
    }
    // The canvas is opaque: with alpha bits the page would show through the clear colour.
    // glfwInit keeps hints given after an earlier glfwInit, so Application::start's own call
    // leaves this one in place.
    glfwInit();
    glfwWindowHint(GLFW_ALPHA_BITS, 0);
    if (game.application->start() >= 0) {
        return false;
    }
    glfwSetScrollCallback(game.application->window, scrollFromPage);
    emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, onResize);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, onBlur);
    fitCanvas();
    EM_ASM(if (Module.onGameStarted) Module.onGameStarted());
    return true;
}

void pageFrame(void* argument) {
    PageGame& game = *static_cast<PageGame*>(argument);
    if (!game.application) {
        if (!Storage::loaded()) {
            return;
        }
        if (!startGame(game)) {
            emscripten_cancel_main_loop();
            return;
        }
    }
    game.application->pageFrame();
    if (game.afterFrame) {
        game.afterFrame();
    }
}

} // namespace

int playGame(const std::function<void(Application&)>& prepare, const std::function<void()>& afterFrame) {
    Storage::mount(Folders::userDataFolder());
    // Kept for the life of the page: the browser calls pageFrame with it until the tab closes.
    auto* game = new PageGame{prepare, afterFrame, nullptr, nullptr};
    // Never returns: the page's frames drive the game from here on.
    emscripten_set_main_loop_arg(pageFrame, game, 0, 1);
    return 0;
}
