#pragma once

#include "board/Board.h"

#include <gtest/gtest.h>

#include <sstream>

// Points the pick ray from inside the box at index along +z. With the boxes standing apart
// (spacing above 1) nothing else is hit closer, so pickBox finds that box unless it is revealed.
inline void aimAt(Board& board, int index) {
    board.rayOrigin = board.boxes[static_cast<std::size_t>(index)].center;
    board.rayDirection = {0.0f, 0.0f, 1.0f};
}

inline int countNeighbours(const Board& board, int index, bool Box::*flag) {
    int x = 0;
    int y = 0;
    int z = 0;
    board.coordinatesOf(index, x, y, z);
    int count = 0;
    board.forEachNeighbour(x, y, z, [&](int nx, int ny, int nz) {
        count += board.boxes[static_cast<std::size_t>(board.indexOf(nx, ny, nz))].*flag ? 1 : 0;
    });
    return count;
}

// Every invariant the grid keeps while a game lasts (and after it ends). `gameOver` says
// whether the marked-neighbour counts have been cleared by the end of the game.
inline ::testing::AssertionResult boardInvariantsHold(const Board& board, bool gameOver,
                                                      bool bombsRevealable) {
    std::ostringstream failure;
    const std::size_t expected = static_cast<std::size_t>(board.countX * board.countY * board.countZ);
    if (board.boxes.size() != expected) {
        return ::testing::AssertionFailure() << "box count " << board.boxes.size();
    }
    int marked = 0;
    int hovered = 0;
    for (int i = 0; i < static_cast<int>(expected); ++i) {
        const Box& box = board.boxes[static_cast<std::size_t>(i)];
        int x = 0;
        int y = 0;
        int z = 0;
        board.coordinatesOf(i, x, y, z);
        const Vec3 centre{x * board.spacing - (board.countX - 1) * board.spacing * 0.5f,
                          y * board.spacing - (board.countY - 1) * board.spacing * 0.5f,
                          z * board.spacing - (board.countZ - 1) * board.spacing * 0.5f};
        if (length(box.center - centre) > 1e-5f || box.size != board.boxSize) {
            failure << "box " << i << " misplaced; ";
        }
        if (box.bombNeighbours != countNeighbours(board, i, &Box::bomb)) {
            failure << "box " << i << " bombNeighbours " << box.bombNeighbours << "; ";
        }
        const int markedNeighbours = gameOver ? 0 : countNeighbours(board, i, &Box::marked);
        if (box.markedNeighbours != markedNeighbours) {
            failure << "box " << i << " markedNeighbours " << box.markedNeighbours << "; ";
        }
        if (box.bomb && box.revealed && !bombsRevealable) {
            failure << "bomb " << i << " revealed during the game; ";
        }
        marked += box.marked ? 1 : 0;
        hovered += box.hovered ? 1 : 0;
    }
    if (board.bombsLeft != board.bombCount - marked || board.bombsLeft < 0) {
        failure << "bombsLeft " << board.bombsLeft << " with " << marked << " marks; ";
    }
    if (hovered > 1 ||
        (board.hoveredIndex >= 0 && !board.boxes[static_cast<std::size_t>(board.hoveredIndex)].hovered)) {
        failure << "hover: index " << board.hoveredIndex << ", " << hovered << " hovered boxes; ";
    }
    if (failure.str().empty()) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << failure.str();
}
