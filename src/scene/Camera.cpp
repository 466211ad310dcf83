/*
 * Keeps an eye point and an up direction orbiting the origin and turns them into the view matrix
 * and frustum extents used for drawing. When gimbal-locked, turns accumulate in yaw and pitch and
 * the orientation is rebuilt from them; otherwise they act on the current eye and up and leave yaw
 * and pitch alone. Both ways end in rescaleEye, which restores the eye's length from distance.
 */
#include "scene/Camera.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double pi = 3.141592653589793;
}

Vec3 rotateVector(Vec3 v, Vec3 axis, float deg) {
    const float len = length(v);
    const Vec3 a = normalized(axis);
    const float theta = deg * static_cast<float>(pi) / 180.0f;
    const float cs = std::cos(theta);
    const float sn = std::sin(theta);
    const float t = 1.0f - cs;
    const Vec3 rotated{
        (a.x * a.x * t + cs) * v.x + (a.x * a.y * t - a.z * sn) * v.y + (a.x * a.z * t + a.y * sn) * v.z,
        (a.x * a.y * t + a.z * sn) * v.x + (a.y * a.y * t + cs) * v.y + (a.y * a.z * t - a.x * sn) * v.z,
        (a.x * a.z * t - a.y * sn) * v.x + (a.y * a.z * t + a.x * sn) * v.y + (a.z * a.z * t + cs) * v.z,
    };
    // Renormalising keeps the length exact, so repeated small rotations do not drift.
    return normalized(rotated) * len;
}

float Camera::clampDistance(float x) const {
    if (x > maxDistance) {
        return maxDistance;
    }
    return std::max(minDistance, x);
}

// Writing the clamped value back drops any excess zoom, so zooming the other way takes effect at
// once.
void Camera::rescaleEye() {
    const float d = clampDistance(distance);
    eye = normalized(eye) * d;
    distance = d;
}

void Camera::reset() {
    pitch = 0.0f;
    yaw = 0.0f;
    eye = {0.0f, 0.0f, 1.0f};
    up = {0.0f, 1.0f, 0.0f};
    rescaleEye();
}

// With up of unit length and perpendicular to eye, crossing the turned right vector with up gives
// the turned eye: from the front view, 90 degrees moves it from +z to +x.
void Camera::rotateAboutUp(float deg) {
    const Vec3 right = cross(up, eye);
    const Vec3 turned = rotateVector(right, up, deg);
    eye = cross(turned, up);
    rescaleEye();
}

void Camera::rotateAboutRight(float deg) {
    const Vec3 right = cross(up, eye);
    up = normalized(rotateVector(up, right, deg));
    eye = cross(right, up);
    rescaleEye();
}

// Only up changes direction; the eye is the axis of the turn.
void Camera::rollBy(float deg) {
    if (gimbalLocked) {
        return;
    }
    const Vec3 right = cross(up, eye);
    const Vec3 turned = rotateVector(right, eye, deg);
    up = normalized(cross(eye, turned));
    rescaleEye();
}

void Camera::yawBy(float deg) {
    if (!gimbalLocked) {
        rotateAboutUp(deg);
        return;
    }
    // Kept within one turn (the same view), so that a huge step, as from an extreme drag
    // sensitivity in data.bin, cannot leave yaw where a float no longer takes small steps.
    yaw = std::fmod(yaw + std::fmod(deg, 360.0f), 360.0f);
    rebuild();
}

void Camera::pitchBy(float deg) {
    if (!gimbalLocked) {
        rotateAboutRight(deg);
        return;
    }
    // The excess is dropped: 75 plus 10 gives 80, and a following -10 gives 70.
    pitch += deg;
    if (pitch > 80.0f) {
        pitch = 80.0f;
    } else if (pitch < -80.0f) {
        pitch = -80.0f;
    }
    rebuild();
}

void Camera::zoomBy(float amount) {
    distance += amount;
    rescaleEye();
}

// Gimbal-locked orientation: always from the reference orientation, so nothing accumulates.
void Camera::rebuild() {
    eye = {0.0f, 0.0f, 1.0f};
    up = {0.0f, 1.0f, 0.0f};
    // Yaw goes first, while up is still the y axis; after the pitch it would turn about a tilted
    // up.
    rotateAboutUp(yaw);
    rotateAboutRight(pitch);
}

std::array<float, 16> Camera::viewMatrix() const {
    const Vec3 f = eye - target;
    const Vec3 z = normalized(f);
    const Vec3 x = normalized(cross(up, f));
    const Vec3 y = cross(z, x);
    // The last column moves the eye to the origin, since the rotation alone would leave it
    // off-centre.
    return {
        x.x,          y.x,          z.x,          0.0f, //
        x.y,          y.y,          z.y,          0.0f, //
        x.z,          y.z,          z.z,          0.0f, //
        -dot(x, eye), -dot(y, eye), -dot(z, eye), 1.0f,
    };
}

float Camera::frustumTop() {
    // Half of a 45 degree vertical field of view, about 0.041 at a near plane of 0.1.
    return std::tan(static_cast<float>(pi / 8.0)) * nearPlane;
}

float Camera::frustumRight(int framebufferWidth, int framebufferHeight) {
    // A minimised window reports a zero height; keep the frustum finite then.
    if (framebufferHeight <= 0) {
        return frustumTop();
    }
    return (static_cast<float>(framebufferWidth) / static_cast<float>(framebufferHeight)) * frustumTop();
}
