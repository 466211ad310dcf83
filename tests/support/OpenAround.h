#pragma once

#include "board/Board.h"

#include <algorithm>
#include <functional>
#include <vector>

// Scenes for opening around a number, found on a board in a running game with no marks yet.
enum class OpeningKind {
    // All bomb neighbours marked, and a closed neighbour without bomb neighbours that spreads.
    Spreading,
    // As many marks as the number, one of them on a safe box: a bomb stays unmarked.
    WrongMark,
    // One bomb neighbour left unmarked.
    TooFew,
    // Every bomb neighbour marked and a safe neighbour too, another safe one still closed.
    TooMany,
    // Every bomb neighbour marked and every safe neighbour revealed.
    NothingClosed,
    // Every bomb marked and every safe box revealed but the number's closed neighbours.
    Winning,
};

struct OpeningPlan {
    int number = -1;
    // Its face neighbours neither revealed nor marked, in neighbour order: with a bomb, and without.
    std::vector<int> bombs;
    std::vector<int> safe;
    // The boxes to mark and then the boxes to reveal before the middle click.
    std::vector<int> marks;
    std::vector<int> reveals;
    // The closed neighbours the plan means to leave for the middle click (the spreading of a
    // reveal may open some of them before).
    std::vector<int> closed;
};

// Every revealed number that suits the kind, in index order.
inline std::vector<OpeningPlan> openingPlans(const Board& board, OpeningKind kind) {
    std::vector<OpeningPlan> plans;
    const auto at = [&](int i) -> const Box& { return board.boxes[static_cast<std::size_t>(i)]; };
    for (int i = 0; i < static_cast<int>(board.boxes.size()); ++i) {
        const Box& number = at(i);
        if (!number.revealed || number.bomb || number.bombNeighbours == 0) {
            continue;
        }
        OpeningPlan plan;
        plan.number = i;
        int x = 0;
        int y = 0;
        int z = 0;
        board.coordinatesOf(i, x, y, z);
        bool markedAround = false;
        board.forEachNeighbour(x, y, z, [&](int nx, int ny, int nz) {
            const int n = board.indexOf(nx, ny, nz);
            markedAround = markedAround || at(n).marked;
            if (!at(n).revealed && !at(n).marked) {
                (at(n).bomb ? plan.bombs : plan.safe).push_back(n);
            }
        });
        if (markedAround || static_cast<int>(plan.bombs.size()) != number.bombNeighbours ||
            plan.safe.empty()) {
            continue;
        }
        const bool spreads =
            std::any_of(plan.safe.begin(), plan.safe.end(), [&](int n) { return at(n).bombNeighbours == 0; });
        switch (kind) {
        case OpeningKind::Spreading:
            if (!spreads) {
                continue;
            }
            plan.marks = plan.bombs;
            break;
        case OpeningKind::WrongMark:
            plan.marks.assign(plan.bombs.begin() + 1, plan.bombs.end());
            plan.marks.push_back(plan.safe.front());
            break;
        case OpeningKind::TooFew:
            plan.marks.assign(plan.bombs.begin(), plan.bombs.end() - 1);
            break;
        case OpeningKind::TooMany:
            if (plan.safe.size() < 2) {
                continue;
            }
            plan.marks = plan.bombs;
            plan.marks.push_back(plan.safe.front());
            break;
        case OpeningKind::NothingClosed:
            plan.marks = plan.bombs;
            plan.reveals = plan.safe;
            break;
        case OpeningKind::Winning: {
            // A safe neighbour no empty box touches stays closed while the rest is revealed.
            const bool staysClosed = std::any_of(plan.safe.begin(), plan.safe.end(), [&](int n) {
                int sx = 0;
                int sy = 0;
                int sz = 0;
                board.coordinatesOf(n, sx, sy, sz);
                bool touched = false;
                board.forEachNeighbour(sx, sy, sz, [&](int tx, int ty, int tz) {
                    const Box& other = at(board.indexOf(tx, ty, tz));
                    touched = touched || (!other.bomb && other.bombNeighbours == 0);
                });
                return !touched;
            });
            if (!staysClosed) {
                continue;
            }
            for (int j = 0; j < static_cast<int>(board.boxes.size()); ++j) {
                if (at(j).bomb) {
                    plan.marks.push_back(j);
                } else if (!at(j).revealed &&
                           std::find(plan.safe.begin(), plan.safe.end(), j) == plan.safe.end()) {
                    plan.reveals.push_back(j);
                }
            }
            break;
        }
        }
        for (const int n : plan.bombs) {
            if (std::find(plan.marks.begin(), plan.marks.end(), n) == plan.marks.end()) {
                plan.closed.push_back(n);
            }
        }
        for (const int n : plan.safe) {
            if (std::find(plan.marks.begin(), plan.marks.end(), n) == plan.marks.end() &&
                std::find(plan.reveals.begin(), plan.reveals.end(), n) == plan.reveals.end()) {
                plan.closed.push_back(n);
            }
        }
        plans.push_back(plan);
    }
    return plans;
}

// The number's face neighbours neither revealed nor marked, in neighbour order.
inline std::vector<int> closedNeighbours(const Board& board, int number) {
    std::vector<int> closed;
    int x = 0;
    int y = 0;
    int z = 0;
    board.coordinatesOf(number, x, y, z);
    board.forEachNeighbour(x, y, z, [&](int nx, int ny, int nz) {
        const Box& box = board.boxes[static_cast<std::size_t>(board.indexOf(nx, ny, nz))];
        if (!box.revealed && !box.marked) {
            closed.push_back(board.indexOf(nx, ny, nz));
        }
    });
    return closed;
}

// Carries out the first plan of the kind with the given moves (marks, then reveals of the
// boxes still unrevealed); closed then lists what is really left. False when no number suits.
inline bool carryOut(const Board& board, OpeningKind kind, OpeningPlan& plan,
                     const std::function<bool(int)>& mark, const std::function<bool(int)>& reveal,
                     const std::function<bool(const OpeningPlan&)>& suits = {}) {
    for (const OpeningPlan& candidate : openingPlans(board, kind)) {
        if (!suits || suits(candidate)) {
            plan = candidate;
            for (const int n : plan.marks) {
                if (!mark(n)) {
                    return false;
                }
            }
            for (const int n : plan.reveals) {
                if (!board.boxes[static_cast<std::size_t>(n)].revealed && !reveal(n)) {
                    return false;
                }
            }
            plan.closed = closedNeighbours(board, plan.number);
            return true;
        }
    }
    return false;
}
