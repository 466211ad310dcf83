/*
 * Drives the options menu with simulated input and checks three results of each change: the field
 * in Settings, the text of the row's value label and the bytes written to data.bin. The fixture
 * opens the menu with nothing selected, and its step helper walks to a row by keyboard and presses
 * an arrow. Two parameterised suites build on it, one for single steps at the range limits and one
 * for the cycle of value texts. The remaining tests cover input handling, tooltips, layout and
 * saving.
 */
#include "support/GameHarness.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

namespace {

// The order must match the order of the menu's buttons, because these values are used as indices
// into the button list and are compared with selectedIndex. Back follows at 9 and has no entry
// here, as it has no value.
enum Row {
    Volume,
    DragButton,
    Threshold,
    Sensitivity,
    Saturated,
    Shrink,
    Wireframe,
    CameraMode,
    Colourblind
};

class OptionsMenuViewTest : public ::testing::Test {
protected:
    // A failed assertion here makes the framework skip the test body, so no test runs on a game
    // that did not start. The cursor is parked in the corner before the menu is shown, so that no
    // row is selected by the mouse.
    void SetUp() override {
        ASSERT_TRUE(game.started);
        game.moveTo(1.0f, 1.0f);
        game.app->showView(options());
    }
    Gui::OptionsMenuView& options() { return game.app->optionsMenu; }
    Settings& settings() { return game.settings; }
    // The label list has one entry ahead of the value labels, hence the shift by one. Valid rows
    // are 0 to 8.
    Gui::Label& valueOf(int row) { return *options().labels[1 + row]; }
    // Selects a row with the keyboard and steps it with an arrow key.
    void step(int row, bool forward) {
        // From -1 the first Down lands on row 0, so reaching a row takes row + 1 taps: Threshold,
        // row 2, needs three. Resetting the index first makes the helper independent of what was
        // selected before.
        options().selectedIndex = -1;
        for (int i = 0; i <= row; ++i) {
            game.tap(GLFW_KEY_DOWN);
        }
        game.tap(forward ? GLFW_KEY_RIGHT : GLFW_KEY_LEFT);
    }

    GameHarness game;
};

} // namespace

TEST_F(OptionsMenuViewTest, DefaultsReadAsTheyShouldAndRowsHaveTheirCaptions) {
    const std::vector<std::string> captions = {"Sound Volume",
                                               "Camera Drag Button",
                                               "    Threshold",
                                               "    Sensitivity",
                                               "Show Saturated Indicators",
                                               "Shrink Marked Boxes",
                                               "Wireframing Mode",
                                               "Camera Mode",
                                               "Colourblind Mode",
                                               "Back"};
    const std::vector<std::string> values = {
        "100", "Both", "25", "5", "No", "Yes", "Indicator Fields", "Gimbal Locked", "Use Colours"};
    // Checked fatally, since the loop below indexes the buttons by the number of captions.
    ASSERT_EQ(options().buttons.size(), captions.size());
    for (std::size_t i = 0; i < captions.size(); ++i) {
        EXPECT_EQ(options().buttons[i]->text, captions[i]);
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(valueOf(static_cast<int>(i)).text, values[i]);
    }
    EXPECT_EQ(options().backIndex, 9);
}

// The values are held in 64 bits so that one table can serve fields of different widths and enums
// alike, including the extremes of a 32-bit integer.
struct NumericCase {
    const char* name;
    int row;
    bool forward;
    std::int64_t before;
    std::int64_t after;
};

// Gives the tests uniform access to the stored settings by row. Saturated, Shrink and CameraMode
// have no case of their own and would fall through to the colourblind field, so they must not
// appear in this suite's table.
class OptionsStepTest : public OptionsMenuViewTest, public ::testing::WithParamInterface<NumericCase> {
protected:
    std::int64_t field(int row) {
        switch (row) {
        case Volume:
            return settings().soundVolume;
        case DragButton:
            return static_cast<std::int32_t>(settings().cameraDragButton);
        case Threshold:
            return settings().dragThreshold;
        case Sensitivity:
            return settings().dragSensitivity;
        case Wireframe:
            return static_cast<std::int32_t>(settings().wireframeMode);
        default:
            return static_cast<std::int32_t>(settings().colourblindMode);
        }
    }
    // Writes the setting directly, past the menu, which allows values the menu itself would not
    // produce, such as a volume of 32767. The narrowing casts mean a case's value has to fit the
    // field.
    void setField(int row, std::int64_t value) {
        switch (row) {
        case Volume:
            settings().soundVolume = static_cast<std::int16_t>(value);
            break;
        case DragButton:
            settings().cameraDragButton = static_cast<CameraDragButton>(value);
            break;
        case Threshold:
            settings().dragThreshold = static_cast<std::int32_t>(value);
            break;
        case Sensitivity:
            settings().dragSensitivity = static_cast<std::int32_t>(value);
            break;
        case Wireframe:
            settings().wireframeMode = static_cast<WireframeMode>(value);
            break;
        default:
            settings().colourblindMode = static_cast<ColourblindMode>(value);
        }
    }
};

