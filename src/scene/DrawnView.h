#pragma once

#include <array>

// What a frame of the board was drawn with: the frustum and view matrix handed to GL and the
// framebuffer size. Every pick ray is made from them, so that a click acts on the box under
// the pointer in the frame the player saw.
struct DrawnView {
    float frustumRight = 0.0f; // half extents at the near plane
    float frustumTop = 0.0f;
    float nearPlane = 0.0f;
    float farPlane = 0.0f;
    std::array<float, 16> view{}; // column-major, as Camera::viewMatrix gives it
    int framebufferWidth = 0;     // 0 until a frame is drawn
    int framebufferHeight = 0;
};
