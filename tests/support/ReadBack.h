#pragma once

#include "math/Vec3.h"
#include "platform/Gl.h"

#include <cstddef>
#include <vector>

// What a test reads back from the current OpenGL context.

// What the current OpenGL context's read buffer holds: width x height pixels in format
// (GL_RGBA: 4 bytes, GL_RGB: 3), tightly packed, rows from the bottom as GL counts them.
inline std::vector<unsigned char> readPixels(int width, int height, GLenum format = GL_RGBA) {
    const std::size_t channels = format == GL_RGB ? 3 : 4;
    std::vector<unsigned char> pixels(channels * static_cast<std::size_t>(width) *
                                      static_cast<std::size_t>(height));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, format, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// The transform the current OpenGL context holds (after a frame drew the board): the
// model-view and projection matrices and the viewport, in GL's window coordinates (y from
// the bottom, depth 0 near to 1 far).
struct GlTransform {
    GLdouble modelView[16];
    GLdouble projection[16];
    GLint viewport[4];

    GlTransform() {
        glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
        glGetDoublev(GL_PROJECTION_MATRIX, projection);
        glGetIntegerv(GL_VIEWPORT, viewport);
    }
    // Where a world point lands in the window.
    void project(const Vec3& world, GLdouble& x, GLdouble& y, GLdouble& depth) const {
        gluProject(world.x, world.y, world.z, modelView, projection, viewport, &x, &y, &depth);
    }
    // The world point under a window position at a depth.
    Vec3 unproject(GLdouble x, GLdouble y, GLdouble depth) const {
        GLdouble p[3];
        gluUnProject(x, y, depth, modelView, projection, viewport, &p[0], &p[1], &p[2]);
        return {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])};
    }
};