TEST_P(OptionsStepTest, StepsWithWrapAroundAndShowsTheNewValue) {
    const NumericCase& c = GetParam();
    setField(c.row, c.before);
    step(c.row, c.forward);
    EXPECT_EQ(field(c.row), c.after);
    // These three rows show the plain number. The other rows show words, which the cycle suite
    // checks.
    if (c.row == Volume || c.row == Threshold || c.row == Sensitivity) {
        EXPECT_EQ(valueOf(c.row).text, std::to_string(c.after));
    }
    EXPECT_EQ(options().selectedIndex, c.row);
}

// Volume moves by 5 within 0 to 100, the threshold by 5 within 5 to 50 and the sensitivity by 1
// within 1 to 10. A step past an end lands on the opposite end. Values are not snapped to the
// grid: 23 goes to 28. The extreme cases guard the arithmetic, as INT_MAX + 5 does not fit in 32
// bits, yet the step must still give 5.
INSTANTIATE_TEST_SUITE_P(Table, OptionsStepTest,
                         ::testing::Values(NumericCase{"VolumeTopWraps", Volume, true, 100, 0},
                                           NumericCase{"VolumeBottomWraps", Volume, false, 0, 100},
                                           NumericCase{"VolumeUp", Volume, true, 95, 100},
                                           NumericCase{"VolumeDown", Volume, false, 50, 45},
                                           NumericCase{"VolumeStoredMax", Volume, true, 32767, 0},
                                           NumericCase{"VolumeStoredMin", Volume, false, -32768, 100},
                                           NumericCase{"ThresholdTopWraps", Threshold, true, 50, 5},
                                           NumericCase{"ThresholdBottomWraps", Threshold, false, 5, 50},
                                           NumericCase{"ThresholdOffGrid", Threshold, true, 23, 28},
                                           NumericCase{"ThresholdIntMax", Threshold, true, INT_MAX, 5},
                                           NumericCase{"ThresholdIntMin", Threshold, false, INT_MIN, 50},
                                           NumericCase{"SensitivityTopWraps", Sensitivity, true, 10, 1},
                                           NumericCase{"SensitivityBottomWraps", Sensitivity, false, 1, 10},
                                           NumericCase{"DragButtonWraps", DragButton, true, 3, 0},
                                           NumericCase{"DragButtonBack", DragButton, false, 0, 3},
                                           NumericCase{"DragButtonIntMax", DragButton, true, INT_MAX, 0},
                                           NumericCase{"WireframeIntMax", Wireframe, true, INT_MAX, 0},
                                           NumericCase{"WireframeIntMin", Wireframe, false, INT_MIN, 2},
                                           NumericCase{"ColourblindWraps", Colourblind, true, 2, 0},
                                           NumericCase{"ColourblindBack", Colourblind, false, 0, 2},
                                           NumericCase{"ColourblindIntMin", Colourblind, false, INT_MIN, 2}),
                         [](const ::testing::TestParamInfo<NumericCase>& info) {
                             // The name becomes part of the test's name, so it must be unique in
                             // the table and made of letters, digits or underscores.
                             return std::string(info.param.name);
                         });

// The list normally ends with the text it began with, which shows that the cycle closes.
struct CycleCase {
    int row;
    bool forward;
    std::vector<std::string> texts; // the value label, starting from the default
};

class OptionsCycleTest : public OptionsMenuViewTest, public ::testing::WithParamInterface<CycleCase> {};

