#include "board/Board.h"

#include "support/BoardProbe.h"
#include "support/RulesOpening.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

struct Case {
    const char* name;
    OpeningKind kind;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// What the board looked like before the middle click, to tell what it changed.
struct Before {
    std::vector<Box> boxes;
    int bombsLeft;
    GameState state;
    std::array<double, 3> bestTimes;
};

class OpeningAroundCases : public ::testing::TestWithParam<Case> {};

TEST_P(OpeningAroundCases, FollowsTheMarksAroundTheNumber) {
    const Case& c = GetParam();
    // A Medium board has numbers with every kind of neighbourhood the cases need.
    RulesGame game(difficulties[1], 99);
    game.app->difficulty = 1;
    game.settings.bestTimes = {-1.0, 300.0, -1.0};
    startPlaying(game);
    const std::optional<OpeningPlan> scene = prepareOpening(game, c.kind);
    ASSERT_TRUE(scene.has_value()) << "no number on this board suits the case";
    ASSERT_EQ(scene->closed.empty(), c.kind == OpeningKind::NothingClosed);
    ASSERT_EQ(game.app->gameState, Running);
    game.app->elapsedTime = 61.5;
    const Before before{game.board.boxes, game.board.bombsLeft, game.app->gameState, game.settings.bestTimes};
    game.app->currentView = &game.app->mainMenu;

    aimAt(game.board, scene->number);
    ASSERT_EQ(game.board.openAroundTarget(), scene->number);
    game.board.rayDirty = false;
    game.board.openAround();

    const auto revealedNow = [&] {
        int count = 0;
        for (const Box& box : game.board.boxes) {
            count += box.revealed ? 1 : 0;
        }
        return count;
    };
    int revealedBefore = 0;
    for (const Box& box : before.boxes) {
        revealedBefore += box.revealed ? 1 : 0;
    }
    const auto unchanged = [&] {
        for (std::size_t i = 0; i < before.boxes.size(); ++i) {
            EXPECT_EQ(game.board.boxes[i].revealed, before.boxes[i].revealed) << "box " << i;
            EXPECT_EQ(game.board.boxes[i].marked, before.boxes[i].marked) << "box " << i;
        }
        EXPECT_EQ(game.board.bombsLeft, before.bombsLeft);
        EXPECT_EQ(game.app->gameState, Running);
        EXPECT_FALSE(game.board.rayDirty);
        EXPECT_EQ(game.app->currentView, &game.app->mainMenu);
    };

    switch (c.kind) {
    case OpeningKind::Spreading: {
        // Every closed neighbour opens, and at least one of them spreads beyond them.
        for (const int n : scene->closed) {
            EXPECT_TRUE(game.box(n).revealed) << "neighbour " << n;
        }
        EXPECT_GT(revealedNow() - revealedBefore, static_cast<int>(scene->closed.size()));
        EXPECT_EQ(game.app->gameState, Running);
        EXPECT_TRUE(game.board.rayDirty);
        for (const Box& box : game.board.boxes) {
            EXPECT_TRUE(box.labelDirty);
        }
        EXPECT_TRUE(boardInvariantsHold(game.board, false, false));
        break;
    }
    case OpeningKind::WrongMark:
        // The bomb left unmarked is among the neighbours opened: the game is lost.
        EXPECT_EQ(game.app->gameState, Over);
        EXPECT_FALSE(game.app->won);
        EXPECT_FALSE(game.app->newRecord);
        EXPECT_EQ(game.settings.bestTimes, before.bestTimes);
        EXPECT_EQ(game.app->currentView, &game.app->playView);
        EXPECT_EQ(game.board.bombsLeft, before.bombsLeft);
        EXPECT_EQ(revealedNow(), static_cast<int>(game.board.boxes.size()));
        EXPECT_TRUE(game.board.rayDirty);
        EXPECT_TRUE(boardInvariantsHold(game.board, true, true));
        ASSERT_TRUE(game.waitForSaves());
        EXPECT_FALSE(std::filesystem::exists(game.settings.dataFilePath()));
        break;
    case OpeningKind::TooFew:
    case OpeningKind::TooMany:
    case OpeningKind::NothingClosed:
        unchanged();
        break;
    case OpeningKind::Winning:
        EXPECT_EQ(game.app->gameState, Over);
        EXPECT_TRUE(game.app->won);
        // A second victory test at the same time would have found no new record.
        EXPECT_TRUE(game.app->newRecord);
        EXPECT_EQ(game.settings.bestTimes[1], 61.5);
        EXPECT_EQ(game.app->currentView, &game.app->playView);
        EXPECT_TRUE(boardInvariantsHold(game.board, true, false));
        ASSERT_TRUE(game.waitForSaves());
        {
            Settings stored;
            stored.dataFolder = game.folder.withSlash();
            stored.loadSettings();
            EXPECT_EQ(stored.bestTimes[1], 61.5);
        }
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(, OpeningAroundCases,
                         ::testing::Values(Case{"AllMarksRight", OpeningKind::Spreading},
                                           Case{"OneWrongMark", OpeningKind::WrongMark},
                                           Case{"TooFewMarks", OpeningKind::TooFew},
                                           Case{"TooManyMarks", OpeningKind::TooMany},
                                           Case{"EveryNeighbourRevealedOrMarked", OpeningKind::NothingClosed},
                                           Case{"TheLastSafeBoxesWin", OpeningKind::Winning}),
                         [](const auto& info) { return std::string(info.param.name); });

// Only while the game runs: before the first reveal and after the end nothing opens.
TEST(OpeningAround, OnlyWhileTheGameRuns) {
    RulesGame game(difficulties[1], 99);
    startPlaying(game);
    const std::optional<OpeningPlan> scene = prepareOpening(game, OpeningKind::Spreading);
    ASSERT_TRUE(scene.has_value());
    for (const GameState state : {Ready, NoGame, Over}) {
        game.app->gameState = state;
        aimAt(game.board, scene->number);
        game.board.openAround();
        for (const int n : scene->closed) {
            EXPECT_FALSE(game.box(n).revealed) << "state " << state;
        }
    }
}

// The number along the ray: in front of the hidden box the ray picks, through empty revealed
// boxes, whether its label is drawn or not; never a hidden box, an empty box or one behind.
TEST(OpeningAround, TheTargetIsTheNearestNumberInFrontOfTheHiddenBoxes) {
    RulesGame game(difficulties[0], 1);
    Board& board = game.board;
    game.app->gameState = Running;
    // A row along +z through x = 1, y = 2, seen from in front of its first box.
    const auto at = [&](int z) -> Box& { return game.box(board.indexOf(1, 2, z)); };
    const auto aimDownTheRow = [&] {
        board.rayOrigin = at(0).center - Vec3{0.0f, 0.0f, 3.0f};
        board.rayDirection = {0.0f, 0.0f, 1.0f};
    };
    struct Row {
        const char* name;
        // Per box of the row: -1 hidden, 0 revealed empty, 1..6 a revealed number.
        std::array<int, 4> boxes;
        int expected; // z of the target, or -1
    };
    const Row rows[] = {
        {"a number first", {2, -1, -1, -1}, 0},
        {"a hidden box first", {-1, 3, -1, -1}, -1},
        {"an empty box, then a number", {0, 1, -1, -1}, 1},
        {"two numbers: the nearer", {0, 4, 5, -1}, 1},
        {"nothing hidden behind", {0, 0, 0, 6}, 3},
        {"no number", {0, 0, -1, -1}, -1},
    };
    for (const Row& row : rows) {
        for (Box& box : board.boxes) {
            box.revealed = false;
            box.bombNeighbours = 0;
            box.updateAppearance();
        }
        for (int z = 0; z < 4; ++z) {
            Box& box = at(z);
            box.revealed = row.boxes[static_cast<std::size_t>(z)] >= 0;
            box.bombNeighbours = std::max(0, row.boxes[static_cast<std::size_t>(z)]);
            box.updateAppearance();
        }
        aimDownTheRow();
        const int target = board.openAroundTarget();
        EXPECT_EQ(target, row.expected < 0 ? -1 : board.indexOf(1, 2, row.expected)) << row.name;
    }
    // A number whose marks equal it and whose label is hidden for that is a target all the same.
    game.settings.hideSaturatedIndicators = true;
    at(0).revealed = true;
    at(0).bombNeighbours = 1;
    at(0).markedNeighbours = 1;
    at(1).revealed = false;
    aimDownTheRow();
    EXPECT_EQ(board.openAroundTarget(), board.indexOf(1, 2, 0));
}

TEST(OpeningAround, CanOpenAroundANumberWhoseMarksEqualItWithSomethingLeftToOpen) {
    RulesGame game(difficulties[1], 99);
    startPlaying(game);
    const std::optional<OpeningPlan> scene = prepareOpening(game, OpeningKind::Spreading);
    ASSERT_TRUE(scene.has_value());
    Board& board = game.board;
    EXPECT_TRUE(board.canOpenAround(scene->number));
    EXPECT_FALSE(board.canOpenAround(-1));
    EXPECT_FALSE(board.canOpenAround(static_cast<int>(board.boxes.size())));
    EXPECT_FALSE(board.canOpenAround(scene->closed.front())) << "a hidden box";
    for (int i = 0; i < static_cast<int>(board.boxes.size()); ++i) {
        const Box& box = board.boxes[static_cast<std::size_t>(i)];
        if (box.revealed && box.bombNeighbours == 0) {
            EXPECT_FALSE(board.canOpenAround(i)) << "an empty box";
            break;
        }
    }
    // One mark fewer.
    aimAt(board, scene->bombs.front());
    board.toggleMark();
    EXPECT_FALSE(board.canOpenAround(scene->number));
    board.toggleMark();
    // Nothing left to open: every closed neighbour revealed.
    for (const int n : scene->closed) {
        if (!game.box(n).revealed) {
            game.revealAt(n);
        }
    }
    EXPECT_FALSE(board.canOpenAround(scene->number));
}

// While the middle button is held over a number its closed neighbours look hovered; the box
// under the pointer does not, and the hover index names no box.
TEST(OpeningAround, TheHeldButtonHighlightsTheClosedNeighbours) {
    RulesGame game(difficulties[1], 99);
    startPlaying(game);
    const std::optional<OpeningPlan> scene = prepareOpening(game, OpeningKind::TooFew);
    ASSERT_TRUE(scene.has_value());
    Board& board = game.board;
    aimAt(board, scene->number);
    board.refreshHover();
    const int underPointer = board.hoveredIndex;
    ASSERT_GE(underPointer, 0);

    board.openingAround = true;
    board.refreshHover();
    EXPECT_EQ(board.hoveredIndex, -1);
    const std::vector<int> closed = scene->closed;
    for (int i = 0; i < static_cast<int>(board.boxes.size()); ++i) {
        const Box& box = game.box(i);
        const bool lit = std::find(closed.begin(), closed.end(), i) != closed.end() && !box.marked;
        EXPECT_FALSE(box.hovered) << i;
        EXPECT_EQ(box.aroundHovered, lit) << i;
        if (lit) {
            EXPECT_EQ(box.color, (Vec3{0.0f, 0.5f, 0.0f})) << i;
        }
    }
    for (const int n : scene->marks) {
        EXPECT_EQ(game.box(n).color, (Vec3{0.75f, 0.0f, 0.0f})) << "a marked neighbour";
    }

    // Elsewhere (no number under the pointer) nothing is lit; the release ends it all.
    board.rayOrigin = {100.0f, 100.0f, 100.0f};
    board.refreshHover();
    for (const Box& box : board.boxes) {
        EXPECT_FALSE(box.aroundHovered || box.hovered);
    }
    aimAt(board, scene->number);
    board.endOpenAround();
    EXPECT_TRUE(board.hoverDirty);
    board.refreshHover();
    EXPECT_EQ(board.hoveredIndex, underPointer);
    for (const Box& box : board.boxes) {
        EXPECT_FALSE(box.aroundHovered);
    }
}

} // namespace
