#pragma once

// The one place that includes the OpenGL, GLU and GLFW headers.
#define GLFW_INCLUDE_GLU
#include <GLFW/glfw3.h>

// In a web page the fixed-function calls run on WebGL through the page's own GL layer
// (platform/web/GlWeb.h), which takes the GL names here. The one difference the drawing must
// know: glPolygonMode does nothing there, so outlines are drawn as lines.
#ifdef __EMSCRIPTEN__
#include "platform/web/GlWeb.h"
inline constexpr bool glPolygonModeWorks = false;
#else
inline constexpr bool glPolygonModeWorks = true;
#endif

// Every batch the game draws gives its colour with every corner, just before the corner's
// position, on every platform. Mesa rounds some tinted texels differently when the colour is
// not a vertex attribute of the batch, so this keeps the desktop's image exactly what it is;
// the page's layer takes it as it takes any current colour. The corners of the board, the
// screens' text and the dimming quad all go through these.
inline void colouredCorner(const float* rgb, float u, float v, const float* xyz) {
    glColor3fv(rgb);
    glTexCoord2f(u, v);
    glVertex3fv(xyz);
}
inline void colouredCorner(const float* rgb, const float* uv, const float* xy) {
    glColor3fv(rgb);
    glTexCoord2fv(uv);
    glVertex2fv(xy);
}
inline void colouredCorner(float r, float g, float b, float a, int x, int y) {
    glColor4f(r, g, b, a);
    glVertex2i(x, y);
}
inline void colouredCorner(const float* rgb, const float* xyz) {
    glColor3fv(rgb);
    glVertex3fv(xyz);
}

// Ends the batches given so far as draws of their own, changing nothing they or the next ones
// are drawn with. Desktop Mesa joins batches with no state change between them into one draw,
// and llvmpipe can then round a tinted texel differently where several boxes meet. A translation
// by zero is the cheapest change there is: it marks the modelview matrix changed, with the same
// numbers, and leaves the texture, blending and the rest of the pixel stage alone. Rebinding the
// texture would split the draw too, but llvmpipe keeps a copy of the whole pixel stage for every
// bind until the frame is drawn. The page's layer draws joined batches exactly as it draws them
// apart, so there it does nothing.
#ifdef __EMSCRIPTEN__
inline void endDrawsHere() {}
#else
inline void endDrawsHere() {
    glTranslatef(0.0f, 0.0f, 0.0f);
}
#endif

// WebGL has neither the perspective hint nor a shade model: its interpolation is always
// perspective-correct and smooth, which is what the game asks the desktop's GL for. WebGL
// answers the hint with an INVALID_ENUM error and has no shade model, so in a page both calls
// are left out, here, for every file that makes them.
#ifdef __EMSCRIPTEN__
inline void glHintOnPage(GLenum target, GLenum mode) {
    if (target != GL_PERSPECTIVE_CORRECTION_HINT) {
        glHint(target, mode);
    }
}
inline void glShadeModelOnPage(GLenum) {}
#define glHint glHintOnPage
#define glShadeModel glShadeModelOnPage
#endif