TEST_P(OptionsCycleTest, ValueTextsCycle) {
    const CycleCase& c = GetParam();
    for (std::size_t i = 0; i < c.texts.size(); ++i) {
        // The text is compared before the step, so the first entry checks the default and entry i
        // checks the state after i steps. The step after the last entry is not checked.
        EXPECT_EQ(valueOf(c.row).text, c.texts[i]) << i;
        step(c.row, c.forward);
    }
}

// The colourblind row runs in both directions because with three values the order differs:
// backwards from "Use Colours" comes "Use Symbols" first. With two values, direction makes no
// difference.
INSTANTIATE_TEST_SUITE_P(
    Table, OptionsCycleTest,
    ::testing::Values(
        CycleCase{DragButton, true, {"Both", "None", "Left Button", "Right Button", "Both"}},
        CycleCase{Colourblind, true, {"Use Colours", "Use Colours & Symbols", "Use Symbols", "Use Colours"}},
        CycleCase{Colourblind, false, {"Use Colours", "Use Symbols", "Use Colours & Symbols", "Use Colours"}},
        CycleCase{Wireframe, true, {"Indicator Fields", "All Fields", "None", "Indicator Fields"}},
        CycleCase{Saturated, true, {"No", "Yes", "No"}}, CycleCase{Shrink, false, {"Yes", "No", "Yes"}},
        CycleCase{CameraMode, true, {"Gimbal Locked", "Free", "Gimbal Locked"}}));

TEST_F(OptionsMenuViewTest, LeftAndRightClicksBothFlipAYesNoRow) {
    // The row starts at Yes, so the left click gives No and the right click gives Yes again.
    game.clickOn(options().shrinkButton);
    EXPECT_FALSE(settings().shrinkMarkedBoxes);
    game.clickOn(options().shrinkButton, GLFW_MOUSE_BUTTON_RIGHT);
    EXPECT_TRUE(settings().shrinkMarkedBoxes);
    // On a row with more than two values the buttons differ: a right click steps back, from 100 to
    // 95.
    game.clickOn(options().volumeButton, GLFW_MOUSE_BUTTON_RIGHT);
    EXPECT_EQ(settings().soundVolume, 95);
}

