#pragma once

// The one place that includes the OpenGL, GLU and GLFW headers.
#define GLFW_INCLUDE_GLU
#include <GLFW/glfw3.h>
