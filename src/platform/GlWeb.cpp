#include "platform/Gl.h"

#include <array>

// TEMPORARY until every pick ray comes from the camera's kept matrices: emscripten's GL
// emulation answers matrix queries only in single precision.
extern "C" void glGetDoublev(GLenum name, GLdouble* values) {
    std::array<GLfloat, 16> single{};
    glGetFloatv(name, single.data());
    for (std::size_t i = 0; i < single.size(); ++i) {
        values[i] = single[i];
    }
}