TEST_F(OptionsMenuViewTest, KeyboardSelectionStaysWhileTheCursorRestsOnAnotherRow) {
    const Gui::Rect r = options().volumeButton.rect;
    game.moveTo((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    ASSERT_EQ(options().selectedIndex, Volume);
    // Two taps lead from Volume, row 0, to Threshold, row 2, while the cursor still rests on
    // Volume. The threshold then goes from 25 to 30 by arrow, 35 by Enter and 40 by click, and the
    // volume stays at 100 throughout.
    game.tap(GLFW_KEY_DOWN);
    game.tap(GLFW_KEY_DOWN);
    game.tap(GLFW_KEY_RIGHT);
    EXPECT_EQ(settings().dragThreshold, 30);
    EXPECT_EQ(options().selectedIndex, Threshold);
    game.tap(GLFW_KEY_ENTER);
    EXPECT_EQ(settings().dragThreshold, 35);
    EXPECT_EQ(settings().soundVolume, 100);
    // A click without moving the mouse steps the keyboard's row too.
    game.click();
    EXPECT_EQ(settings().dragThreshold, 40);
}

TEST_F(OptionsMenuViewTest, ArrowsDoNothingOnBackOrWithNothingSelected) {
    // The key is reported as consumed even though there is no row to step.
    EXPECT_TRUE(options().onKey(GLFW_KEY_RIGHT, 0, GLFW_PRESS, 0));
    // With nothing selected, Up wraps to the last entry.
    game.tap(GLFW_KEY_UP); // Back
    ASSERT_EQ(options().selectedIndex, options().backIndex);
    game.tap(GLFW_KEY_RIGHT);
    game.tap(GLFW_KEY_LEFT);
    EXPECT_EQ(game.app->currentView, &options());
    // A newly built Settings supplies the default values to compare with, so the test does not
    // repeat them.
    Settings defaults;
    EXPECT_EQ(settings().soundVolume, defaults.soundVolume);
    EXPECT_EQ(settings().colourblindMode, defaults.colourblindMode);
    game.tap(GLFW_KEY_ENTER);
    EXPECT_EQ(game.app->currentView, &game.app->mainMenu);
}

TEST_F(OptionsMenuViewTest, ConsumesEveryKeyButSpaceWithNothingSelected) {
    // Called on the view directly, because the returned flag is what matters here: false leaves
    // the key to others, true ends its handling.
    EXPECT_FALSE(options().onKey(GLFW_KEY_SPACE, 0, GLFW_PRESS, 0));
    EXPECT_TRUE(options().onKey(GLFW_KEY_W, 0, GLFW_PRESS, 0));
    EXPECT_TRUE(options().onKey(GLFW_KEY_W, 0, GLFW_RELEASE, 0));
    EXPECT_TRUE(options().onKey(GLFW_KEY_RIGHT, 0, GLFW_REPEAT, 0));
}

TEST_F(OptionsMenuViewTest, KeyRepeatOfAnArrowStepsOnlyOnce) {
    game.tap(GLFW_KEY_DOWN);
    // The press wraps the volume from 100 to 0. If the two repeats counted as well, it would end
    // at 10.
    game.key(GLFW_KEY_RIGHT, GLFW_PRESS);
    game.key(GLFW_KEY_RIGHT, GLFW_REPEAT);
    game.key(GLFW_KEY_RIGHT, GLFW_REPEAT);
    EXPECT_EQ(settings().soundVolume, 0);
}

TEST_F(OptionsMenuViewTest, TooltipFollowsTheSelectedRowAndHidesOffTheRows) {
    // One entry for each row. Volume has no explanation, yet its label still counts as visible,
    // with an empty text.
    const std::vector<std::string> tooltips = {
        "",
        "Control the camera by holding down the\nselected mouse button.",
        "The number of pixels the cursor has to\ntravel before starting to drag the camera.",
        "The distance the camera will be dragged\nrelative to the mouse movement.",
        "Hide the indicators that have the correct\nnumber of boxes marked around them.",
        "Shrink the marked boxes to improve the\nvisibility of the rest of the grid.",
        "Draw a wireframe in place of the revealed\nboxes.",
        "Limit the axes the camera can rotate on.",
        "Circumvent the dependency on colours by\nusing symbols instead."};
    for (std::size_t row = 0; row < tooltips.size(); ++row) {
        const Gui::Rect r = options().buttons[row]->rect;
        // One pixel inside the corner is enough to select the row. The frame that follows is
        // needed before the label is read, since moving the cursor alone is not relied on to
        // update it.
        game.moveTo(r.left + 1.0f, r.top + 1.0f);
        game.frame();
        EXPECT_TRUE(options().tooltipLabel.visible) << row;
        EXPECT_EQ(options().tooltipLabel.text, tooltips[row]);
    }
    game.moveTo(1.0f, 1.0f);
    game.frame();
    EXPECT_FALSE(options().tooltipLabel.visible);
    // Up selects Back, which shows that a selected entry without a tooltip keeps the label hidden
    // too.
    game.tap(GLFW_KEY_UP);
    game.frame();
    EXPECT_FALSE(options().tooltipLabel.visible);
}

TEST_F(OptionsMenuViewTest, RowsFillTheShorterSideInsetByTheMargin) {
    game.resize(1280, 720);
    // The margin is 5.625. The rows use a 720 pixel wide square centred in the window, so they
    // start at 280 + 5.625 = 285.625 and the values end at 994.375.
    const float g = 90.0f / 16.0f;
    const float left = (1280.0f - 720.0f) / 2.0f + g;
    float y = options().titleLabel.rect.bottom + g;
    for (int row = 0; row < 9; ++row) {
        const Gui::Button& button = *options().buttons[row];
        EXPECT_FLOAT_EQ(button.rect.left, left);
        EXPECT_FLOAT_EQ(button.rect.top, y);
        EXPECT_FLOAT_EQ(valueOf(row).rect.right, 1280.0f - left);
        EXPECT_FLOAT_EQ(valueOf(row).rect.top, y);
        EXPECT_FLOAT_EQ(button.size, 54.0f);
        // Carries the expected top to the next row, one margin below the bottom of this one.
        y = button.rect.bottom + g;
    }
    // After the loop y already includes one margin, so the tooltip sits four margins below the
    // last row.
    EXPECT_FLOAT_EQ(options().tooltipLabel.rect.top, y + 3.0f * g);
    // Back is placed against the window's own left edge, not against the centred column.
    EXPECT_FLOAT_EQ(options().backButton.rect.left, g);
    EXPECT_FLOAT_EQ(options().backButton.rect.bottom, 720.0f - g);
}

// The widest row must leave a clear gap between caption and value with the shipped font.
TEST_F(OptionsMenuViewTest, WidestRowFitsWithAClearGap) {
    settings().colourblindMode = ColourblindMode::UseColoursAndSymbols;
    // The setting was changed behind the menu's back, so the layout has to be redone to refresh
    // the label's text and rectangle before they are measured.
    options().layout();
    ASSERT_EQ(options().colourblindValue.text, "Use Colours & Symbols");
    const float gap = options().colourblindValue.rect.left - options().colourblindButton.rect.right;
    EXPECT_GT(gap, 24.0f);
    for (int row = 0; row < 9; ++row) {
        EXPECT_GT(valueOf(row).rect.left - options().buttons[row]->rect.right, 24.0f) << row;
    }
}

// Every row writes data.bin at once with what a close would write at that moment, so a lost
// display or a crash after a change costs nothing.
TEST_F(OptionsMenuViewTest, EveryRowWritesDataBinAtOnce) {
    const std::filesystem::path file = game.folder.path() / "data.bin";
    for (int row = Volume; row <= Colourblind; ++row) {
        for (const bool forward : {true, false}) {
            // Removing the file first proves that the bytes read below come from this very step.
            // Stepping forward and then back also returns each row to its starting value before
            // the next one.
            std::filesystem::remove(file);
            step(row, forward);
            // The file may be read only once the pending save is reported as finished.
            ASSERT_TRUE(game.waitForSaves());
            std::ifstream in(file, std::ios::binary);
            const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in),
                                                   std::istreambuf_iterator<char>()};
            EXPECT_EQ(bytes, settings().fileImage()) << "row " << row << (forward ? " forward" : " backward");
        }
    }
}

