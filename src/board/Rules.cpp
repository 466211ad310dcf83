/*
 * Carries out the rules of play: starting a game, revealing, marking, opening around a number, and
 * deciding victory or defeat. A game is Ready after newGame, turns Running at the first reveal,
 * which also places the bombs, and ends as Over through loseGame or checkVictory. The player's
 * actions find their box with a pick ray, change the boxes, then test for victory, and set
 * rayDirty once they have acted. floodReveal and checkVictory read the bomb data, so placeBombs
 * has to come before them.
 */
#include "app/Application.h"
#include "board/Board.h"

#include <random>

namespace {
// The one engine behind every bomb placement; each RandomSource re-seeds it on first use.
std::mt19937 engine;
} // namespace

RandomSource RandomSource::fromDevice() {
    std::random_device device;
    return withSeed(static_cast<std::uint32_t>(device()));
}

// Finish with one source before drawing from another: the engine is shared, so a second source's
// first draw re-seeds it in the middle of the first one's sequence.
int RandomSource::nextInt(int hi) {
    if (pending) {
        engine.seed(seed);
        pending = false;
    }
    // A range of one value takes no number from the engine, though the seeding above has already
    // happened.
    if (hi == 0) {
        return 0;
    }
    // Rejection keeps every value of [0, hi] equally likely: draws from the incomplete last
    // block of n values are thrown away, unless n divides 2^32 and there is none.
    const std::uint32_t n = static_cast<std::uint32_t>(hi) + 1u;
    const std::uint32_t m = 0xFFFFFFFFu;
    for (;;) {
        const std::uint32_t v = static_cast<std::uint32_t>(engine());
        // With hi = 2, n is 3 and m / n is 1431655765, so just v = 4294967295 is drawn again. With
        // n = 4, m % n is 3, the last block is complete and every draw is accepted.
        if (v / n < m / n || m % n == n - 1u) {
            return static_cast<int>(v % n);
        }
    }
}

void Application::newGame() {
    gameState = Ready;
    elapsedTime = 0.0;
    for (Box& box : board.boxes) {
        box.labelDirty = false;
        box.bomb = false;
        box.marked = false;
        box.safe = false;
        box.revealed = false;
        box.hovered = false;
        box.aroundHovered = false;
        box.bombNeighbours = 0;
        box.markedNeighbours = 0;
        // Has to follow the resets above, since the colour, tile and corners are worked out from
        // those flags.
        box.updateAppearance();
    }
    // Every box's hover was just cleared: so is the index that names it.
    board.hoveredIndex = -1;
    board.bombsLeft = board.bombCount;
    board.layoutBoxes();
    board.bombsPlaced = false;
    board.markAllLabelsDirty();
    board.rayDirty = true;
}

void Board::reveal() {
    if (app->gameState != Ready && app->gameState != Running) {
        return;
    }
    const int i = pickBox();
    if (i < 0 || boxes[static_cast<std::size_t>(i)].marked) {
        return;
    }
    // Placement waits for the first reveal because it needs the chosen box: placeBombs keeps that
    // box free of bombs, so the first reveal of a game cannot lose. Running also unlocks
    // toggleMark and openAround, which ignore the player until then.
    if (!bombsPlaced) {
        placeBombs(i);
        bombsPlaced = true;
        app->gameState = Running;
    }
    if (boxes[static_cast<std::size_t>(i)].bomb) {
        loseGame();
    } else {
        int x = 0;
        int y = 0;
        int z = 0;
        coordinatesOf(i, x, y, z);
        floodReveal(x, y, z);
        // checkVictory plays its own sound when it ends the game, so the reveal sound is left for
        // a game that goes on.
        if (!checkVictory()) {
            app->resources.playSound(revealSound);
        }
    }
    markAllLabelsDirty();
    rayDirty = true;
}

