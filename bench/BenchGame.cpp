/*
 * Puts the one shared game into repeatable board states for the benchmarks. useGame has to run
 * first, since benchGame() and app() dereference the pointer it stores. readyBoard then builds a
 * fresh board, and the two reveal functions change that board's boxes directly, without playing
 * moves.
 */
#include "BenchGame.h"

namespace Bench {

namespace {
Game* current = nullptr;
} // namespace

void useGame(Game& game) {
    current = &game;
}

Game& benchGame() {
    return *current;
}

Application& app() {
    return *current->app;
}

void readyBoard(int difficulty) {
    readyBoard(difficulty, Gui::difficulties[difficulty].bombs);
}

void readyBoard(int difficulty, int bombs) {
    Application& a = app();
    const int edge = Gui::difficulties[difficulty].edge;
    a.difficulty = difficulty;
    // Each call hands out a new source from the same seed, so layouts drawn through it repeat from
    // run to run.
    a.board.randomSource = [] { return RandomSource::withSeed(seed); };
    a.board.setup(edge, edge, edge, bombs);
    a.newGame();
    a.homeView();
    a.showView(a.playView);
    Callbacks::cursorPosition(a.window, 4.0, 4.0);
}

void revealEveryOtherSafeBox() {
    Board& board = app().board;
    RandomSource source = RandomSource::withSeed(seed);
    board.placeBombs(0, source);
    board.bombsPlaced = true;
    int safe = 0;
    for (Box& box : board.boxes) {
        // The count advances only on boxes without a bomb: with box 2 a bomb, boxes 1 and 4 are
        // revealed out of 0 to 4.
        if (!box.bomb && ++safe % 2 == 0) {
            box.revealed = true;
            box.labelDirty = true;
            box.updateAppearance();
        }
    }
}

void lostBoard() {
    Board& board = app().board;
    RandomSource source = RandomSource::withSeed(seed);
    board.placeBombs(0, source);
    board.bombsPlaced = true;
    for (Box& box : board.boxes) {
        box.markedNeighbours = 0;
        box.labelDirty = true;
        box.revealed = true;
        box.updateAppearance();
    }
    app().gameState = Over;
    app().won = false;
    app().showView(app().playView);
}

} // namespace Bench