TEST(ToggleSaturatedKeyTest, FlipsTheOptionOnEveryScreen) {
    GameHarness game;
    ASSERT_TRUE(game.started);
    Application& app = *game.app;
    Gui::View* screens[] = {&app.mainMenu, &app.difficultyMenu, &app.recordsView, &app.optionsMenu,
                            &app.playView};
    // Tracks the expected value separately and flips it once per screen, so a key press that is
    // lost or counted twice fails on the screen where it happens.
    bool hidden = game.settings.hideSaturatedIndicators;
    const std::filesystem::path file = game.folder.path() / "data.bin";
    for (Gui::View* screen : screens) {
        app.showView(*screen);
        std::filesystem::remove(file);
        game.tap(GLFW_KEY_TAB);
        hidden = !hidden;
        EXPECT_EQ(game.settings.hideSaturatedIndicators, hidden);
        EXPECT_EQ(app.currentView, screen);
        // Written at once, like every other change of a stored setting.
        ASSERT_TRUE(game.waitForSaves());
        std::ifstream in(file, std::ios::binary);
        const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in),
                                               std::istreambuf_iterator<char>()};
        ASSERT_EQ(bytes.size(), Settings::fileSize);
        // Byte 5 of the file holds this flag. The size is asserted first so that the index is
        // valid.
        EXPECT_EQ(bytes[5], hidden ? 1 : 0);
    }
    // On the options screen the value label changes at once.
    app.showView(app.optionsMenu);
    const std::string before = app.optionsMenu.saturatedValue.text;
    game.tap(GLFW_KEY_TAB);
    EXPECT_NE(app.optionsMenu.saturatedValue.text, before);
}

TEST_F(OptionsMenuViewTest, CameraModeTurnsARotatedCameraHome) {
    Camera& camera = game.app->camera;
    // Puts the camera in its home position first, which gives a reference to compare with after
    // the yaw has moved it away.
    game.app->homeView();
    const Vec3 home = camera.eye;
    camera.yawBy(50.0f);
    // The default is locked, so one step gives the free camera. The tolerance below allows for
    // float rounding.
    step(CameraMode, true);
    EXPECT_FALSE(camera.gimbalLocked);
    EXPECT_NEAR(camera.eye.x, home.x, 1e-3f);
    EXPECT_NEAR(camera.eye.y, home.y, 1e-3f);
    EXPECT_NEAR(camera.eye.z, home.z, 1e-3f);
}