void Board::loseGame() {
    for (Box& box : boxes) {
        box.markedNeighbours = 0;
        box.labelDirty = true;
        box.revealed = true;
        box.updateAppearance();
    }
    // PlayView::update builds the end overlay once it sees Over, and reads won and newRecord for
    // its text, so all of them are settled before this function returns.
    app->gameState = Over;
    app->won = false;
    app->resources.playSound(app->defeatSound);
    app->newRecord = false;
    app->showView(app->playView);
}

// Accepts the -1 that openAroundTarget gives for no target. Marks are counted afresh from the
// neighbours, not taken from markedNeighbours.
bool Board::canOpenAround(int index) const {
    if (index < 0 || index >= static_cast<int>(boxes.size())) {
        return false;
    }
    const Box& number = boxes[static_cast<std::size_t>(index)];
    if (!number.revealed || number.bomb || number.bombNeighbours < 1 || number.bombNeighbours > 6) {
        return false;
    }
    int x = 0;
    int y = 0;
    int z = 0;
    coordinatesOf(index, x, y, z);
    int marked = 0;
    int closed = 0;
    forEachNeighbour(x, y, z, [&](int nx, int ny, int nz) {
        const Box& box = boxes[static_cast<std::size_t>(indexOf(nx, ny, nz))];
        marked += box.marked ? 1 : 0;
        closed += !box.revealed && !box.marked ? 1 : 0;
    });
    // For a 2, two marks and one closed neighbour pass; three marks fail, and so do two marks with
    // nothing left to open.
    return marked == number.bombNeighbours && closed > 0;
}

void Board::openAround() {
    if (app->gameState != Running) {
        return;
    }
    const int i = openAroundTarget();
    if (!canOpenAround(i)) {
        return;
    }
    int x = 0;
    int y = 0;
    int z = 0;
    coordinatesOf(i, x, y, z);
    // The closed neighbours in neighbour order, each looked at when its turn comes: one may
    // have been revealed by the spreading of another by then, and after a bomb every box is.
    bool lost = false;
    forEachNeighbour(x, y, z, [&](int nx, int ny, int nz) {
        const Box& box = boxes[static_cast<std::size_t>(indexOf(nx, ny, nz))];
        if (box.revealed || box.marked) {
            return;
        }
        // canOpenAround compares the number of marks, not their places. A mark on the wrong box
        // therefore leaves a bomb among the closed neighbours, and opening it loses.
        if (box.bomb) {
            loseGame();
            lost = true;
            return;
        }
        floodReveal(nx, ny, nz);
    });
    // After a loss every box is revealed, so the victory test is skipped, and the reveal sound
    // does not play over the defeat sound.
    if (!lost && !checkVictory()) {
        app->resources.playSound(revealSound);
    }
    markAllLabelsDirty();
    rayDirty = true;
}

void Board::placeBombs(int firstIndex) {
    RandomSource source = randomSource();
    placeBombs(firstIndex, source);
}

// Expects bomb flags and counts cleared, as newGame leaves them. Both loops draw until they
// succeed, so the block around the first box needs at least 8 cells inside the grid (a corner has
// exactly 8 when each side is 2 or more), and bombCount must fit in the boxes that remain.
void Board::placeBombs(int firstIndex, RandomSource& source) {
    int x0 = 0;
    int y0 = 0;
    int z0 = 0;
    coordinatesOf(firstIndex, x0, y0, z0);

    // The first box and 7 more of its 3x3x3 block stay free of bombs.
    boxes[static_cast<std::size_t>(firstIndex)].safe = true;
    int safeCount = 1;
    while (safeCount < 8) {
        // nextInt includes its upper bound, so x0 = 4 yields 3, 4 or 5. The order of the draws is
        // part of the layout: swapping them changes what a fixed seed produces.
        const int x = x0 - 1 + source.nextInt(2);
        const int y = y0 - 1 + source.nextInt(2);
        const int z = z0 - 1 + source.nextInt(2);
        if (contains(x, y, z) && !boxes[static_cast<std::size_t>(indexOf(x, y, z))].safe) {
            boxes[static_cast<std::size_t>(indexOf(x, y, z))].safe = true;
            ++safeCount;
        }
    }

    int placed = 0;
    while (placed < bombCount) {
        const int x = source.nextInt(countX - 1);
        const int y = source.nextInt(countY - 1);
        const int z = source.nextInt(countZ - 1);
        Box& box = boxes[static_cast<std::size_t>(indexOf(x, y, z))];
        if (box.bomb || box.safe) {
            continue;
        }
        box.bomb = true;
        ++placed;
        // Counts are built up bomb by bomb over face neighbours, so they stay within 0 to 6.
        forEachNeighbour(x, y, z, [this](int nx, int ny, int nz) {
            ++boxes[static_cast<std::size_t>(indexOf(nx, ny, nz))].bombNeighbours;
        });
    }
}

