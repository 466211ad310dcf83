/*
 * Checks the camera's geometry by itself, without the game: where the eye and the up vector end up
 * after turns, rolls and zooms, and that the distance stays in its range. At the front view the
 * eye is on +z with up along +y; positive yaw moves it towards +x and positive pitch moves it
 * down. Locked cameras are compared by their angles, free ones by the directions that successive
 * turns produce. The last test needs an OpenGL context, as it takes its reference matrix from
 * gluLookAt.
 */
#include "scene/Camera.h"

#include "platform/Gl.h"
#include "support/GlWindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

constexpr float eps = 1e-4f;

void expectNear(const Vec3& actual, const Vec3& expected, float tolerance = eps) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The range and distance must be set before reset(), which clamps the distance and places the eye
// from it. The result looks from (0, 0, 10) with room to zoom between 5 and 20.
Camera frontCamera(bool gimbalLocked) {
    Camera camera;
    camera.gimbalLocked = gimbalLocked;
    camera.minDistance = 5.0f;
    camera.maxDistance = 20.0f;
    camera.distance = 10.0f;
    camera.reset();
    return camera;
}

// Dividing the dot product by the distance turns it into the cosine between up and the eye
// direction, so the tolerance does not depend on the zoom. The length of the eye vector is
// compared relative to the distance for the same reason.
void expectOrthonormal(const Camera& camera) {
    EXPECT_NEAR(length(camera.up), 1.0f, eps);
    EXPECT_NEAR(dot(camera.up, camera.eye) / camera.distance, 0.0f, eps);
    EXPECT_NEAR(length(camera.eye), camera.distance, camera.distance * eps);
}

} // namespace

TEST(CameraTest, ResetGivesTheFrontViewAtTheClampedDistance) {
    Camera camera = frontCamera(true);
    expectNear(camera.eye, {0.0f, 0.0f, 10.0f});
    expectNear(camera.up, {0.0f, 1.0f, 0.0f});
    EXPECT_EQ(camera.distance, 10.0f);

    // Writing the fields does not move the eye; reset() brings them back in line, with 50 clamped
    // to 20 and both angles set to 0.
    camera.distance = 50.0f;
    camera.yaw = 12.0f;
    camera.pitch = -7.0f;
    camera.reset();
    EXPECT_EQ(camera.distance, 20.0f);
    EXPECT_EQ(camera.yaw, 0.0f);
    EXPECT_EQ(camera.pitch, 0.0f);
    expectNear(camera.eye, {0.0f, 0.0f, 20.0f});
}

TEST(CameraTest, ClampDistanceKeepsValuesInsideTheRange) {
    const Camera camera = frontCamera(true);
    EXPECT_EQ(camera.clampDistance(4.0f), 5.0f);
    EXPECT_EQ(camera.clampDistance(5.0f), 5.0f);
    EXPECT_EQ(camera.clampDistance(12.5f), 12.5f);
    EXPECT_EQ(camera.clampDistance(20.0f), 20.0f);
    EXPECT_EQ(camera.clampDistance(21.0f), 20.0f);
}

TEST(CameraTest, GimbalLockedPitchStopsAtEightyDegrees) {
    Camera camera = frontCamera(true);
    camera.pitchBy(90.0f);
    EXPECT_EQ(camera.pitch, 80.0f);
    // Pitching by +80 from the front moves the eye down, below the board.
    const float rad = 80.0f * static_cast<float>(M_PI) / 180.0f;
    expectNear(camera.eye, {0.0f, -10.0f * std::sin(rad), 10.0f * std::cos(rad)});
    camera.pitchBy(30.0f);
    EXPECT_EQ(camera.pitch, 80.0f);
    // From 80 this would lead to -120, so it tests the lower limit in one step across the whole
    // range.
    camera.pitchBy(-200.0f);
    EXPECT_EQ(camera.pitch, -80.0f);
    expectNear(camera.eye, {0.0f, 10.0f * std::sin(rad), 10.0f * std::cos(rad)});
}

