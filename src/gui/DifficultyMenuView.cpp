/*
 * Lets the player pick one of three grid sizes and starts a game with it. The button callbacks
 * call startGame or back on this view, and the inherited lists hold pointers to its own members,
 * so the view must stay at the address where it was built.
 */
#include "gui/DifficultyMenuView.h"

#include "app/Application.h"

namespace Gui {

DifficultyMenuView::DifficultyMenuView(Application& app)
    : View(app), backButton(app.resources), complexButton(app.resources), difficultyLabel(app.resources),
      mediumButton(app.resources), simpleButton(app.resources) {
    difficultyLabel.setText("Difficulty");
    labels.push_back(&difficultyLabel);
    Button* const choices[3] = {&simpleButton, &mediumButton, &complexButton};
    for (int index = 0; index < 3; ++index) {
        choices[index]->setText(difficulties[index].name);
        choices[index]->onActivate = [this, index] { startGame(index); };
        buttons.push_back(choices[index]);
    }
    backButton.setText("Back");
    backButton.onActivate = [this] { back(); };
    buttons.push_back(&backButton);
}

void DifficultyMenuView::back() {
    app->showView(app->mainMenu);
}

void DifficultyMenuView::layout() {
    const auto [w, h, u, g, cx, cy] = layoutFrame();
    place(difficultyLabel, titleScale * u, TopCenter, cx, g);
    // The medium button goes first because the other two choices are placed from its rect.
    place(mediumButton, u, Center, cx, cy);
    place(simpleButton, u, BottomCenter, cx, mediumButton.rect.top - g);
    place(complexButton, u, TopCenter, cx, mediumButton.rect.bottom + g);
    place(backButton, smallScale * u, BottomLeft, g, h - g);
    onCursorMove(app->cursorX, app->cursorY);
}

// The in-game screen is shown first; it picks up the new board on its next update.
void DifficultyMenuView::startGame(int difficultyIndex) {
    const Difficulty& choice = difficulties[difficultyIndex];
    app->showView(app->playView);
    // checkVictory uses this index to pick the best time. setup must come before newGame, which
    // resets and lays out the boxes setup made.
    app->difficulty = difficultyIndex;
    app->board.setup(choice.edge, choice.edge, choice.edge, choice.bombs);
    app->newGame();
}

} // namespace Gui
