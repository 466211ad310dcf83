/*
 * Checks how held keys and mouse drags turn, zoom and roll the camera and spread the boxes. The
 * speed rule is tried first on its own, as a function of one frame; the fixture tests then press
 * keys, step frames of a chosen length and read camera(), board() and controlSpeeds. A speed
 * outlives the release of its key and angles add up from the home view, so the expected numbers
 * inside a test depend on the order of its steps. CameraControls runs with the gimbal-locked
 * camera and FreeCameraControls without the lock, because pitch and roll follow different rules
 * there.
 */
#include "scene/CameraControls.h"

#include "support/GameFixture.h"

#include <gtest/gtest.h>

#include <ostream>

#include <array>
#include <cmath>
#include <limits>

namespace {

// Speed gained per second while a key is held. With frames of 0.05 s a key adds 72 per frame, so
// five frames lead from rest to the limit turnV.
constexpr float turnA = 1440.0f;
constexpr float turnV = 360.0f;

// ---- The speed rule, one frame at a time ------------------------------------------------

struct SpeedCase {
    // Becomes the suffix of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    float speed;
    bool plus;
    bool minus;
    float expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SpeedCase. Without it a failure would print the raw bytes of the struct.
void PrintTo(const SpeedCase& c, std::ostream* os) {
    *os << c.name;
}

class SpeedRule : public ::testing::TestWithParam<SpeedCase> {};

// The two directions are not mirror images. Minus on a speed of 360 restarts from 0 and already
// gives -72 in the same frame, while plus on -360 spends the frame on getting to 0. With both keys
// the plus step comes first: 360 stays capped at 360 and then loses 72, giving 288, whereas -360
// goes to -288 and back to -360.
TEST_P(SpeedRule, OneFrameOfTheRule) {
    const SpeedCase& c = GetParam();
    EXPECT_FLOAT_EQ(nextSpeed(c.speed, c.plus, c.minus, 0.05f, turnA, turnV), c.expected);
}

// dt x A = 72 in every case.
INSTANTIATE_TEST_SUITE_P(
    Table, SpeedRule,
    ::testing::Values(SpeedCase{"PlusFromRest", 0.0f, true, false, 72.0f},
                      SpeedCase{"PlusStopsAtTheLimit", 300.0f, true, false, 360.0f},
                      SpeedCase{"PlusAtTheLimitStays", 360.0f, true, false, 360.0f},
                      SpeedCase{"MinusFromRest", 0.0f, false, true, -72.0f},
                      SpeedCase{"MinusStopsAtTheLimit", -300.0f, false, true, -360.0f},
                      SpeedCase{"MinusAfterPlusStartsFromZero", 360.0f, false, true, -72.0f},
                      SpeedCase{"PlusAfterMinusDropsToZero", -360.0f, true, false, 0.0f},
                      SpeedCase{"BothHoldAPositiveSpeed", 200.0f, true, true, 200.0f},
                      SpeedCase{"BothHoldANegativeSpeed", -200.0f, true, true, -200.0f},
                      SpeedCase{"BothHoldRest", 0.0f, true, true, 0.0f},
                      // At +V the plus step is capped, so the minus step wins.
                      SpeedCase{"BothAtThePlusLimitSlowDown", 360.0f, true, true, 288.0f},
                      SpeedCase{"BothAtTheMinusLimitStay", -360.0f, true, true, -360.0f}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Held keys through the real key callback --------------------------------------------

class CameraControls : public GameFixture {};

// Runs the same game with the gimbal lock off, which lifts the pitch limit and lets the roll keys
// act.
class FreeCameraControls : public GameFixture {
protected:
    void configure(Settings& s) override { s.gimbalLocked = false; }
};

// Fixes the signs the other tests rely on: a negative pitch lifts the eye above the board, and a
// positive yaw moves it towards +x.
TEST_F(CameraControls, HomeViewIsYaw30Pitch30Up) {
    EXPECT_FLOAT_EQ(camera().yaw, 30.0f);
    EXPECT_FLOAT_EQ(camera().pitch, -30.0f);
    EXPECT_GT(camera().eye.y, 0.0f);
    EXPECT_GT(camera().eye.x, 0.0f);
}

TEST_F(CameraControls, PitchSpeedFollowsTheSpeedRuleThroughAPressReleaseAndTheOtherKey) {
    press(GLFW_KEY_S);
    frames(5, 0.05); // 0.25 s
    EXPECT_FLOAT_EQ(controlSpeeds.pitch, 360.0f);
    // 0.05 x (72 + 144 + 216 + 288 + 360) degrees on top of the home view's -30.
    EXPECT_NEAR(camera().pitch, 24.0f, 1e-3f);
    // At the limit a frame turns 0.05 x 360 = 18 degrees, from 24 to 42.
    frame(0.05);
    EXPECT_FLOAT_EQ(controlSpeeds.pitch, 360.0f);
    EXPECT_NEAR(camera().pitch, 42.0f, 1e-3f);

    release(GLFW_KEY_S);
    frame(0.05);
    EXPECT_NEAR(camera().pitch, 42.0f, 1e-3f) << "the camera stops at once";
    EXPECT_FLOAT_EQ(controlSpeeds.pitch, 360.0f) << "the speed is kept for the next press";

    press(GLFW_KEY_S);
    frame(0.05);
    EXPECT_NEAR(camera().pitch, 60.0f, 1e-3f) << "the same key resumes at full speed";

    release(GLFW_KEY_S);
    press(GLFW_KEY_W);
    // W turns by 0.05 x -72 = -3.6 degrees, from 60 to 56.4. The kept speed of +360 must not carry
    // over, or the camera would go on in the old direction.
    frame(0.05);
    EXPECT_FLOAT_EQ(controlSpeeds.pitch, -72.0f) << "the other key starts from 0";
    EXPECT_NEAR(camera().pitch, 56.4f, 1e-3f);

    // W is still down, so this is the case of both keys: the speed stays at -72 and the pitch
    // loses another 3.6 degrees.
    press(GLFW_KEY_S);
    frame(0.05);
    EXPECT_FLOAT_EQ(controlSpeeds.pitch, -72.0f) << "both keys hold the speed";
    EXPECT_NEAR(camera().pitch, 52.8f, 1e-3f);
}

TEST_F(CameraControls, YawAndZoomPairsUseTheirOwnSpeeds) {
    press(GLFW_KEY_D);
    frames(10, 0.05);
    EXPECT_FLOAT_EQ(controlSpeeds.yaw, 360.0f);
    EXPECT_FLOAT_EQ(controlSpeeds.pitch, 0.0f);
    release(GLFW_KEY_D);

    // The step is 0.1 s x 9 = 0.9, unless the range ends sooner; the std::min below allows for a
    // home view that lies close to the far end.
    const float before = camera().distance;
    press(GLFW_KEY_F); // zoom out
    frame(0.1);
    EXPECT_FLOAT_EQ(controlSpeeds.zoom, 9.0f);
    EXPECT_NEAR(camera().distance, std::min(before + 0.9f, camera().maxDistance), 1e-4f);
    // Four seconds are enough to run into the end of the range. The distance must then equal the
    // limit and not overshoot it.
    frames(40, 0.1);
    EXPECT_FLOAT_EQ(camera().distance, camera().maxDistance);
    release(GLFW_KEY_F);
    press(GLFW_KEY_R); // zoom in
    frames(40, 0.1);
    EXPECT_FLOAT_EQ(camera().distance, camera().minDistance);
}

TEST_F(CameraControls, PitchStopsAtEightyWhenGimbalLocked) {
    struct Case {
        int key;
        float limit;
    };
    // W starts where S ended, at +80, so it has to cross the whole 160 degrees. That takes 11
    // frames: 54 degrees in the first five, then 18 per frame. The rest of the 40 push against the
    // limit, and the checks inside the loop would catch an overshoot in a single frame.
    for (const Case c : {Case{GLFW_KEY_S, 80.0f}, Case{GLFW_KEY_W, -80.0f}}) {
        press(c.key);
        for (int i = 0; i < 40; ++i) {
            frame(0.05);
            ASSERT_LE(std::fabs(camera().pitch), 80.0f);
            ASSERT_GE(camera().up.y, 0.0f) << "the board never turns upside down";
        }
        release(c.key);
        EXPECT_FLOAT_EQ(camera().pitch, c.limit);
    }
}

TEST_F(FreeCameraControls, PitchGoesOverTheTopInFreeMode) {
    ASSERT_FALSE(camera().gimbalLocked);
    press(GLFW_KEY_W);
    bool upsideDown = false;
    // By the speed rule 20 frames of W add up to 54 + 15 x 18 = 324 degrees, so the camera is
    // nearly upright again at the end. The flag therefore remembers whether an earlier frame was
    // upside down.
    for (int i = 0; i < 20; ++i) {
        frame(0.05);
        upsideDown = upsideDown || camera().up.y < -0.5f;
        ASSERT_NEAR(length(camera().eye), camera().distance, 1e-3f);
    }
    EXPECT_TRUE(upsideDown) << "the eye passes over the top of the board";
}

TEST_F(CameraControls, RollKeysDoNothingWhenGimbalLocked) {
    const Vec3 eye = camera().eye;
    const Vec3 up = camera().up;
    for (const int key : {GLFW_KEY_Q, GLFW_KEY_E}) {
        press(key);
        frames(10, 0.05);
        release(key);
        EXPECT_EQ(camera().eye, eye);
        EXPECT_EQ(camera().up, up);
    }
}

TEST_F(FreeCameraControls, RollKeysTurnTheUpVectorInFreeMode) {
    const Vec3 eye = camera().eye;
    const Vec3 up = camera().up;
    press(GLFW_KEY_Q);
    frames(5, 0.05);
    // Both vectors have length 1, so the dot product is the cosine of the angle between them;
    // below 0.9 means up has turned by more than about 26 degrees.
    EXPECT_LT(dot(camera().up, up), 0.9f);
    EXPECT_NEAR(length(camera().eye - eye), 0.0f, 1e-3f) << "roll keeps the eye where it is";
}

// Spacing moves the box centres and leaves the box size at 1. Box 0 sits 1.5 spacings from the
// middle: -3.75 at 2.5 and -1.5 at 1. The smallest camera distance grows along with it, from about
// 6.93 to about 17.32, so a camera that was in range before must be moved out.
TEST_F(CameraControls, SpacingStaysBetweenOneAndTwoAndAHalfBoxesAndTheCameraRangeFollows) {
    press(GLFW_KEY_Z);
    for (int i = 0; i < 30; ++i) {
        frame(0.1);
        ASSERT_LE(board().spacing, 2.5f);
    }
    release(GLFW_KEY_Z);
    EXPECT_FLOAT_EQ(board().spacing, 2.5f);
    EXPECT_NEAR(board().boxes[0].center.x, -3.75f, 1e-5f);
    EXPECT_FLOAT_EQ(board().boxes[0].size, 1.0f);
    const float wideMin = std::sqrt(3.0f * 2.5f * 2.5f) * 4.0f;
    EXPECT_NEAR(camera().minDistance, wideMin, 1e-4f);
    EXPECT_NEAR(camera().maxDistance, 2.0f * wideMin, 1e-4f);
    EXPECT_NEAR(camera().distance, wideMin, 1e-4f) << "the camera is pushed back to the new minimum";
    EXPECT_NEAR(length(camera().eye), camera().distance, 1e-3f);

    press(GLFW_KEY_X);
    for (int i = 0; i < 30; ++i) {
        frame(0.1);
        ASSERT_GE(board().spacing, 1.0f);
    }
    EXPECT_FLOAT_EQ(board().spacing, 1.0f);
    EXPECT_NEAR(board().boxes[0].center.x, -1.5f, 1e-5f);
    EXPECT_NEAR(camera().minDistance, std::sqrt(3.0f) * 4.0f, 1e-4f);
}

// The speed grows by 0.125 per frame here, giving 1 + 0.125 + 0.25 = 1.375. Multiplying by the
// frame time as well would give only 1.0375.
TEST_F(CameraControls, SpacingSpeedIsAddedPerFrameNotPerSecond) {
    press(GLFW_KEY_Z);
    frame(0.1); // speed 0.125 box sizes, added whole
    EXPECT_NEAR(board().spacing, 1.125f, 1e-6f);
    frame(0.1);
    EXPECT_NEAR(board().spacing, 1.375f, 1e-6f);
}

struct ViewCase {
    const char* name;
    // In the order they are pressed. The pairs name the losing key first, so a rule that favoured
    // the earliest press would fail.
    std::array<int, 2> keys; // 0: no key
    float yaw;
    float pitch;
};

void PrintTo(const ViewCase& c, std::ostream* os) {
    *os << c.name;
}

// GameFixture is already a test class, so only the parameter interface is added; TestWithParam
// would bring in a second ::testing::Test base.
class ViewKeys : public GameFixture, public ::testing::WithParamInterface<ViewCase> {};

TEST_P(ViewKeys, TheFirstHeldViewKeyWins) {
    const ViewCase& c = GetParam();
    // Three frames of D turn the yaw by 0.05 x (72 + 144 + 216) = 21.6 degrees. Without this the
    // Home case would pass even if its key did nothing.
    press(GLFW_KEY_D); // turning first, so the view key has something to undo
    frames(3, 0.05);
    release(GLFW_KEY_D);
    for (const int key : c.keys) {
        if (key != 0) {
            press(key);
        }
    }
    frame(0.05);
    EXPECT_FLOAT_EQ(camera().yaw, c.yaw);
    EXPECT_FLOAT_EQ(camera().pitch, c.pitch);
    EXPECT_NEAR(length(camera().eye), camera().distance, 1e-3f);
}

// Front, Right, Back, Left, Bottom, Top, Home: bottom and top stop at 80 gimbal-locked.
INSTANTIATE_TEST_SUITE_P(Order, ViewKeys,
                         ::testing::Values(ViewCase{"FrontBeforeRight", {GLFW_KEY_2, GLFW_KEY_1}, 0.0f, 0.0f},
                                           ViewCase{"RightBeforeBack", {GLFW_KEY_3, GLFW_KEY_2}, 90.0f, 0.0f},
                                           ViewCase{"BackBeforeLeft", {GLFW_KEY_4, GLFW_KEY_3}, 180.0f, 0.0f},
                                           ViewCase{
                                               "LeftBeforeBottom", {GLFW_KEY_5, GLFW_KEY_4}, -90.0f, 0.0f},
                                           ViewCase{"BottomBeforeTop", {GLFW_KEY_6, GLFW_KEY_5}, 0.0f, 80.0f},
                                           ViewCase{"TopBeforeHome", {GLFW_KEY_7, GLFW_KEY_6}, 0.0f, -80.0f},
                                           ViewCase{"Home", {GLFW_KEY_7, 0}, 30.0f, -30.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

// Key 2 is the right view, with the eye on the +x axis, hence the direction (1, 0, 0) in each
// frame. X is left out of the held keys because it would work against Z.
TEST_F(CameraControls, AHeldViewKeyPinsTheViewWhileSpacingStillWorks) {
    press(GLFW_KEY_2);
    for (const int key : {GLFW_KEY_W, GLFW_KEY_S, GLFW_KEY_A, GLFW_KEY_D, GLFW_KEY_Q, GLFW_KEY_E, GLFW_KEY_R,
                          GLFW_KEY_F, GLFW_KEY_Z}) {
        press(key);
    }
    const float spacingBefore = board().spacing;
    for (int i = 0; i < 10; ++i) {
        frame(0.05);
        const Vec3 direction = normalized(camera().eye);
        ASSERT_NEAR(direction.x, 1.0f, 1e-5f);
        ASSERT_NEAR(direction.y, 0.0f, 1e-5f);
        ASSERT_NEAR(direction.z, 0.0f, 1e-5f);
    }
    EXPECT_GT(board().spacing, spacingBefore) << "Z still spreads the boxes";
    EXPECT_FLOAT_EQ(controlSpeeds.pitch, 0.0f);
    EXPECT_FLOAT_EQ(controlSpeeds.yaw, 0.0f);
    EXPECT_FLOAT_EQ(controlSpeeds.zoom, 0.0f);
    EXPECT_NEAR(camera().distance, camera().minDistance, 1e-4f) << "R and F do nothing, spacing pushes back";

    // S is missing from this list on purpose: it stays held, and the frame after the release must
    // turn the pitch up from 0.
    for (const int key : {GLFW_KEY_2, GLFW_KEY_W, GLFW_KEY_A, GLFW_KEY_D, GLFW_KEY_Q, GLFW_KEY_E, GLFW_KEY_R,
                          GLFW_KEY_F, GLFW_KEY_Z}) {
        release(key);
    }
    frame(0.05);
    EXPECT_GT(camera().pitch, 0.0f) << "once the view key is up, S turns the camera again";
}

// The first frame leaves no ray request pending. After that the test calls app->advance directly,
// so the flag is read right after the controls have run; a time step of 0 is enough, since a view
// key sets the angles outright.
TEST_F(CameraControls, ViewKeysRequestANewRayButTheHomeViewDoesNot) {
    frame(0.0);
    ASSERT_FALSE(board().rayDirty);
    press(GLFW_KEY_7);
    app->advance(0.0);
    EXPECT_FALSE(board().rayDirty);
    release(GLFW_KEY_7);
    press(GLFW_KEY_1);
    app->advance(0.0);
    EXPECT_TRUE(board().rayDirty);
}

// ---- The mouse drag step ----------------------------------------------------------------

TEST_F(CameraControls, DragTurnsTheCameraOneDegreePerPixelByDefault) {
    moveCursor(300, 300);
    pressButton(GLFW_MOUSE_BUTTON_LEFT);
    // The move that starts the drag also becomes its reference point, so the next one counts as 10
    // pixels each way and not as 40 across.
    moveCursor(330, 300); // starts the drag, turns nothing
    EXPECT_TRUE(board().dragging);
    EXPECT_FLOAT_EQ(camera().yaw, 30.0f);
    moveCursor(340, 290);
    // Right turns the eye left, up turns it down.
    EXPECT_FLOAT_EQ(camera().yaw, 20.0f);
    EXPECT_FLOAT_EQ(camera().pitch, -20.0f);
    releaseButton(GLFW_MOUSE_BUTTON_LEFT);
    EXPECT_FALSE(board().dragging);
    EXPECT_EQ(board().pressedButton, -1);
}

// The first move only starts the drag. The second goes 10 pixels down and turns 20 degrees, two
// per pixel at this setting, from -30 to -50. The right button drags just as the left one does.
TEST_F(CameraControls, DragSensitivityScalesTheTurn) {
    app->settings->dragSensitivity = 10;
    moveCursor(300, 300);
    pressButton(GLFW_MOUSE_BUTTON_RIGHT);
    moveCursor(300, 270);
    moveCursor(300, 280);
    EXPECT_FLOAT_EQ(camera().pitch, -50.0f);
    releaseButton(GLFW_MOUSE_BUTTON_RIGHT);
}

TEST_F(CameraControls, HomeViewMarksRevealedLabelsDirtyOnly) {
    frame(0.0);
    // Clears the flags left from setup, so that those found afterwards come from homeView(). Box 5
    // is revealed by writing the field directly, which marks nothing dirty.
    for (Box& box : board().boxes) {
        box.labelDirty = false;
    }
    board().boxes[5].revealed = true;
    app->homeView();
    for (std::size_t i = 0; i < board().boxes.size(); ++i) {
        EXPECT_EQ(board().boxes[i].labelDirty, i == 5) << i;
    }
    EXPECT_FALSE(board().rayDirty);
}

// The largest sensitivity data.bin can hold turns the camera by some 10^8 degrees a pixel.
// The locked camera's yaw stays within one turn, so held turning keys still move it after.
TEST_F(CameraControls, AnExtremeDragLeavesTheHeldTurnKeysWorking) {
    app->settings->dragSensitivity = std::numeric_limits<std::int32_t>::max();
    ASSERT_TRUE(camera().gimbalLocked);
    moveCursor(300, 300);
    pressButton(GLFW_MOUSE_BUTTON_LEFT);
    moveCursor(330, 300);
    // Seven pixels give about 3 x 10^9 degrees. Floats of that size are 256 apart, so an unwrapped
    // yaw would swallow the few degrees a held key adds per frame.
    moveCursor(337, 300);
    releaseButton(GLFW_MOUSE_BUTTON_LEFT);
    EXPECT_LT(std::fabs(camera().yaw), 360.0f);
    const Vec3 eye = camera().eye;
    press(GLFW_KEY_D);
    frames(10, 1.0 / 60.0);
    release(GLFW_KEY_D);
    EXPECT_GT(length(camera().eye - eye), 0.1f) << "held D turns the camera";
    EXPECT_LT(std::fabs(camera().yaw), 360.0f);
}

TEST_F(CameraControls, YawWrappedToOneTurnIsTheSameView) {
    // A copy, so the fixture's camera keeps its home view and `direct` can start from it too. 30 +
    // 30 + 400 = 460 wraps to 100, the same angle as 30 + 70.
    Camera wrapped = camera();
    ASSERT_FLOAT_EQ(wrapped.yaw, 30.0f); // the home view
    wrapped.yawBy(30.0f);
    wrapped.yawBy(400.0f);
    EXPECT_NEAR(wrapped.yaw, 100.0f, 1e-3f);
    Camera direct = camera();
    direct.yawBy(70.0f);
    EXPECT_NEAR(length(wrapped.eye - direct.eye), 0.0f, 1e-4f);
    EXPECT_NEAR(length(wrapped.up - direct.up), 0.0f, 1e-4f);
}

} // namespace
