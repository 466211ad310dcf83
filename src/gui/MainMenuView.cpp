#include "gui/MainMenuView.h"

#include "app/Application.h"
#include "platform/Program.h"

namespace Gui {

MainMenuView::MainMenuView(Application& app)
    : View(app), exitButton(app.resources), optionsButton(app.resources), playButton(app.resources),
      recordsButton(app.resources), titleLabel(app.resources), versionLabel(app.resources) {
    titleLabel.setText("Quorvel");
    labels.push_back(&titleLabel);
    playButton.setText("Play");
    playButton.onActivate = [this] { this->app->showView(this->app->difficultyMenu); };
    buttons.push_back(&playButton);
    recordsButton.setText("Records");
    recordsButton.onActivate = [this] { this->app->showView(this->app->recordsView); };
    buttons.push_back(&recordsButton);
    optionsButton.setText("Options");
    optionsButton.onActivate = [this] { this->app->showView(this->app->optionsMenu); };
    buttons.push_back(&optionsButton);
    exitButton.setText("Exit");
    exitButton.onActivate = [this] { this->app->quit(); };
    // A web page cannot close itself: there Exit is not offered, and its place stays empty.
    if (Program::canClose) {
        buttons.push_back(&exitButton);
    }
    versionLabel.setText("Version " QUORVEL_VERSION);
    labels.push_back(&versionLabel);
}

// Escape: back to the game once a difficulty has been chosen, otherwise leave the program
// (where it can close itself).
void MainMenuView::back() {
    if (app->gameState != NoGame) {
        app->showView(app->playView);
    } else if (Program::canClose) {
        app->quit();
    }
}

void MainMenuView::layout() {
    const auto [w, h, u, g, cx, cy] = layoutFrame();
    place(titleLabel, titleScale * u, TopCenter, cx, g);
    // The middle gap of the column straddles the window's centre line.
    place(recordsButton, u, BottomCenter, cx, cy - g / 2.0f);
    place(optionsButton, u, TopCenter, cx, cy + g / 2.0f);
    place(playButton, u, BottomCenter, cx, recordsButton.rect.top - g);
    place(exitButton, u, TopCenter, cx, optionsButton.rect.bottom + g);
    place(versionLabel, smallScale * u, BottomLeft, g, h - g);
    onCursorMove(app->cursorX, app->cursorY);
}

} // namespace Gui