void Board::floodReveal(int x, int y, int z) {
    if (!contains(x, y, z)) {
        return;
    }
    Box& box = boxes[static_cast<std::size_t>(indexOf(x, y, z))];
    if (box.revealed || box.marked) {
        return;
    }
    box.labelDirty = true;
    // Set before the recursion, because this flag stops a neighbour from coming back to this box
    // without end.
    box.revealed = true;
    box.updateAppearance();
    // A numbered box ends the spread. Only a box with no bomb beside it passes it on, so the
    // spread itself cannot reach a bomb; callers check the box they start from.
    if (box.bombNeighbours != 0) {
        return;
    }
    forEachNeighbour(x, y, z, [this](int nx, int ny, int nz) { floodReveal(nx, ny, nz); });
}

void Board::toggleMark() {
    if (app->gameState != Running) {
        return;
    }
    const int i = pickBox();
    if (i < 0) {
        return;
    }
    Box& box = boxes[static_cast<std::size_t>(i)];
    // Never more marks than bombs.
    if (bombsLeft <= 0 && !box.marked) {
        return;
    }
    box.marked = !box.marked;
    // Taken after the flip: marking with bombsLeft at 5 leaves 4 and adds one to each neighbour's
    // markedNeighbours, and unmarking undoes both.
    const int delta = box.marked ? 1 : -1;
    const int sound = box.marked ? markSound : unmarkSound;
    bombsLeft -= delta;
    int x = 0;
    int y = 0;
    int z = 0;
    coordinatesOf(i, x, y, z);
    adjustMarkedNeighbours(x - 1, y, z, delta);
    adjustMarkedNeighbours(x + 1, y, z, delta);
    adjustMarkedNeighbours(x, y - 1, z, delta);
    adjustMarkedNeighbours(x, y + 1, z, delta);
    adjustMarkedNeighbours(x, y, z - 1, delta);
    adjustMarkedNeighbours(x, y, z + 1, delta);
    if (!checkVictory()) {
        app->resources.playSound(sound);
    }
    rayDirty = true;
}

bool Board::checkVictory() {
    for (const Box& box : boxes) {
        // Victory needs every bomb marked and every other box revealed. One wrong mark, or one
        // bomb without a mark, is enough to withhold it.
        if (box.marked ? !box.bomb : !box.revealed) {
            return false;
        }
    }
    app->gameState = Over;
    app->won = true;
    app->resources.playSound(app->victorySound);
    double& best = app->settings->bestTimes[static_cast<std::size_t>(app->difficulty)];
    // An equal time is not a new record.
    if (best > app->elapsedTime || best < 0.0) {
        best = app->elapsedTime;
        app->newRecord = true;
        app->saveSettings();
    } else {
        app->newRecord = false;
    }
    app->showView(app->playView);
    for (Box& box : boxes) {
        box.markedNeighbours = 0;
    }
    return true;
}

void Board::adjustMarkedNeighbours(int x, int y, int z, int delta) {
    // toggleMark passes coordinates that may lie outside the grid, such as x = -1. Without this
    // test indexOf could turn them into the index of an unrelated box.
    if (contains(x, y, z)) {
        boxes[static_cast<std::size_t>(indexOf(x, y, z))].markedNeighbours += delta;
    }
}
