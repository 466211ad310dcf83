#include "gui/DifficultyMenuView.h"
#include "app/Application.h"

namespace Gui {
DifficultyMenuView::DifficultyMenuView(Application& app)
    : View(app), backButton(app.resources), complexButton(app.resources), difficultyLabel(app.resources), mediumButton(app.resources), simpleButton(app.resources) {}
void DifficultyMenuView::back() {}
void DifficultyMenuView::layout() {}
void DifficultyMenuView::startGame(int) {}
} // namespace Gui
