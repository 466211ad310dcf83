#include "gui/View.h"
#include "app/Application.h"

namespace Gui {
int View::clickSound = 0;
int View::hoverSound = 0;
bool View::soundsLoaded = false;
int View::lastHoverIndex = -1;
bool View::lastHoverIndexSet = false;

View::View(Application& app) : app(&app) {}
bool View::onKey(int, int, int, int) { return false; }
bool View::onMouseButton(int, int) { return true; }
bool View::onCursorMove(float, float) { return true; }
bool View::onScroll(float) { return true; }
void View::layout() {}
void View::update(double) {}
bool View::activateSelected(int) { return false; }
bool View::handleKey(int, int, bool unhandledResult) { return unhandledResult; }
void View::selectNext() {}
void View::selectPrevious() {}
float View::layoutUnit() const { return 0.0f; }
void View::place(Label&, float, int, float, float) {}
void View::selectIndex(int) {}
} // namespace Gui

void Application::showView(Gui::View& view) { currentView = &view; }
