#pragma once

#include "support/OpenAround.h"
#include "support/RulesGame.h"

#include <optional>
#include <vector>

// A game well under way: the first reveal, then every fourth numbered safe box, so
// that numbers with every kind of neighbourhood stand around.
inline void startPlaying(RulesGame& game) {
    game.revealAt(game.board.indexOf(game.board.countX / 2, game.board.countY / 2, game.board.countZ / 2));
    const std::vector<int> safe = game.safeUnrevealed();
    for (std::size_t i = 0; i < safe.size(); i += 4) {
        if (!game.box(safe[i]).revealed && game.box(safe[i]).bombNeighbours > 0) {
            game.revealAt(safe[i]);
        }
    }
}

// The first number that suits the kind, with its marks and reveals made by clicks.
inline std::optional<OpeningPlan> prepareOpening(RulesGame& game, OpeningKind kind) {
    OpeningPlan plan;
    const bool done = carryOut(
        game.board, kind, plan,
        [&](int n) {
            game.markAt(n);
            return game.box(n).marked;
        },
        [&](int n) {
            game.revealAt(n);
            return game.box(n).revealed;
        });
    if (!done) {
        return std::nullopt;
    }
    return plan;
}
