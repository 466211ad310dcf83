/*
 * Creates an invisible window and makes its context current; when GLFW or window creation fails,
 * the handle stays null, which ok() reports.
 */
#include "support/GlWindow.h"

#include "platform/Gl.h"

GlWindow::GlWindow(int width, int height) {
    if (!glfwInit()) {
        return;
    }
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    window = glfwCreateWindow(width, height, "test", nullptr, nullptr);
    glfwDefaultWindowHints();
    if (window != nullptr) {
        glfwMakeContextCurrent(window);
    }
}

GlWindow::~GlWindow() {
    if (window != nullptr) {
        glfwDestroyWindow(window);
    }
    glfwTerminate();
}
