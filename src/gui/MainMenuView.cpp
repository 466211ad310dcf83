#include "gui/MainMenuView.h"
#include "app/Application.h"

namespace Gui {
MainMenuView::MainMenuView(Application& app)
    : View(app), exitButton(app.resources), optionsButton(app.resources), playButton(app.resources), recordsButton(app.resources), titleLabel(app.resources), versionLabel(app.resources) {}
void MainMenuView::back() {}
void MainMenuView::layout() {}
} // namespace Gui
