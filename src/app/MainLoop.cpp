#include "app/Application.h"

#include "platform/EndRequest.h"
#include "platform/Gl.h"

int Application::run(const std::function<void()>& afterFrame) {
    const int startResult = start();
    if (startResult >= 0) {
        return startResult;
    }
    while (running) {
        frame();
        if (afterFrame) {
            afterFrame();
        }
    }
    return teardown();
}

int Application::start() {
    exitCode = 0;
    if (!glfwInit()) {
        running = false;
        return 1;
    }
    // Installed after glfwInit, so a failure inside glfwInit itself is not reported.
    glfwSetErrorCallback(Callbacks::error);
    window = glfwCreateWindow(640, 640, "Quorvel", nullptr, nullptr);
    if (window == nullptr) {
        running = false;
        exitCode = 2;
        return teardown();
    }
    glfwMakeContextCurrent(window);
    glfwGetFramebufferSize(window, &framebufferWidth, &framebufferHeight);
    glfwGetWindowSize(window, &windowWidth, &windowHeight);
    setViewport();

    glfwSetCursorPosCallback(window, Callbacks::cursorPosition);
    glfwSetKeyCallback(window, Callbacks::key);
    glfwSetMouseButtonCallback(window, Callbacks::mouseButton);
    glfwSetScrollCallback(window, Callbacks::scroll);
    // The drawable size, not the window size: they differ on HiDPI screens.
    glfwSetFramebufferSizeCallback(window, Callbacks::framebufferSize);
    glfwSetWindowSizeCallback(window, Callbacks::windowSize);
    EndRequest::saveAtSessionEnd(window, [this] { finishSaving(); });

    setFixedGlState();

    previousTime = glfwGetTime();
    resources.uploadPendingTextures();
    currentView->layout();

    // Behind the main menu: a fresh Simple board, but no game under way.
    difficulty = 0;
    const Gui::Difficulty& simple = Gui::difficulties[difficulty];
    board.setup(simple.edge, simple.edge, simple.edge, simple.bombs);
    newGame();
    gameState = NoGame;
    return -1;
}

void Application::setViewport() {
    glViewport(0, 0, framebufferWidth, framebufferHeight);
}

// The fixed state the whole game relies on; the board drawing enables face culling for itself
// and the 2D pass disables it again.
void Application::setFixedGlState() {
    glAlphaFunc(GL_GEQUAL, 0.1f);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glClearColor(0.87f, 0.75f, 0.5f, 0.0f);
    glClearDepth(1.0);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glDepthRange(0.0, 1.0);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glEnable(GL_ALPHA_TEST);
    glEnable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
}

bool Application::restoreGlState() {
    setViewport();
    setFixedGlState();
    return resources.uploadTexturesAgain();
}

void Application::drawFrame() {
    board.render();

    // The screen's own layer lies in front of the whole board, and its quads are drawn in
    // order over each other: no depth to test, so no depth buffer to clear for it either.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, framebufferWidth, framebufferHeight, 0.0, 0.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glPolygonMode(GL_FRONT, GL_FILL);

    Gui::View* view = currentView;
    if (view->dimBackground) {
        glBegin(GL_QUADS);
        colouredCorner(0.0f, 0.0f, 0.0f, 0.5f, 0, framebufferHeight);
        colouredCorner(0.0f, 0.0f, 0.0f, 0.5f, framebufferWidth, framebufferHeight);
        colouredCorner(0.0f, 0.0f, 0.0f, 0.5f, framebufferWidth, 0);
        colouredCorner(0.0f, 0.0f, 0.0f, 0.5f, 0, 0);
        glEnd();
    }
    for (Gui::Button* button : view->buttons) {
        if (button->visible) {
            button->draw();
        }
    }
    for (Gui::Label* label : view->labels) {
        if (label->visible) {
            label->draw();
        }
    }
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glEnable(GL_DEPTH_TEST);
}

void Application::advance(double dt) {
    if (gameState == Running) {
        elapsedTime += dt;
    }
    board.update(dt);
    currentView->update(dt);
    collectSaves();
    // A signal or the session's end closes the game like the window's close button.
    if ((window != nullptr && glfwWindowShouldClose(window)) || EndRequest::requested()) {
        quit();
    }
}

void Application::frame() {
    drawFrame();
    glfwSwapBuffers(window);
    const double now = glfwGetTime();
    const double dt = now - previousTime;
    previousTime = now;
    glfwPollEvents();
    advance(dt);
}

void Application::pageFrame() {
    const double now = glfwGetTime();
    const double dt = now - previousTime;
    previousTime = now;
    advance(dt);
    drawFrame();
}

int Application::teardown() {
    if (window != nullptr) {
        EndRequest::saveAtSessionEnd(window, {});
        glfwDestroyWindow(window);
        window = nullptr;
    }
    glfwTerminate();
    return exitCode;
}
