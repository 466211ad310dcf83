#include "gui/OptionsMenuView.h"
#include "app/Application.h"

namespace Gui {
OptionsMenuView::OptionsMenuView(Application& app)
    : View(app), backButton(app.resources), cameraModeButton(app.resources), cameraModeValue(app.resources), colourblindButton(app.resources), colourblindValue(app.resources), cameraDragButtonButton(app.resources), cameraDragButtonValue(app.resources), sensitivityButton(app.resources), sensitivityValue(app.resources), thresholdButton(app.resources), thresholdValue(app.resources), saturatedButton(app.resources), saturatedValue(app.resources), titleLabel(app.resources), shrinkButton(app.resources), shrinkValue(app.resources), volumeButton(app.resources), volumeValue(app.resources), tooltipLabel(app.resources), wireframeButton(app.resources), wireframeValue(app.resources) {}
void OptionsMenuView::back() {}
bool OptionsMenuView::onKey(int, int, int, int) { return true; }
void OptionsMenuView::layout() {}
void OptionsMenuView::update(double) {}
void OptionsMenuView::increaseVolume() {}
void OptionsMenuView::decreaseVolume() {}
void OptionsMenuView::nextDragButton() {}
void OptionsMenuView::previousDragButton() {}
void OptionsMenuView::increaseThreshold() {}
void OptionsMenuView::decreaseThreshold() {}
void OptionsMenuView::increaseSensitivity() {}
void OptionsMenuView::decreaseSensitivity() {}
} // namespace Gui
