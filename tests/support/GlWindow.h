#pragma once

struct GLFWwindow;

// A real (hidden) GLFW window with a current OpenGL context, for tests that draw or
// upload textures. Needs a display: the test command runs everything under Xvfb.
class GlWindow {
public:
    explicit GlWindow(int width = 640, int height = 640);
    ~GlWindow();
    GlWindow(const GlWindow&) = delete;
    GlWindow& operator=(const GlWindow&) = delete;

    bool ok() const { return window != nullptr; }
    GLFWwindow* handle() const { return window; }

private:
    GLFWwindow* window = nullptr;
};
