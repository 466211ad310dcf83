#pragma once

// The one place that includes the OpenGL, GLU and GLFW headers.
#define GLFW_INCLUDE_GLU
#include <GLFW/glfw3.h>

// In a web page the fixed-function calls run on WebGL through the page's own GL layer
// (platform/web/GlWeb.h), which takes the GL names here. It differs from desktop GL in a way
// the drawing must know: glPolygonMode does nothing (outlines are drawn as lines there). The
// screens' batches set their colour before they begin there, the board's give it with every
// corner; the layer takes both. The desktop keeps setting colours inside its batches: Mesa
// rounds some tinted texels differently when the colour is not a vertex attribute, and the
// desktop's image stays as it was.
#ifdef __EMSCRIPTEN__
#include "platform/web/GlWeb.h"
inline constexpr bool glEmulated = true;
#else
inline constexpr bool glEmulated = false;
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