TEST(CameraTest, GimbalLockedRollChangesNothing) {
    Camera camera = frontCamera(true);
    camera.yawBy(20.0f);
    camera.pitchBy(-15.0f);
    const Camera before = camera;
    camera.rollBy(45.0f);
    EXPECT_EQ(camera.eye, before.eye);
    EXPECT_EQ(camera.up, before.up);
    EXPECT_EQ(camera.distance, before.distance);
    EXPECT_EQ(camera.yaw, before.yaw);
    EXPECT_EQ(camera.pitch, before.pitch);
}

// Yaw and pitch alternate in small steps that add up to 130 and -40 degrees. If each step were
// applied as a rotation of its own, the order would matter and the result would differ from the
// direct turn. The eye gets the wider tolerance because its distance of 10 magnifies an angle
// error.
TEST(CameraTest, GimbalLockedOrientationDependsOnlyOnTheAngles) {
    Camera stepped = frontCamera(true);
    for (int i = 0; i < 100; ++i) {
        stepped.yawBy(1.3f);
        stepped.pitchBy(-0.4f);
    }
    Camera direct = frontCamera(true);
    direct.yawBy(130.0f);
    direct.pitchBy(-40.0f);
    expectNear(stepped.eye, direct.eye, 1e-3f);
    expectNear(stepped.up, direct.up, 1e-4f);
}

// The free camera has no pitch limit: 90 degrees puts the eye straight below with up along +z, and
// 180 puts it behind the board, upside down.
TEST(CameraTest, FreePitchGoesOverTheTop) {
    Camera camera = frontCamera(false);
    camera.pitchBy(90.0f);
    expectNear(camera.eye, {0.0f, -10.0f, 0.0f});
    expectNear(camera.up, {0.0f, 0.0f, 1.0f});
    camera.pitchBy(90.0f);
    expectNear(camera.eye, {0.0f, 0.0f, -10.0f});
    expectNear(camera.up, {0.0f, -1.0f, 0.0f});
}

TEST(CameraTest, FreeRollTurnsUpTowardsMinusX) {
    Camera camera = frontCamera(false);
    camera.rollBy(90.0f);
    expectNear(camera.eye, {0.0f, 0.0f, 10.0f});
    expectNear(camera.up, {-1.0f, 0.0f, 0.0f});

    // After the pitch the view runs along the y axis and up is +z. A roll about the world's z axis
    // would leave up unchanged, so this shows that roll follows the current line of sight.
    Camera below = frontCamera(false);
    below.pitchBy(90.0f);
    below.rollBy(90.0f);
    expectNear(below.eye, {0.0f, -10.0f, 0.0f});
    expectNear(below.up, {-1.0f, 0.0f, 0.0f});
}

TEST(CameraTest, YawNinetyPutsTheEyeOnPlusXInBothModes) {
    for (const bool gimbalLocked : {true, false}) {
        Camera camera = frontCamera(gimbalLocked);
        camera.zoomBy(-3.0f);
        camera.yawBy(90.0f);
        expectNear(camera.eye, {7.0f, 0.0f, 0.0f});
        expectNear(camera.up, {0.0f, 1.0f, 0.0f});
        EXPECT_EQ(camera.distance, 7.0f);
    }
}

TEST(CameraTest, ZoomStopsExactlyAtTheRangeEnds) {
    Camera camera = frontCamera(true);
    camera.zoomBy(-100.0f);
    EXPECT_EQ(camera.distance, 5.0f);
    EXPECT_NEAR(length(camera.eye), 5.0f, eps);
    // Counts from 5, the clamped distance, and not from the -90 that the previous zoom asked for:
    // 5 + 2.5 = 7.5.
    camera.zoomBy(2.5f);
    EXPECT_EQ(camera.distance, 7.5f);
    camera.zoomBy(100.0f);
    EXPECT_EQ(camera.distance, 20.0f);
    EXPECT_NEAR(camera.eye.z, 20.0f, eps);
}

