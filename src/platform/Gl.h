#pragma once

// The one place that includes the OpenGL, GLU and GLFW headers.
#define GLFW_INCLUDE_GLU
#include <GLFW/glfw3.h>

// In a web page the fixed-function calls run on WebGL through emscripten's emulation of
// them. It differs from desktop GL in two ways the drawing must know: glPolygonMode does
// nothing (outlines are drawn as lines there), and a colour set between glBegin and glEnd
// goes to the next vertex only (the board's batches give the colour with every corner; the
// screens' batches set it before they begin there). The desktop keeps setting colours inside
// its batches: Mesa rounds some tinted texels differently when the colour is not a vertex
// attribute, and the desktop's image stays as it was.
#ifdef __EMSCRIPTEN__
inline constexpr bool glEmulated = true;
#else
inline constexpr bool glEmulated = false;
#endif

// WebGL has neither the perspective hint nor a shade model: its interpolation is always
// perspective-correct and smooth, which is what the game asks the desktop's GL for. The
// emulation answers the hint with an INVALID_ENUM error and the shade model with a notice, so
// in a page both calls are left out, here, for every file that makes them.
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
