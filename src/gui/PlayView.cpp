#include "gui/PlayView.h"
#include "app/Application.h"

namespace Gui {
PlayView::PlayView(Application& app)
    : View(app), bombsLabel(app.resources), resultLabel(app.resources), playAgainButton(app.resources), recordLabel(app.resources), timeLabel(app.resources) {}
void PlayView::back() {}
bool PlayView::onKey(int, int, int, int) { return false; }
bool PlayView::onMouseButton(int, int) { return false; }
bool PlayView::onCursorMove(float, float) { return false; }
bool PlayView::onScroll(float) { return false; }
void PlayView::layout() {}
void PlayView::update(double) {}
void PlayView::playAgain() {}
void PlayView::buildOverlay() {}
void PlayView::hideOverlay() {}
} // namespace Gui
