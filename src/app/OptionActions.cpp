/*
 * Carries out changes of single options: each action alters one value in settings, notes its
 * field, refreshes boxes and layout, and saves last, so the change is already noted when
 * saveSettings runs.
 */
#include "app/Application.h"

#include "app/OptionStep.h"

void Application::toggleHideSaturatedIndicators() {
    settings->hideSaturatedIndicators = !settings->hideSaturatedIndicators;
    settings->noteChange(DataFile::HideSaturatedField);
    refreshAllBoxes();
    currentView->layout();
    saveSettings();
}

void Application::toggleShrinkMarkedBoxes() {
    settings->shrinkMarkedBoxes = !settings->shrinkMarkedBoxes;
    settings->noteChange(DataFile::ShrinkMarkedField);
    refreshAllBoxes();
    currentView->layout();
    saveSettings();
}

void Application::cycleWireframeMode(bool forward) {
    // Steps through 0, 1 and 2: forward from 2 gives 3, past the maximum, so 0; backward from 0
    // gives -1, so 2.
    settings->wireframeMode = wrapStep(settings->wireframeMode, forward ? 1 : -1, 0, 2);
    settings->noteChange(DataFile::WireframeField);
    refreshAllBoxes();
    currentView->layout();
    saveSettings();
}

void Application::cycleColourblindMode(bool forward) {
    settings->colourblindMode = wrapStep(settings->colourblindMode, forward ? 1 : -1, 0, 2);
    settings->noteChange(DataFile::ColourblindField);
    refreshAllBoxes();
    currentView->layout();
    saveSettings();
}

void Application::toggleCameraMode() {
    settings->gimbalLocked = !settings->gimbalLocked;
    settings->noteChange(DataFile::GimbalLockedField);
    // The camera has its own flag, set before reset and homeView so that both run with the new
    // mode in place.
    camera.gimbalLocked = settings->gimbalLocked;
    camera.reset();
    homeView();
    refreshAllBoxes();
    currentView->layout();
    saveSettings();
}

void Application::refreshAllBoxes() {
    for (Box& box : board.boxes) {
        if (box.revealed) {
            box.labelDirty = true;
        }
        box.updateAppearance();
    }
}
