#include "app/Application.h"

void Application::toggleHideSaturatedIndicators() {}
void Application::toggleShrinkMarkedBoxes() {}
void Application::cycleWireframeMode(bool) {}
void Application::cycleColourblindMode(bool) {}
void Application::toggleCameraMode() {}
void Application::refreshAllBoxes() {}
