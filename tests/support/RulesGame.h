#pragma once

#include "board/Board.h"
#include "support/BoardProbe.h"
#include "support/WholeGame.h"

#include <cstdint>
#include <vector>

using Gui::difficulties;
using Gui::Difficulty;

// A game on a fresh grid, as the difficulty screen starts one, with the boxes apart so that
// aimAt picks exactly the box it names, and bomb placement seeded from `seed`: a WholeGame
// without a window, which is all the rules need.
struct RulesGame : WholeGame {
    Board& board = app->board;

    explicit RulesGame(const Difficulty& difficulty = difficulties[0], std::uint32_t seed = 1) {
        board.spacing = 1.5f;
        start(difficulty, seed);
    }

    void start(const Difficulty& difficulty, std::uint32_t seed) {
        board.randomSource = [seed] { return RandomSource::withSeed(seed); };
        board.setup(difficulty.edge, difficulty.edge, difficulty.edge, difficulty.bombs);
        app->newGame();
    }

    Box& box(int index) { return board.boxes[static_cast<std::size_t>(index)]; }
    void revealAt(int index) {
        aimAt(board, index);
        board.reveal();
    }
    void markAt(int index) {
        aimAt(board, index);
        board.toggleMark();
    }
    std::vector<int> indicesWhere(bool Box::*flag, bool value = true) const {
        std::vector<int> result;
        for (int i = 0; i < static_cast<int>(board.boxes.size()); ++i) {
            if (board.boxes[static_cast<std::size_t>(i)].*flag == value) {
                result.push_back(i);
            }
        }
        return result;
    }
    // Reveals each listed box that is still unrevealed (aiming at a revealed one would pick
    // whatever lies behind it).
    void revealEach(const std::vector<int>& indices) {
        for (const int i : indices) {
            if (!box(i).revealed) {
                revealAt(i);
            }
        }
    }
    std::vector<int> safeUnrevealed() const {
        std::vector<int> result;
        for (int i = 0; i < static_cast<int>(board.boxes.size()); ++i) {
            const Box& b = board.boxes[static_cast<std::size_t>(i)];
            if (!b.bomb && !b.revealed) {
                result.push_back(i);
            }
        }
        return result;
    }
    // Reveals every box without a bomb, leaving the game running.
    void revealAllSafeBoxes() { revealEach(safeUnrevealed()); }
};
