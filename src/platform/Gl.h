#pragma once

// The one place that includes the OpenGL, GLU and GLFW headers.
#define GLFW_INCLUDE_GLU
#include <GLFW/glfw3.h>

// In a web page the fixed-function calls run on WebGL through emscripten's emulation of
// them, which has no polygon modes: glPolygonMode does nothing there, and outlines are drawn
// as lines instead.
#ifdef __EMSCRIPTEN__
inline constexpr bool glPolygonModeWorks = false;
#else
inline constexpr bool glPolygonModeWorks = true;
#endif
