#pragma once

// The speeds of the five held-key pairs of the camera controls. Process-wide: each starts
// at 0 when the program starts and keeps its value between frames and across games, so a
// key pressed again resumes at the speed it last reached.
struct ControlSpeeds {
    float spacing = 0.0f; // box sizes per frame
    float pitch = 0.0f;   // degrees per second
    float roll = 0.0f;    // degrees per second
    float yaw = 0.0f;     // degrees per second
    float zoom = 0.0f;    // world units per second
};

extern ControlSpeeds controlSpeeds;

// One frame of the speed rule for a pair with at least one key held: the plus key
// accelerates towards +limit, the minus key towards -limit; with both held the two
// steps cancel below the limits.
float nextSpeed(float speed, bool plusHeld, bool minusHeld, float dt, float acceleration, float limit);
