#include "gui/RecordsView.h"
#include "app/Application.h"

namespace Gui {
RecordsView::RecordsView(Application& app)
    : View(app), backButton(app.resources), complexLabel(app.resources), complexTimeLabel(app.resources), mediumLabel(app.resources), mediumTimeLabel(app.resources), recordsLabel(app.resources), simpleLabel(app.resources), simpleTimeLabel(app.resources) {}
void RecordsView::back() {}
void RecordsView::layout() {}
} // namespace Gui