// Rounding errors of 20000 turns would add up if the axes were not kept at right angles and unit
// length. The fixed seed makes the engine repeat its numbers, and zoom steps of up to 8 in a range
// 15 wide reach both ends often.
TEST(CameraTest, LongRandomFreeSequencesKeepTheAxesOrthonormal) {
    std::mt19937 engine(1234);
    std::uniform_real_distribution<float> angle(-40.0f, 40.0f);
    std::uniform_int_distribution<int> which(0, 3);
    Camera camera = frontCamera(false);
    for (int i = 0; i < 20000; ++i) {
        const float a = angle(engine);
        switch (which(engine)) {
        case 0:
            camera.yawBy(a);
            break;
        case 1:
            camera.pitchBy(a);
            break;
        case 2:
            camera.rollBy(a);
            break;
        default:
            camera.zoomBy(a * 0.2f);
            break;
        }
    }
    expectOrthonormal(camera);
    EXPECT_GE(camera.distance, camera.minDistance);
    EXPECT_LE(camera.distance, camera.maxDistance);
}

TEST(CameraTest, RotateVectorKeepsTheLengthAndFollowsTheRightHandRule) {
    // The axis has length 5, so this fails if rotateVector expects a unit axis.
    const Vec3 turned = rotateVector({3.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 5.0f}, 90.0f);
    expectNear(turned, {0.0f, 3.0f, 0.0f});
    // Its length is sqrt(1 + 4 + 4) = 3, the value expected below for each angle, including one
    // beyond two full turns backwards.
    const Vec3 v{1.0f, 2.0f, -2.0f};
    for (const float deg : {0.1f, 33.0f, 181.0f, -725.0f}) {
        EXPECT_NEAR(length(rotateVector(v, {0.3f, -1.0f, 0.2f}, deg)), 3.0f, 1e-5f) << deg;
    }
}

TEST(CameraTest, ProjectionNumbers) {
    // 0.1 x tan(22.5 degrees), half the height of a 45 degree view at a near distance of 0.1. The
    // right edge is this times width / height.
    EXPECT_NEAR(Camera::frustumTop(), 0.0414214f, 1e-7f);
    EXPECT_FLOAT_EQ(Camera::frustumRight(1280, 640), 2.0f * Camera::frustumTop());
    EXPECT_FLOAT_EQ(Camera::frustumRight(640, 640), Camera::frustumTop());
    // A window of size 0 x 0 must not lead to 0 / 0, which would put NaN into the projection.
    EXPECT_TRUE(std::isfinite(Camera::frustumRight(0, 0)));
}

TEST(CameraTest, ViewMatrixEqualsTheStandardLookAt) {
    GlWindow window;
    ASSERT_TRUE(window.ok());
    Camera camera = frontCamera(false);
    // Yaw, pitch and roll in degrees. The camera is not reset between rows, so each row adds to
    // the orientation the earlier ones left.
    const float moves[][3] = {{0, 0, 0}, {30, -30, 0}, {90, 0, 0}, {-47, 110, 33}, {200, 75, -120}};
    for (const auto& m : moves) {
        camera.yawBy(m[0]);
        camera.pitchBy(m[1]);
        camera.rollBy(m[2]);
        glMatrixMode(GL_MODELVIEW);
        // gluLookAt multiplies onto the current matrix, so without the identity the expected
        // values would include the previous row.
        glLoadIdentity();
        gluLookAt(camera.eye.x, camera.eye.y, camera.eye.z, camera.target.x, camera.target.y, camera.target.z,
                  camera.up.x, camera.up.y, camera.up.z);
        float expected[16];
        glGetFloatv(GL_MODELVIEW_MATRIX, expected);
        // Has the element order that glGetFloatv returns, column by column, so the two are
        // compared index by index without transposing.
        const auto actual = camera.viewMatrix();
        for (int i = 0; i < 16; ++i) {
            EXPECT_NEAR(actual[i], expected[i], 1e-4f) << "element " << i;
        }
    }
}
