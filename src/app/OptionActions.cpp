#include "app/Application.h"

#include "app/OptionStep.h"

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
    settings->wireframeMode = wrapStep(settings->wireframeMode, forward ? 1 : -1, 0, 2);
    refreshAllBoxes();
    currentView->layout();
}

void Application::cycleColourblindMode(bool forward) {
    settings->colourblindMode = wrapStep(settings->colourblindMode, forward ? 1 : -1, 0, 2);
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
