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
