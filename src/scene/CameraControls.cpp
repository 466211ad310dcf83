#include "scene/CameraControls.h"

#include "app/Application.h"
#include "board/Board.h"
#include "scene/Camera.h"

#include <algorithm>
#include <cmath>

ControlSpeeds controlSpeeds;

namespace {

constexpr float turnAcceleration = 1440.0f; // degrees/s^2: full speed after a quarter second
constexpr float turnLimit = 360.0f;         // degrees/s
constexpr float maxSpacingFactor = 2.5f;

// Updates one pair's speed when either of its keys is held. Returns whether the pair moves
// this frame (its new speed is not 0).
bool accelerate(float& speed, bool plusHeld, bool minusHeld, float dt, float acceleration, float limit) {
    if (!plusHeld && !minusHeld) {
        return false;
    }
    speed = nextSpeed(speed, plusHeld, minusHeld, dt, acceleration, limit);
    return speed != 0.0f;
}

// The view keys in the order they win when several are held, and the turn each makes from
// the front view (a pitch of 90 stops at 80 when gimbal-locked).
struct ViewKey {
    bool Board::*flag;
    float yaw;
    float pitch;
};

constexpr ViewKey viewKeys[] = {
    {&Board::heldViewFront, 0.0f, 0.0f},   {&Board::heldViewRight, 90.0f, 0.0f},
    {&Board::heldViewBack, 180.0f, 0.0f},  {&Board::heldViewLeft, -90.0f, 0.0f},
    {&Board::heldViewBottom, 0.0f, 90.0f}, {&Board::heldViewTop, 0.0f, -90.0f},
};

// Applies the first held view key. Returns whether one was held: the view is then pinned
// and the camera does not turn this frame.
bool applyViewKey(Board& board) {
    for (const ViewKey& view : viewKeys) {
        if (board.*view.flag) {
            board.camera->reset();
            if (view.yaw != 0.0f) {
                board.camera->yawBy(view.yaw);
            }
            if (view.pitch != 0.0f) {
                board.camera->pitchBy(view.pitch);
            }
            board.invalidateView();
            return true;
        }
    }
    if (board.heldViewHome) {
        board.app->homeView();
        return true;
    }
    return false;
}

} // namespace

float nextSpeed(float speed, bool plusHeld, bool minusHeld, float dt, float acceleration, float limit) {
    const float t = plusHeld ? std::min(limit, speed + dt * acceleration) : std::min(0.0f, speed);
    return minusHeld ? std::max(-limit, t - dt * acceleration) : std::max(0.0f, t);
}

void Board::update(double dt) {
    if (hoverDirty) {
        refreshHover();
    }
    const float step = static_cast<float>(dt);

    // The spacing speed is added once per frame, not scaled by the frame time.
    if (accelerate(controlSpeeds.spacing, heldExpand, heldContract, step, 1.25f * boxSize, 1.25f * boxSize)) {
        spacing = std::max(boxSize, std::min(maxSpacingFactor * boxSize, spacing + controlSpeeds.spacing));
        layoutBoxes();
        fitCameraRange();
        invalidateView();
    }

    if (applyViewKey(*this)) {
        return;
    }

    if (accelerate(controlSpeeds.pitch, heldPitchPlus, heldPitchMinus, step, turnAcceleration, turnLimit)) {
        camera->pitchBy(step * controlSpeeds.pitch);
        invalidateView();
    }
    if (accelerate(controlSpeeds.roll, heldRollPlus, heldRollMinus, step, turnAcceleration, turnLimit)) {
        camera->rollBy(step * controlSpeeds.roll);
        invalidateView();
    }
    if (accelerate(controlSpeeds.yaw, heldYawPlus, heldYawMinus, step, turnAcceleration, turnLimit)) {
        camera->yawBy(step * controlSpeeds.yaw);
        invalidateView();
    }
    if (accelerate(controlSpeeds.zoom, heldZoomOut, heldZoomIn, step, 90.0f * boxSize, 90.0f * boxSize)) {
        camera->zoomBy(step * controlSpeeds.zoom);
        invalidateView();
    }
}

void Board::cursorMoved(float x, float y) {
    const Settings& settings = *app->settings;
    if (settings.cameraDragButton != CameraDragButton::None && pressedButton != -1 && !dragging) {
        const float threshold = static_cast<float>(settings.dragThreshold);
        if (std::fabs(dragAnchor.x - x) > threshold || std::fabs(dragAnchor.y - y) > threshold) {
            dragging = true;
            clearHover();
            // The step that starts a drag turns nothing.
            dragAnchor = {x, y};
        }
    }
    if (!dragging) {
        hoverEnabled = true;
        rayDirty = true;
        return;
    }
    // The board follows the mouse: moving right turns the eye left, moving down turns it up.
    const float degreesPerPixel = static_cast<float>(settings.dragSensitivity) / 5.0f;
    camera->yawBy((dragAnchor.x - x) * degreesPerPixel);
    camera->pitchBy((dragAnchor.y - y) * degreesPerPixel);
    dragAnchor = {x, y};
    markAllLabelsDirty();
    rayDirty = true;
}

void Application::homeView() {
    camera.reset();
    camera.yawBy(30.0f);
    camera.pitchBy(-30.0f);
    refreshAllBoxes();
}
