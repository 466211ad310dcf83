#include "app/Application.h"

#include <cstdint>

namespace {

// One step of a three-valued mode with wrap-around; computed wide so that any stored value
// steps without overflow.
std::int32_t cycledMode(std::int32_t mode, bool forward) {
    const std::int64_t next = static_cast<std::int64_t>(mode) + (forward ? 1 : -1);
    if (next > 2) {
        return 0;
    }
    if (next < 0) {
        return 2;
    }
    return static_cast<std::int32_t>(next);
}

} // namespace

void Application::toggleHideSaturatedIndicators() {
    settings->hideSaturatedIndicators = !settings->hideSaturatedIndicators;
    refreshAllBoxes();
    currentView->layout();
}

void Application::toggleShrinkMarkedBoxes() {
    settings->shrinkMarkedBoxes = !settings->shrinkMarkedBoxes;
    refreshAllBoxes();
    currentView->layout();
}

void Application::cycleWireframeMode(bool forward) {
    settings->wireframeMode = cycledMode(settings->wireframeMode, forward);
    refreshAllBoxes();
    currentView->layout();
}

void Application::cycleColourblindMode(bool forward) {
    settings->colourblindMode = cycledMode(settings->colourblindMode, forward);
    refreshAllBoxes();
    currentView->layout();
}

void Application::toggleCameraMode() {
    settings->gimbalLocked = !settings->gimbalLocked;
    camera.gimbalLocked = settings->gimbalLocked;
    camera.reset();
    homeView();
    refreshAllBoxes();
    currentView->layout();
}

void Application::refreshAllBoxes() {
    for (Box& box : board.boxes) {
        if (box.revealed) {
            box.labelDirty = true;
        }
        box.updateAppearance();
    }
}
