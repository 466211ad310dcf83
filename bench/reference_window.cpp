// The yardstick for the game's start-up time and peak memory: the least a program that looks
// like the game must do. It opens the default audio device, opens a 640 x 640 window with the
// game's OpenGL state, uploads an RGBA texture as large as the image named on the command line
// (read from its TGA header; the pixels are not decoded) and draws one textured, blended,
// alpha-tested quad a frame until it is closed.
#include <AL/al.h>
#include <AL/alc.h>
#include <GLFW/glfw3.h>

#include <cstdio>
#include <fstream>
#include <vector>

int main(int argc, char** argv) {
    int width = 1024;
    int height = 1024;
    if (argc > 1) {
        std::ifstream file(argv[1], std::ios::binary);
        unsigned char header[18] = {};
        if (file.read(reinterpret_cast<char*>(header), sizeof header)) {
            width = header[12] | (header[13] << 8);
            height = header[14] | (header[15] << 8);
        }
    }
    ALCdevice* device = alcOpenDevice(nullptr);
    ALCcontext* context = device != nullptr ? alcCreateContext(device, nullptr) : nullptr;
    if (context != nullptr) {
        alcMakeContextCurrent(context);
    }
    if (!glfwInit()) {
        return 1;
    }
    GLFWwindow* window = glfwCreateWindow(640, 640, "Reference", nullptr, nullptr);
    if (window == nullptr) {
        return 2;
    }
    glfwMakeContextCurrent(window);
    glViewport(0, 0, 640, 640);
    glAlphaFunc(GL_GEQUAL, 0.1f);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glClearColor(0.87f, 0.75f, 0.5f, 0.0f);
    glDepthFunc(GL_LEQUAL);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glEnable(GL_ALPHA_TEST);
    glEnable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);

    GLuint texture = 0;
    {
        std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 4);
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            pixels[i] = static_cast<unsigned char>(i * 7);
        }
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    }
    while (!glfwWindowShouldClose(window)) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glBegin(GL_QUADS);
        glColor3f(1.0f, 1.0f, 1.0f);
        glTexCoord2f(0.0f, 0.0f);
        glVertex2f(-0.5f, -0.5f);
        glTexCoord2f(1.0f, 0.0f);
        glVertex2f(0.5f, -0.5f);
        glTexCoord2f(1.0f, 1.0f);
        glVertex2f(0.5f, 0.5f);
        glTexCoord2f(0.0f, 1.0f);
        glVertex2f(-0.5f, 0.5f);
        glEnd();
        glfwSwapBuffers(window);
        glfwPollEvents();
    }
    glfwDestroyWindow(window);
    glfwTerminate();
    if (context != nullptr) {
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
    }
    if (device != nullptr) {
        alcCloseDevice(device);
    }
    return 0;
}
