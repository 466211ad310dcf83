#include "gui/PlayView.h"

#include "app/Application.h"
#include "gui/TimeFormat.h"
#include "platform/Gl.h"

namespace Gui {

PlayView::PlayView(Application& app)
    : View(app), bombsLabel(app.resources), resultLabel(app.resources), playAgainButton(app.resources),
      recordLabel(app.resources), timeLabel(app.resources) {
    labels = {&bombsLabel, &resultLabel, &recordLabel, &timeLabel};
    buttons = {&playAgainButton};
    // The clock and the count change while a game runs; they gain a glyph now and then.
    timeLabel.reserveGlyphs(32);
    bombsLabel.reserveGlyphs(16);
    playAgainButton.setText("Play Again");
    playAgainButton.onActivate = [this] { playAgain(); };
    // The screen starts in its playing display: dimBackground is true exactly while the
    // end-of-game overlay is up.
    dimBackground = false;
    resultLabel.visible = false;
    recordLabel.visible = false;
    playAgainButton.visible = false;
}

void PlayView::playAgain() {
    app->newGame();
}

void PlayView::back() {
    app->showView(app->mainMenu);
}

bool PlayView::onKey(int key, int, int action, int) {
    if (action != GLFW_PRESS) {
        return false;
    }
    if (key == app->settings->keyBindings[NewGame]) {
        app->newGame();
        return true;
    }
    // Unhandled keys, the camera keys among them, go on to the board even over the overlay.
    return handleKey(key, action, false);
}

// While a game is not over the mouse belongs to the board; over the overlay to the screen.
bool PlayView::onMouseButton(int button, int action) {
    if (app->gameState != Over) {
        return false;
    }
    return View::onMouseButton(button, action);
}

bool PlayView::onCursorMove(float x, float y) {
    if (app->gameState != Over) {
        return false;
    }
    return View::onCursorMove(x, y);
}

// The wheel zooms while playing and moves the selection over the overlay.
bool PlayView::onScroll(float dy) {
    if (!dimBackground) {
        return false;
    }
    return View::onScroll(dy);
}

void PlayView::layout() {
    const auto [w, h, u, g, cx, cy] = layoutFrame();
    place(bombsLabel, smallScale * u, TopRight, w - g, g);

    // The three overlay lines stack around the centre, the record line in the middle; the
    // outer two are first placed there to learn their height at this size.
    place(resultLabel, u, Center, cx, cy);
    place(resultLabel, u, Center, cx, cy - resultLabel.height - g);
    place(playAgainButton, u, Center, cx, cy);
    place(playAgainButton, u, Center, cx, cy + playAgainButton.height + g);

    place(recordLabel, u, Center, cx, cy);
    place(timeLabel, smallScale * u, TopLeft, g, g);
    onCursorMove(app->cursorX, app->cursorY);
}

void PlayView::update(double dt) {
    const std::string time = formatTime(app->elapsedTime);
    if (!dimBackground && app->gameState == Over) {
        buildOverlay();
    } else if (app->gameState != Over) {
        hideOverlay();
    }
    bombsLabel.setText("Bombs:" + std::to_string(app->board.bombsLeft));
    timeLabel.setText("Time:" + time);
    View::update(dt);
}

// Built once per ended game, from the verdict the rules left in the Application.
void PlayView::buildOverlay() {
    const double best = app->settings->bestTimes[app->difficulty];
    std::string recordLine;
    if (app->newRecord) {
        recordLine = "New Record!";
    } else if (best > 0.0) {
        recordLine = "Record:" + formatTime(best);
    }
    dimBackground = true;
    resultLabel.visible = true;
    resultLabel.setText(app->won ? "Victory!" : "GAME OVER");
    recordLabel.visible = true;
    recordLabel.setText(recordLine);
    playAgainButton.visible = true;
    app->board.clearHover();
    onCursorMove(app->cursorX, app->cursorY);
}

void PlayView::hideOverlay() {
    dimBackground = false;
    resultLabel.visible = false;
    recordLabel.visible = false;
    playAgainButton.visible = false;
    onCursorMove(app->cursorX, app->cursorY);
}

} // namespace Gui
