/*
 * Runs the option actions of a started game and checks what they leave in the settings, the board,
 * the options menu's texts and the camera. The fixture owns one GameHarness, and app() and
 * settings() both reach into it, so a test can set a value, call an action and read the result
 * from the same game. Expected texts and flags count from the settings a new harness starts with.
 */
#include "support/GameHarness.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

class OptionActionsTest : public ::testing::Test {
protected:
    // A fatal failure here skips the test body, so app() is not dereferenced after a failed start.
    void SetUp() override { ASSERT_TRUE(game.started); }
    Application& app() { return *game.app; }
    Settings& settings() { return game.settings; }
    GameHarness game;
};

struct ModeCase {
    std::int32_t before;
    bool forward;
    std::int32_t after;
};

class ModeCycleTest : public OptionActionsTest, public ::testing::WithParamInterface<ModeCase> {};

} // namespace

TEST_P(ModeCycleTest, WireframeAndColourblindModesWrap) {
    settings().wireframeMode = static_cast<WireframeMode>(GetParam().before);
    settings().colourblindMode = static_cast<ColourblindMode>(GetParam().before);
    app().cycleWireframeMode(GetParam().forward);
    app().cycleColourblindMode(GetParam().forward);
    EXPECT_EQ(static_cast<std::int32_t>(settings().wireframeMode), GetParam().after);
    EXPECT_EQ(static_cast<std::int32_t>(settings().colourblindMode), GetParam().after);
}

// A step that lands above 2 gives 0 and one that lands below 0 gives 2: 7 forward is 8, so 0.
// INT_MIN forward is still negative, hence 2 and not 1. INT_MAX forward and INT_MIN backward would
// overflow a plain 32-bit step.
INSTANTIATE_TEST_SUITE_P(Table, ModeCycleTest,
                         ::testing::Values(ModeCase{0, true, 1}, ModeCase{1, true, 2}, ModeCase{2, true, 0},
                                           ModeCase{0, false, 2}, ModeCase{2, false, 1}, ModeCase{7, true, 0},
                                           ModeCase{-5, false, 2}, ModeCase{INT_MAX, true, 0},
                                           ModeCase{INT_MIN, false, 2}, ModeCase{INT_MIN, true, 2}));

TEST_F(OptionActionsTest, RefreshMarksRevealedLabelsAndUpdatesEveryBox) {
    Board& board = app().board;
    board.boxes[0].revealed = true;
    board.boxes[1].marked = true;
    board.boxes[1].updateAppearance(); // shrunk, as marking leaves it
    // Cleared so that a flag found set afterwards can only come from the toggle.
    for (Box& box : board.boxes) {
        box.labelDirty = false;
    }
    const Vec3 markedBefore = board.boxes[1].cubeCorners[0];
    app().toggleShrinkMarkedBoxes();
    EXPECT_FALSE(settings().shrinkMarkedBoxes);
    EXPECT_TRUE(board.boxes[0].labelDirty);
    EXPECT_FALSE(board.boxes[1].labelDirty);
    // The marked box grows back to full size at once, without a cursor movement.
    EXPECT_NE(board.boxes[1].cubeCorners[0], markedBefore);
}

TEST_F(OptionActionsTest, EveryActionLaysTheCurrentScreenOutAgain) {
    app().showView(app().optionsMenu);
    const Gui::OptionsMenuView& options = app().optionsMenu;
    app().toggleHideSaturatedIndicators();
    EXPECT_EQ(options.saturatedValue.text, "Yes");
    app().toggleShrinkMarkedBoxes();
    EXPECT_EQ(options.shrinkValue.text, "No");
    app().cycleWireframeMode(true);
    EXPECT_EQ(options.wireframeValue.text, "All Fields");
    // Backwards from mode 0 wraps to 2, the symbols.
    app().cycleColourblindMode(false);
    EXPECT_EQ(options.colourblindValue.text, "Use Symbols");
    app().toggleCameraMode();
    EXPECT_EQ(options.cameraModeValue.text, "Free");
}

TEST_F(OptionActionsTest, CameraModeFromEitherSideEndsInTheHomeView) {
    Camera& camera = app().camera;
    app().homeView();
    const Vec3 homeEye = camera.eye;
    const Vec3 homeUp = camera.up;
    // The first pass unlocks the gimbal and the second locks it again, so both directions start
    // from a displaced camera.
    for (int i = 0; i < 2; ++i) {
        camera.yawBy(40.0f);
        camera.pitchBy(25.0f);
        camera.rollBy(30.0f);
        app().toggleCameraMode();
        EXPECT_EQ(camera.gimbalLocked, settings().gimbalLocked);
        EXPECT_NEAR(length(camera.eye - homeEye), 0.0f, 1e-3f) << i;
        EXPECT_NEAR(length(camera.up - homeUp), 0.0f, 1e-3f) << i;
    }
    EXPECT_TRUE(settings().gimbalLocked);
}
