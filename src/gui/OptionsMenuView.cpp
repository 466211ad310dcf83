/*
 * Builds the options screen from one table: each row ties a button and a value label to a pair of
 * step functions. Activating a button runs its step function, which changes the setting in the
 * Application. The value labels are filled only in layout(), so a changed setting becomes visible
 * once the screen is laid out again. The table order is also the order of the buttons list, so
 * selectedIndex serves as a row number, and Back comes right after the last row.
 */
#include "gui/OptionsMenuView.h"

#include "app/Application.h"
#include "app/OptionStep.h"
#include "platform/Gl.h"

#include <algorithm>
#include <array>
#include <string>

namespace Gui {

namespace {

// Must equal the number of entries listed in rows. A larger count would leave null entries at the
// end, which the constructor would then dereference.
constexpr int rowCount = 9;

// The option rows in navigation and screen order. A row's button steps its option forward
// on activation (left click, Enter, Space, Right) and back on secondary activation (right
// click, Left).
struct Row {
    // Pointers to members, not to objects: the table exists before any view does, and each use
    // binds them to a view with this->*.
    Button OptionsMenuView::*button;
    Label OptionsMenuView::*value;
    const char* caption;
    const char* tooltip;
    // Plain function pointers; the lambdas in the table capture nothing, so they convert, and the
    // view comes in as the argument.
    void (*forward)(OptionsMenuView&);
    // Options with just two states put the same toggle in both directions.
    void (*backward)(OptionsMenuView&);
};

// The order here is relied on in two more places: valueTexts() must return its strings in the same
// order, and update() looks up the tooltip by selectedIndex. Moving a row means moving its value
// text too.
const std::array<Row, rowCount> rows = {{
    {&OptionsMenuView::volumeButton, &OptionsMenuView::volumeValue, "Sound Volume", "",
     [](OptionsMenuView& v) { v.increaseVolume(); }, [](OptionsMenuView& v) { v.decreaseVolume(); }},
    {&OptionsMenuView::cameraDragButtonButton, &OptionsMenuView::cameraDragButtonValue, "Camera Drag Button",
     "Control the camera by holding down the\nselected mouse button.",
     [](OptionsMenuView& v) { v.nextDragButton(); }, [](OptionsMenuView& v) { v.previousDragButton(); }},
    // The two sub-options of the drag button are indented under it.
    {&OptionsMenuView::thresholdButton, &OptionsMenuView::thresholdValue, "    Threshold",
     "The number of pixels the cursor has to\ntravel before starting to drag the camera.",
     [](OptionsMenuView& v) { v.increaseThreshold(); }, [](OptionsMenuView& v) { v.decreaseThreshold(); }},
    {&OptionsMenuView::sensitivityButton, &OptionsMenuView::sensitivityValue, "    Sensitivity",
     "The distance the camera will be dragged\nrelative to the mouse movement.",
     [](OptionsMenuView& v) { v.increaseSensitivity(); },
     [](OptionsMenuView& v) { v.decreaseSensitivity(); }},
    {&OptionsMenuView::saturatedButton, &OptionsMenuView::saturatedValue, "Show Saturated Indicators",
     "Hide the indicators that have the correct\nnumber of boxes marked around them.",
     [](OptionsMenuView& v) { v.app->toggleHideSaturatedIndicators(); },
     [](OptionsMenuView& v) { v.app->toggleHideSaturatedIndicators(); }},
    {&OptionsMenuView::shrinkButton, &OptionsMenuView::shrinkValue, "Shrink Marked Boxes",
     "Shrink the marked boxes to improve the\nvisibility of the rest of the grid.",
     [](OptionsMenuView& v) { v.app->toggleShrinkMarkedBoxes(); },
     [](OptionsMenuView& v) { v.app->toggleShrinkMarkedBoxes(); }},
    {&OptionsMenuView::wireframeButton, &OptionsMenuView::wireframeValue, "Wireframing Mode",
     "Draw a wireframe in place of the revealed\nboxes.",
     [](OptionsMenuView& v) { v.app->cycleWireframeMode(true); },
     [](OptionsMenuView& v) { v.app->cycleWireframeMode(false); }},
    {&OptionsMenuView::cameraModeButton, &OptionsMenuView::cameraModeValue, "Camera Mode",
     "Limit the axes the camera can rotate on.", [](OptionsMenuView& v) { v.app->toggleCameraMode(); },
     [](OptionsMenuView& v) { v.app->toggleCameraMode(); }},
    {&OptionsMenuView::colourblindButton, &OptionsMenuView::colourblindValue, "Colourblind Mode",
     "Circumvent the dependency on colours by\nusing symbols instead.",
     [](OptionsMenuView& v) { v.app->cycleColourblindMode(true); },
     [](OptionsMenuView& v) { v.app->cycleColourblindMode(false); }},
}};

const char* yesNo(bool yes) {
    return yes ? "Yes" : "No";
}

// A value outside the three named ones reads as None, so the switch has a text for whatever number
// the setting holds.
const char* dragButtonName(CameraDragButton button) {
    switch (button) {
    case CameraDragButton::LeftButton:
        return "Left Button";
    case CameraDragButton::RightButton:
        return "Right Button";
    case CameraDragButton::Both:
        return "Both";
    default:
        return "None";
    }
}

const char* wireframeName(WireframeMode mode) {
    switch (mode) {
    case WireframeMode::IndicatorFields:
        return "Indicator Fields";
    case WireframeMode::AllFields:
        return "All Fields";
    default:
        return "None";
    }
}

// The fallback is the combined mode, so a value that is neither of the two named ones shows as
// both.
const char* colourblindName(ColourblindMode mode) {
    switch (mode) {
    case ColourblindMode::UseColours:
        return "Use Colours";
    case ColourblindMode::UseSymbols:
        return "Use Symbols";
    default:
        return "Use Colours & Symbols";
    }
}

// One text per row, matched to rows by position alone: entry 0 is the volume, entry 8 the
// colourblind mode. A swapped pair would compile and show values beside the wrong captions.
std::array<std::string, rowCount> valueTexts(const Settings& settings) {
    return {std::to_string(settings.soundVolume), dragButtonName(settings.cameraDragButton),
            std::to_string(settings.dragThreshold), std::to_string(settings.dragSensitivity),
            // The row asks whether they are shown; the setting says whether they are hidden.
            yesNo(!settings.hideSaturatedIndicators), yesNo(settings.shrinkMarkedBoxes),
            wireframeName(settings.wireframeMode), settings.gimbalLocked ? "Gimbal Locked" : "Free",
            colourblindName(settings.colourblindMode)};
}

// The steps of the four numeric options: size and range.
struct Step {
    // Kept positive; stepOption() negates it for a backward step.
    int delta;
    int minimum;
    int maximum;
};
// 0, 5, 10 and so on up to 100 makes 21 settings. The range is a whole number of steps, as it is
// for the other three options.
constexpr Step volumeStep{5, 0, 100};
// The drag button is an enumeration, yet it is stepped like a number, through the four values 0 to
// 3. This is why stepOption() is a template.
constexpr Step dragButtonStep{1, 0, 3};
constexpr Step thresholdStep{5, 5, 50};
constexpr Step sensitivityStep{1, 1, 10};

// One step of a numeric option, shown at once.
template <typename T>
void stepOption(Application& app, T& value, DataFile::Field field, const Step& step, bool forward) {
    // value refers to the field inside the settings, so this assignment must come before layout(),
    // which reads the settings again to build the texts.
    value = wrapStep(value, forward ? step.delta : -step.delta, step.minimum, step.maximum);
    app.settings->noteChange(field);
    // A value label is anchored at its right edge, so a text of another width, such as 95 turning
    // into 100, needs its left edge moved as well.
    app.currentView->layout();
    app.saveSettings();
}

} // namespace

OptionsMenuView::OptionsMenuView(Application& app)
    : View(app), backButton(app.resources), cameraModeButton(app.resources), cameraModeValue(app.resources),
      colourblindButton(app.resources), colourblindValue(app.resources),
      cameraDragButtonButton(app.resources), cameraDragButtonValue(app.resources),
      sensitivityButton(app.resources), sensitivityValue(app.resources), thresholdButton(app.resources),
      thresholdValue(app.resources), saturatedButton(app.resources), saturatedValue(app.resources),
      titleLabel(app.resources), shrinkButton(app.resources), shrinkValue(app.resources),
      volumeButton(app.resources), volumeValue(app.resources), tooltipLabel(app.resources),
      wireframeButton(app.resources), wireframeValue(app.resources) {
    titleLabel.setText("Options");
    labels.push_back(&titleLabel);

    // Capturing row by reference is sound because it names an element of the static table, which
    // outlives the loop and the view's callbacks.
    for (const Row& row : rows) {
        (this->*row.button).setText(row.caption);
        (this->*row.button).onActivate = [this, &row] { row.forward(*this); };
        (this->*row.button).onSecondaryActivate = [this, &row] { row.backward(*this); };
        // Pushed in table order, which keeps a button's index equal to its row number.
        buttons.push_back(&(this->*row.button));
        labels.push_back(&(this->*row.value));
    }
    labels.push_back(&tooltipLabel);

    // Read before Back is pushed, so it is the index Back is about to get: 9 after the nine rows.
    backIndex = static_cast<int>(buttons.size());
    backButton.setText("Back");
    // Back has no secondary action, so a right click on it runs nothing.
    backButton.onActivate = [this] { back(); };
    buttons.push_back(&backButton);
}

void OptionsMenuView::back() {
    app->showView(app->mainMenu);
}

// Every key is consumed except Space or Enter with nothing selected; the arrows step the
// selected row and do nothing on Back.
bool OptionsMenuView::onKey(int key, int, int action, int) {
    // Only the initial press steps an option. Repeats and releases go to handleKey(), which merely
    // reports them as consumed.
    if (selectedIndex == backIndex || action != GLFW_PRESS) {
        return handleKey(key, action, true);
    }
    if (key == GLFW_KEY_RIGHT) {
        // With nothing selected this does nothing and returns false; the key is still reported as
        // consumed.
        activateSelected(0);
        return true;
    }
    if (key == GLFW_KEY_LEFT) {
        activateSelected(1);
        return true;
    }
    return handleKey(key, action, true);
}

// Also the refresh after a change: it rereads the settings as well as placing the labels. When the
// screen is opened, showView() sends the cursor position after this call, so the first selection
// follows the mouse.
void OptionsMenuView::layout() {
    const auto [w, h, u, g, cx, cy] = layoutFrame();
    const float s = std::min(w, h);
    const float small = smallScale * u;

    // The texts are set before placing, because the right-anchored values need their final width.
    const std::array<std::string, rowCount> values = valueTexts(*app->settings);
    for (int i = 0; i < rowCount; ++i) {
        (this->*rows[i].value).setText(values[i]);
    }
    place(titleLabel, titleScale * u, TopCenter, cx, g);

    // The rows fill a column as wide as the shorter window side, centred and inset by g.
    const float left = (w - s) / 2.0f + g;
    // Mirrors left about the centre. In a 1280 by 720 window s is 720, so left is 280 + g and
    // right is 1000 - g.
    const float right = w - left;
    float y = titleLabel.rect.bottom + g;
    for (const Row& row : rows) {
        Button& button = this->*row.button;
        // Caption and value share the same top y, which keeps them on one line.
        place(button, small, TopLeft, left, y);
        place(this->*row.value, small, TopRight, right, y);
        y = button.rect.bottom + g;
    }
    // y already lies g below the last row, so the tooltip starts 4g below it.
    place(tooltipLabel, small, TopCenter, cx, y + 3.0f * g);
    place(backButton, small, BottomLeft, g, h - g);
    // No onCursorMove here: a row chosen with the keyboard stays selected through the
    // re-layout that follows its change, wherever the cursor rests.
}

void OptionsMenuView::update(double dt) {
    // Back, at index 9, and no selection, at -1, both fall outside the range and hide the tooltip.
    // The test also guards the array access below.
    if (selectedIndex >= 0 && selectedIndex < rowCount) {
        tooltipLabel.visible = true;
        // Compared before it is set, so a tooltip that stays costs no string a frame.
        if (tooltipLabel.text != rows[selectedIndex].tooltip) {
            tooltipLabel.setText(rows[selectedIndex].tooltip);
        }
    } else {
        tooltipLabel.visible = false;
    }
    // The base class compares the selection with the last one and plays the hover sound.
    View::update(dt);
}

// This and the seven functions below differ only in the setting, its data file field, its step and
// the direction; the shared work is in stepOption().
void OptionsMenuView::increaseVolume() {
    stepOption(*app, app->settings->soundVolume, DataFile::VolumeField, volumeStep, true);
}
void OptionsMenuView::decreaseVolume() {
    stepOption(*app, app->settings->soundVolume, DataFile::VolumeField, volumeStep, false);
}
void OptionsMenuView::nextDragButton() {
    stepOption(*app, app->settings->cameraDragButton, DataFile::DragButtonField, dragButtonStep, true);
}
void OptionsMenuView::previousDragButton() {
    stepOption(*app, app->settings->cameraDragButton, DataFile::DragButtonField, dragButtonStep, false);
}
void OptionsMenuView::increaseThreshold() {
    stepOption(*app, app->settings->dragThreshold, DataFile::ThresholdField, thresholdStep, true);
}
void OptionsMenuView::decreaseThreshold() {
    stepOption(*app, app->settings->dragThreshold, DataFile::ThresholdField, thresholdStep, false);
}
void OptionsMenuView::increaseSensitivity() {
    stepOption(*app, app->settings->dragSensitivity, DataFile::SensitivityField, sensitivityStep, true);
}
void OptionsMenuView::decreaseSensitivity() {
    stepOption(*app, app->settings->dragSensitivity, DataFile::SensitivityField, sensitivityStep, false);
}

} // namespace Gui
