/*
 * Turns keyboard, mouse and wheel input into one selected button per screen and runs that button's
 * action. Cursor, wheel and arrow keys all go through selectIndex, and activateSelected acts on
 * the index it leaves. Sounds and the last hover index are static, so all screens share them.
 * Switching screens drops presses and drags in progress, lays out the new view and then replays
 * the cursor position to it.
 */
#include "gui/View.h"

#include "app/Application.h"
#include "platform/Gl.h"
#include "resources/MediaNames.h"

#include <algorithm>

namespace Gui {

int View::clickSound = 0;
int View::hoverSound = 0;
bool View::soundsLoaded = false;
int View::lastHoverIndex = -1;
// A separate flag, because -1 is itself a valid value of lastHoverIndex: nothing selected.
bool View::lastHoverIndexSet = false;

View::View(Application& app) : app(&app) {
    // The first view constructed loads both sounds for all later ones.
    if (!soundsLoaded) {
        clickSound = app.resources.getSound(Media::clickSound);
        hoverSound = app.resources.getSound(Media::hoverSound);
        soundsLoaded = true;
    }
}

bool View::onKey(int key, int, int action, int) {
    return handleKey(key, action, true);
}

bool View::onMouseButton(int button, int action) {
    if (action != GLFW_RELEASE) {
        return true;
    }
    // Without this test, a release over empty space would trigger a button selected by keyboard.
    const bool overButton = std::any_of(buttons.begin(), buttons.end(), [this](const Button* b) {
        return b->rect.contains(app->cursorX, app->cursorY);
    });
    if (overButton) {
        activateSelected(button);
    }
    return true;
}

bool View::onCursorMove(float x, float y) {
    const auto hit = std::find_if(buttons.begin(), buttons.end(),
                                  [x, y](const Button* b) { return b->rect.contains(x, y); });
    // Off every button the selection is cleared; where buttons overlap, the first in the list
    // wins.
    selectIndex(hit == buttons.end() ? -1 : static_cast<int>(hit - buttons.begin()));
    return true;
}

bool View::onScroll(float dy) {
    if (dy < 0.0f) {
        selectNext();
    } else if (dy > 0.0f) {
        selectPrevious();
    }
    return true;
}

void View::layout() {
    onCursorMove(app->cursorX, app->cursorY);
}

void View::update(double) {
    // The first update only records the selection, so no hover sound plays at the start.
    if (!lastHoverIndexSet) {
        lastHoverIndex = selectedIndex;
        lastHoverIndexSet = true;
        return;
    }
    if (selectedIndex != lastHoverIndex) {
        app->resources.playSound(hoverSound);
        lastHoverIndex = selectedIndex;
    }
}

// The result tells whether an action ran; the click sounds for any selected button, even one
// without an action for which.
bool View::activateSelected(int which) {
    if (selectedIndex < 0) {
        return false;
    }
    const Button& button = *buttons[selectedIndex];
    bool ran = false;
    if (which == 0 && button.onActivate) {
        button.onActivate();
        ran = true;
    } else if (which == 1 && button.onSecondaryActivate) {
        button.onSecondaryActivate();
        ran = true;
    }
    // After the action, so a volume step clicks at the new volume.
    app->resources.playSound(clickSound);
    return ran;
}

bool View::handleKey(int key, int action, bool unhandledResult) {
    if (action != GLFW_PRESS) {
        return unhandledResult;
    }
    switch (key) {
    case GLFW_KEY_SPACE:
    case GLFW_KEY_ENTER:
        return activateSelected(0);
    case GLFW_KEY_ESCAPE:
        app->board.clearHover();
        back();
        return true;
    case GLFW_KEY_DOWN:
        selectNext();
        return true;
    case GLFW_KEY_UP:
        selectPrevious();
        return true;
    default:
        break;
    }
    // Checked after the switch, so the fixed navigation keys win over a binding to the same key.
    if (key == app->settings->keyBindings[ToggleSaturated]) {
        app->toggleHideSaturatedIndicators();
        return true;
    }
    return unhandledResult;
}

void View::selectNext() {
    if (buttons.empty()) {
        return;
    }
    const int count = static_cast<int>(buttons.size());
    // Wraps at the end: with three buttons, 2 leads to 0.
    selectIndex(selectedIndex == -1 ? 0 : (selectedIndex + 1) % count);
}

void View::selectPrevious() {
    if (buttons.empty()) {
        return;
    }
    const int previous = selectedIndex - 1;
    // Both 0 and -1 (nothing selected) lead to the last button.
    selectIndex(previous < 0 ? static_cast<int>(buttons.size()) - 1 : previous);
}

float View::layoutUnit() const {
    // An eighth of the shorter side: 1280 x 720 gives 90.
    return static_cast<float>(std::min(app->framebufferWidth, app->framebufferHeight)) * 0.125f;
}

View::LayoutFrame View::layoutFrame() const {
    const float width = static_cast<float>(app->framebufferWidth);
    const float height = static_cast<float>(app->framebufferHeight);
    const float unit = layoutUnit();
    return {width, height, unit, marginScale * unit, width * 0.5f, height * 0.5f};
}

void View::place(Label& label, float size, Alignment alignment, float x, float y) {
    label.size = size;
    label.layoutText();
    label.position = {x, y};
    label.alignment = alignment;
    label.layoutText();
}

void View::selectIndex(int index) {
    for (Button* button : buttons) {
        button->selected = false;
    }
    // An index out of range becomes -1, so activateSelected needs to test only for a negative one.
    if (index >= 0 && index < static_cast<int>(buttons.size())) {
        buttons[index]->selected = true;
        selectedIndex = index;
    } else {
        selectedIndex = -1;
    }
}

} // namespace Gui

void Application::showView(Gui::View& view) {
    currentView = &view;
    // A press or drag begun on the old screen must not carry over into the new one: it ends
    // here, and the release of a button still down belongs to nothing on any screen.
    board.pressedButton = -1;
    board.dragging = false;
    board.endOpenAround();
    for (std::size_t button = 0; button < buttonDown.size(); ++button) {
        if (buttonDown[button]) {
            releaseIgnored[button] = true;
        }
    }
    view.layout();
    // A view that returns false leaves the cursor to the board, whose hover is then updated at
    // once instead of at the next mouse movement.
    if (!currentView->onCursorMove(cursorX, cursorY)) {
        board.cursorMoved(cursorX, cursorY);
    }
}
