#include "scene/Camera.h"

Vec3 rotateVector(Vec3 v, Vec3, float) {
    return v;
}
float Camera::clampDistance(float x) const {
    return x;
}
void Camera::reset() {}
void Camera::rotateAboutUp(float) {}
void Camera::rotateAboutRight(float) {}
void Camera::rollBy(float) {}
void Camera::yawBy(float) {}
void Camera::pitchBy(float) {}
void Camera::zoomBy(float) {}
std::array<float, 16> Camera::viewMatrix() const {
    return {};
}
float Camera::frustumTop() {
    return 0.0f;
}
float Camera::frustumRight(int, int) {
    return 0.0f;
}
void Camera::rebuild() {}
void Camera::rescaleEye() {}
