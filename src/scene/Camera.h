#pragma once

#include "math/Vec3.h"

#include <array>

// Turns v about axis by deg degrees (right-hand rule) and keeps v's length exactly.
Vec3 rotateVector(Vec3 v, Vec3 axis, float deg);

// The camera orbiting the board at the origin: an eye position and an up direction.
// "Gimbal Locked" rebuilds the orientation from yaw and pitch (pitch within +-80, no roll);
// "Free" turns the current orientation about the camera's own axes.
struct Camera {
    Vec3 eye{0.0f, 0.0f, 10.0f};
    Vec3 target{0.0f, 0.0f, 0.0f};
    float maxDistance = 20.0f;
    float minDistance = 5.0f;
    Vec3 up{0.0f, 1.0f, 0.0f};
    float distance = 10.0f;
    bool gimbalLocked = true;
    float pitch = 0.0f;
    float yaw = 0.0f;

    float clampDistance(float x) const;
    void reset();
    void rotateAboutUp(float deg);
    void rotateAboutRight(float deg);
    void rollBy(float deg);
    void yawBy(float deg);
    void pitchBy(float deg);
    void zoomBy(float amount);
    // Column-major look-at matrix, as glMultMatrixf takes it.
    std::array<float, 16> viewMatrix() const;
    // Clamps `distance` into the range and puts the eye at that distance (same direction).
    void rescaleEye();

    // Frustum half extents at the near plane for a framebuffer of the given size.
    static constexpr float nearPlane = 0.1f;
    static constexpr float farPlane = 500.0f;
    static float frustumTop();
    static float frustumRight(int framebufferWidth, int framebufferHeight);

private:
    void rebuild();
};
