/*
 * Pins down the random source and the rules of the board: bomb placement, revealing, marking,
 * winning, losing and record times. The rule tests work through a RulesGame, which holds the
 * application, its settings and a folder, and they act on boxes by index before reading the state
 * back from app, board and settings. Bombs exist only after the first reveal, so a test that needs
 * the bomb list reveals one box first, unless it builds its own layout by hand. Fixed seeds make
 * the layouts repeatable, which lets tests rely on a particular box or list.
 */
#include "board/Board.h"

#include "support/BoardProbe.h"
#include "support/RulesGame.h"
#include "support/WholeGame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <vector>

TEST(RandomSourceTest, NextIntFollowsTheRejectionRuleOnAFreshlySeededEngine) {
    const std::uint32_t seed = 987654321u;
    // n just above 2^32 / 3 rejects about a third of the draws; 3 and 7 reject almost none;
    // 2^31 divides 2^32 and rejects nothing.
    const int bounds[] = {2, 6, 1431655765, 2147483647, 0, 9};
    // Both engines start from one seed and are never reseeded, so they stay in step only while
    // nextInt takes exactly as many draws as the reference loop. One draw too many or too few
    // shifts every later value, which is why the comparison below asserts instead of going on.
    RandomSource source = RandomSource::withSeed(seed);
    std::mt19937 reference(seed);
    for (int round = 0; round < 200; ++round) {
        for (const int hi : bounds) {
            std::uint32_t expected = 0;
            // A bound of 0 takes nothing from the reference engine. If the source spent a draw on
            // it, the next bound in the list would no longer match.
            if (hi > 0) {
                // The cast comes before the addition because 2147483647 + 1 would overflow an int.
                // Unsigned, it gives 2147483648.
                const std::uint32_t n = static_cast<std::uint32_t>(hi) + 1u;
                std::uint32_t v = 0;
                // Draws from the incomplete last block of n values are thrown away, so that each
                // remainder is equally likely. For hi = 6, n is 7 and 0xFFFFFFFF % 7 is 3, so the
                // four highest values are redrawn. For n = 2^31 the remainder is n - 1, the last
                // block is complete and every draw is kept.
                do {
                    v = static_cast<std::uint32_t>(reference());
                } while (!(v / n < 0xFFFFFFFFu / n || 0xFFFFFFFFu % n == n - 1u));
                expected = v % n;
            }
            ASSERT_EQ(static_cast<std::uint32_t>(source.nextInt(hi)), expected)
                << "round " << round << " hi " << hi;
        }
    }
}

TEST(RandomSourceTest, EachSourceStartsFromItsOwnSeed) {
    RandomSource first = RandomSource::withSeed(5);
    std::vector<int> values;
    for (int i = 0; i < 10; ++i) {
        values.push_back(first.nextInt(100));
    }
    // A second source with another seed draws in between. If sources shared an engine, the
    // repeated sequence of seed 5 would come out different.
    RandomSource other = RandomSource::withSeed(77);
    other.nextInt(1000);
    RandomSource again = RandomSource::withSeed(5);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(again.nextInt(100), values[static_cast<std::size_t>(i)]);
    }
    EXPECT_FALSE(again.pending);
}

TEST(RandomSourceTest, DeviceSeedsDiffer) {
    // 32 unpredictable bits: eight equal seeds in a row would mean no randomness at all.
    const std::uint32_t first = RandomSource::fromDevice().seed;
    // Stops at the first seed that differs. A single comparison could fail by pure chance, while
    // eight matches in a row are practically impossible for random seeds.
    bool differs = false;
    for (int i = 0; i < 8 && !differs; ++i) {
        differs = RandomSource::fromDevice().seed != first;
    }
    EXPECT_TRUE(differs);
    EXPECT_TRUE(RandomSource::fromDevice().pending);
}

TEST(RulesTest, NewGameResetsTheBoard) {
    RulesGame game;
    game.revealAt(21);
    // The clock and the ray flag are moved away from their fresh values first, so that the checks
    // below can pass only if newGame() really resets them.
    game.app->elapsedTime = 12.0;
    game.app->board.rayDirty = false;
    game.app->newGame();
    EXPECT_EQ(game.app->gameState, Ready);
    EXPECT_EQ(game.app->elapsedTime, 0.0);
    EXPECT_FALSE(game.app->board.bombsPlaced);
    EXPECT_EQ(game.app->board.bombsLeft, 16);
    EXPECT_TRUE(game.app->board.rayDirty);
    for (const Box& box : game.app->board.boxes) {
        EXPECT_FALSE(box.bomb || box.marked || box.safe || box.revealed || box.hovered);
        EXPECT_EQ(box.bombNeighbours, 0);
        EXPECT_EQ(box.markedNeighbours, 0);
        EXPECT_TRUE(box.labelDirty);
        EXPECT_EQ(box.color, (Vec3{1.0f, 1.0f, 1.0f}));
    }
    // The first flag says whether the game is over and the second whether it was lost, as the
    // random play test passes them.
    EXPECT_TRUE(boardInvariantsHold(game.app->board, false, false));
}

TEST(RulesTest, GoldenLayoutForAFixedSeed) {
    RulesGame game(difficulties[0], 20240607u);
    game.revealAt(game.app->board.indexOf(1, 1, 1));
    const std::vector<int> bombs = game.indicesWhere(&Box::bomb);
    const std::vector<int> safe = game.indicesWhere(&Box::safe);
    // These lists depend on the seed, on the first box and on the order and number of random draws
    // during placement. A change to any of them moves the bombs, even if the rules still hold.
    const std::vector<int> goldenBombs = {13, 15, 16, 19, 20, 32, 37, 39, 41, 43, 44, 45, 49, 53, 54, 55};
    const std::vector<int> goldenSafe = {8, 9, 10, 17, 18, 21, 22, 33};
    EXPECT_EQ(bombs, goldenBombs);
    EXPECT_EQ(safe, goldenSafe);
}

TEST(RulesTest, FirstRevealNeverHitsABombOnAnyDifficulty) {
    std::mt19937 chooser(42);
    RulesGame game;
    for (const Difficulty difficulty : difficulties) {
        for (std::uint32_t seed = 1; seed <= 150; ++seed) {
            // The product wraps modulo 2^32. The multiplier is odd, so the 150 seeds remain
            // distinct.
            game.start(difficulty, seed * 2654435761u);
            const int first = static_cast<int>(chooser() % game.app->board.boxes.size());
            game.revealAt(first);
            ASSERT_EQ(game.app->gameState, Running) << "seed " << seed;
            ASSERT_TRUE(game.app->board.bombsPlaced);
            EXPECT_FALSE(game.box(first).bomb);
            EXPECT_TRUE(game.box(first).revealed);
            EXPECT_EQ(game.indicesWhere(&Box::bomb).size(), static_cast<std::size_t>(difficulty.bombs));
            const std::vector<int> safe = game.indicesWhere(&Box::safe);
            // Eight is what a corner box can offer: itself and the neighbours within one step make
            // 2 * 2 * 2 boxes. The first box counts among them.
            ASSERT_EQ(safe.size(), 8u) << "seed " << seed;
            int x0 = 0, y0 = 0, z0 = 0;
            game.app->board.coordinatesOf(first, x0, y0, z0);
            for (const int i : safe) {
                int x = 0, y = 0, z = 0;
                game.app->board.coordinatesOf(i, x, y, z);
                // The largest difference along one axis is the distance here, so diagonal
                // neighbours are within one step too.
                EXPECT_LE(std::max({std::abs(x - x0), std::abs(y - y0), std::abs(z - z0)}), 1);
                EXPECT_FALSE(game.box(i).bomb);
            }
            EXPECT_TRUE(game.box(first).safe);
            EXPECT_TRUE(boardInvariantsHold(game.app->board, false, false)) << "seed " << seed;
        }
    }
}

TEST(RulesTest, RandomPlayKeepsEveryInvariant) {
    std::mt19937 chooser(7);
    RulesGame game;
    for (const Difficulty difficulty : difficulties) {
        for (std::uint32_t seed = 0; seed < 40; ++seed) {
            game.start(difficulty, seed);
            game.revealAt(static_cast<int>(chooser() % game.app->board.boxes.size()));
            for (int step = 0; step < 400 && game.app->gameState == Running; ++step) {
                const int target = static_cast<int>(chooser() % game.app->board.boxes.size());
                // Mostly marks, so that games last and marks meet the spreading reveal.
                if (chooser() % 3 == 0) {
                    game.revealAt(target);
                } else {
                    game.markAt(target);
                }
                // Hovering is off in about a quarter of the steps, so the invariants are checked
                // with and without a hovered box allowed.
                game.app->board.hoverEnabled = chooser() % 4 != 0;
                game.app->board.refreshHover();
                // Read after the move, since that move may have ended the game and the invariants
                // differ for a running, a won and a lost board.
                const bool over = game.app->gameState == Over;
                ASSERT_TRUE(boardInvariantsHold(game.app->board, over, over && !game.app->won))
                    << "difficulty " << difficulty.edge << " seed " << seed << " step " << step;
            }
        }
    }
}

TEST(RulesTest, MarkingStopsAtZeroAndUnmarkingIsAlwaysPossible) {
    RulesGame game;
    game.revealAt(0);
    std::vector<int> unrevealed = game.indicesWhere(&Box::revealed, false);
    // Index 16 is used below, so the list must hold at least seventeen boxes.
    ASSERT_GT(unrevealed.size(), 17u);
    for (int i = 0; i < 16; ++i) {
        game.markAt(unrevealed[static_cast<std::size_t>(i)]);
    }
    ASSERT_EQ(game.app->board.bombsLeft, 0);
    // Sixteen marks use up the counter, but running out of marks is not a win by itself.
    ASSERT_EQ(game.app->gameState, Running);
    game.markAt(unrevealed[16]);
    EXPECT_FALSE(game.box(unrevealed[16]).marked);
    EXPECT_EQ(game.app->board.bombsLeft, 0);

    // Marking a marked box takes the mark off. This has to work at zero, or a player with a
    // misplaced mark could never correct it.
    game.markAt(unrevealed[3]);
    EXPECT_FALSE(game.box(unrevealed[3]).marked);
    EXPECT_EQ(game.app->board.bombsLeft, 1);
    EXPECT_TRUE(boardInvariantsHold(game.app->board, false, false));
}

TEST(RulesTest, NoMarkingBeforeTheFirstReveal) {
    RulesGame game;
    game.markAt(5);
    EXPECT_FALSE(game.box(5).marked);
    EXPECT_EQ(game.app->board.bombsLeft, 16);
    EXPECT_EQ(game.app->gameState, Ready);
}

TEST(RulesTest, AMarkedBoxIsNotRevealed) {
    RulesGame game;
    game.revealAt(0);
    const int target = game.indicesWhere(&Box::revealed, false).back();
    game.markAt(target);
    ASSERT_TRUE(game.box(target).marked);
    game.revealAt(target);
    EXPECT_FALSE(game.box(target).revealed);
    EXPECT_TRUE(game.box(target).marked);
    EXPECT_EQ(game.app->gameState, Running);
}

TEST(RulesTest, AClickOnEmptySpaceChangesNothing) {
    RulesGame game;
    // The ray is set by hand because no box index stands for empty space. A miss must not count as
    // the first reveal, so no bombs may be placed.
    game.app->board.rayOrigin = {100.0f, 100.0f, 100.0f};
    game.app->board.rayDirection = {0.0f, 0.0f, 1.0f};
    game.app->board.reveal();
    EXPECT_EQ(game.app->gameState, Ready);
    EXPECT_FALSE(game.app->board.bombsPlaced);
}

TEST(RulesTest, TheSpreadingRevealStopsAtMarks) {
    RulesGame game(difficulties[0]);
    // No bombs yet and a wall of marks at x = 1: revealing at x = 0 floods that layer only.
    game.app->gameState = Running;
    // With the bombs declared placed, the reveal below is not treated as the first one and leaves
    // the empty layout alone.
    game.app->board.bombsPlaced = true;
    for (int y = 0; y < 4; ++y) {
        for (int z = 0; z < 4; ++z) {
            game.box(game.app->board.indexOf(1, y, z)).marked = true;
        }
    }
    // The marks were written straight into the boxes, so the counter is adjusted by hand: 16 bombs
    // less 4 * 4 marks.
    game.app->board.bombsLeft = 0;
    game.revealAt(game.app->board.indexOf(0, 2, 2));
    for (int x = 0; x < 4; ++x) {
        for (int y = 0; y < 4; ++y) {
            for (int z = 0; z < 4; ++z) {
                const Box& box = game.box(game.app->board.indexOf(x, y, z));
                // Layers 2 and 3 are just as empty as layer 0, but the spread could reach them
                // only through the marked layer.
                EXPECT_EQ(box.revealed, x == 0) << x << y << z;
                EXPECT_EQ(box.marked, x == 1);
            }
        }
    }
}

TEST(RulesTest, TheSpreadingRevealOpensTheEmptyRegionAndItsBorder) {
    RulesGame game(difficulties[0]);
    game.app->gameState = Running;
    game.app->board.bombsPlaced = true;
    // One bomb in the corner: everything but the bomb is reachable from the far corner.
    game.box(0).bomb = true;
    // Only the three boxes sharing a face with the corner count the bomb. Diagonal ones stay at 0
    // and belong to the empty region.
    game.box(game.app->board.indexOf(1, 0, 0)).bombNeighbours = 1;
    game.box(game.app->board.indexOf(0, 1, 0)).bombNeighbours = 1;
    game.box(game.app->board.indexOf(0, 0, 1)).bombNeighbours = 1;
    // Both counts drop to 1 to match the single bomb, so that one correct mark is enough to win.
    game.app->board.bombCount = 1;
    game.app->board.bombsLeft = 1;
    game.revealAt(63);
    EXPECT_EQ(game.indicesWhere(&Box::revealed).size(), 63u);
    EXPECT_FALSE(game.box(0).revealed);
    EXPECT_EQ(game.app->gameState, Running);
    game.markAt(0);
    EXPECT_EQ(game.app->gameState, Over);
    EXPECT_TRUE(game.app->won);
}

TEST(RulesTest, TheLastMarkWinsAndSetsTheRecord) {
    RulesGame game(difficulties[1], 99);
    // The record goes into the slot of app->difficulty, so this must agree with the difficulty the
    // board was built with.
    game.app->difficulty = 1;
    game.revealAt(game.app->board.indexOf(3, 3, 3));
    game.revealAllSafeBoxes();
    const std::vector<int> bombs = game.indicesWhere(&Box::bomb);
    for (std::size_t i = 0; i + 1 < bombs.size(); ++i) {
        game.markAt(bombs[i]);
    }
    // Everything revealed but one bomb unmarked: not won yet.
    EXPECT_EQ(game.app->gameState, Running);
    EXPECT_FALSE(std::filesystem::exists(game.settings.dataFilePath()));
    // Set right before the winning mark, because that is the time that gets recorded. 73.25 is
    // exact in binary and can be compared for equality after the round trip through the file.
    game.app->elapsedTime = 73.25;
    game.markAt(bombs.back());
    EXPECT_EQ(game.app->gameState, Over);
    EXPECT_TRUE(game.app->won);
    EXPECT_TRUE(game.app->newRecord);
    EXPECT_EQ(game.app->board.bombsLeft, 0);
    EXPECT_EQ(game.settings.bestTimes[1], 73.25);
    EXPECT_EQ(game.app->currentView, &game.app->playView);
    EXPECT_TRUE(boardInvariantsHold(game.app->board, true, false));

    // The file is read back only after the saves are done, and into fresh Settings, so the value
    // must come from disk. Slot 0 still holds -1.0, meaning no record.
    ASSERT_TRUE(game.waitForSaves());
    Settings stored;
    stored.dataFolder = game.folder.withSlash();
    stored.loadSettings();
    EXPECT_EQ(stored.bestTimes[1], 73.25);
    EXPECT_EQ(stored.bestTimes[0], -1.0);
}

TEST(RulesTest, AWrongMarkBlocksTheWin) {
    RulesGame game(difficulties[0], 3);
    game.revealAt(0);
    const std::vector<int> bombs = game.indicesWhere(&Box::bomb);
    const std::vector<int> rest = game.safeUnrevealed();
    ASSERT_FALSE(rest.empty());
    const int wrong = rest.back();
    game.markAt(wrong);
    // The list still contains the wrongly marked box, which stays closed because of its mark.
    game.revealEach(rest);
    ASSERT_FALSE(game.box(wrong).revealed);
    ASSERT_EQ(game.app->gameState, Running);
    for (std::size_t i = 0; i + 1 < bombs.size(); ++i) {
        game.markAt(bombs[i]);
    }
    // Fifteen right marks and one wrong one bring the counter to 0, yet the win depends on which
    // boxes are marked.
    EXPECT_EQ(game.app->board.bombsLeft, 0);
    EXPECT_EQ(game.app->gameState, Running);
    // The mark has to go first: it keeps the box closed, and removing it frees the one mark needed
    // for the last bomb.
    game.markAt(wrong);
    game.revealAt(wrong);
    EXPECT_EQ(game.app->gameState, Running);
    game.markAt(bombs.back());
    EXPECT_EQ(game.app->gameState, Over);
    EXPECT_TRUE(game.app->won);
}

TEST(RulesTest, WinningRevealEndsTheGame) {
    RulesGame game(difficulties[0], 11);
    game.revealAt(0);
    for (const int i : game.indicesWhere(&Box::bomb)) {
        game.markAt(i);
    }
    const std::vector<int> rest = game.safeUnrevealed();
    ASSERT_FALSE(rest.empty());
    for (const int i : rest) {
        ASSERT_EQ(game.app->gameState, Running);
        // An earlier reveal may have spread to this box already.
        if (!game.box(i).revealed) {
            game.revealAt(i);
        }
    }
    EXPECT_EQ(game.app->gameState, Over);
    EXPECT_TRUE(game.app->won);
}

TEST(RulesTest, RecordRules) {
    struct Case {
        double stored;
        double time;
        bool record;
    };
    // A stored -1.0 means no record yet, so even 500.0 sets one. Otherwise the time must be
    // strictly lower: 42.0 against 42.0 is no record.
    const Case cases[] = {{-1.0, 500.0, true}, {42.0, 42.0, false}, {42.0, 41.5, true}, {42.0, 42.5, false}};
    for (const auto& c : cases) {
        RulesGame game(difficulties[0], 5);
        game.app->difficulty = 0;
        // The other slots hold times below 41.5, so comparing with the wrong slot would deny the
        // record in the third case.
        game.settings.bestTimes = {c.stored, 7.0, 8.0};
        game.revealAt(0);
        game.revealAllSafeBoxes();
        const std::vector<int> bombs = game.indicesWhere(&Box::bomb);
        for (std::size_t i = 0; i + 1 < bombs.size(); ++i) {
            game.markAt(bombs[i]);
        }
        game.app->elapsedTime = c.time;
        game.markAt(bombs.back());
        ASSERT_TRUE(game.app->won);
        EXPECT_EQ(game.app->newRecord, c.record) << c.stored << " " << c.time;
        EXPECT_EQ(game.settings.bestTimes[0], c.record ? c.time : c.stored);
        ASSERT_TRUE(game.waitForSaves());
        EXPECT_EQ(std::filesystem::exists(game.settings.dataFilePath()), c.record);
    }
}

TEST(RulesTest, ALossRevealsEverything) {
    RulesGame game(difficulties[0], 8);
    // Set beforehand to show that a loss clears it.
    game.app->newRecord = true;
    game.revealAt(0);
    const std::vector<int> bombs = game.indicesWhere(&Box::bomb);
    const std::vector<int> rest = game.safeUnrevealed();
    ASSERT_FALSE(rest.empty());
    // One wrong and two right marks leave 16 - 3 = 13, and the loss must not change that number.
    game.markAt(rest.front());
    game.markAt(bombs[0]);
    game.markAt(bombs[1]);
    ASSERT_EQ(game.app->board.bombsLeft, 13);
    game.revealAt(bombs[2]);
    EXPECT_EQ(game.app->gameState, Over);
    EXPECT_FALSE(game.app->won);
    EXPECT_FALSE(game.app->newRecord);
    EXPECT_EQ(game.app->board.bombsLeft, 13);
    EXPECT_EQ(game.app->currentView, &game.app->playView);
    for (const Box& box : game.app->board.boxes) {
        EXPECT_TRUE(box.revealed);
        // The marks themselves stay on the boxes after a loss, but their neighbour counts are
        // cleared.
        EXPECT_EQ(box.markedNeighbours, 0);
        EXPECT_TRUE(box.labelDirty);
    }
    EXPECT_TRUE(game.box(bombs[0]).marked);
    // A revealed marked box is drawn at full size again.
    const Box& marked = game.box(bombs[0]);
    EXPECT_NEAR(marked.cubeCorners[6].x - marked.center.x, 0.5f, 1e-6f);
    EXPECT_TRUE(boardInvariantsHold(game.app->board, true, true));
}

TEST(RulesTest, ClicksAfterTheEndChangeNothing) {
    RulesGame game(difficulties[0], 8);
    game.revealAt(0);
    const int bomb = game.indicesWhere(&Box::bomb).front();
    game.revealAt(bomb);
    ASSERT_EQ(game.app->gameState, Over);
    // The loss has opened every box, so this one is closed again by hand. Otherwise a reveal that
    // wrongly went through would leave no trace.
    game.box(bomb).revealed = false;
    const std::vector<Box> before = game.app->board.boxes;
    game.revealAt(bomb);
    game.markAt(bomb);
    EXPECT_EQ(game.app->gameState, Over);
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(game.app->board.boxes[i].revealed, before[i].revealed);
        EXPECT_EQ(game.app->board.boxes[i].marked, before[i].marked);
    }
    EXPECT_EQ(game.app->board.bombsLeft, 16);
}

TEST(RulesTest, NoGameIgnoresClicks) {
    RulesGame game;
    game.app->gameState = NoGame;
    game.revealAt(10);
    game.markAt(10);
    EXPECT_EQ(game.app->gameState, NoGame);
    EXPECT_FALSE(game.app->board.bombsPlaced);
    EXPECT_FALSE(game.box(10).revealed || game.box(10).marked);
}

TEST(RulesTest, MarksCountTowardsTheirNeighbours) {
    RulesGame game;
    game.revealAt(0);
    const int target = game.indicesWhere(&Box::revealed, false).back();
    game.markAt(target);
    EXPECT_TRUE(boardInvariantsHold(game.app->board, false, false));
    int x = 0, y = 0, z = 0;
    game.app->board.coordinatesOf(target, x, y, z);
    game.app->board.forEachNeighbour(x, y, z, [&](int nx, int ny, int nz) {
        // The stored count is compared with a fresh count over the board, for each neighbour of
        // the marked box.
        EXPECT_EQ(game.box(game.app->board.indexOf(nx, ny, nz)).markedNeighbours,
                  countNeighbours(game.app->board, game.app->board.indexOf(nx, ny, nz), &Box::marked));
    });
    game.markAt(target);
    // This was the only mark, so after its removal every count must be back at 0.
    for (const Box& box : game.app->board.boxes) {
        EXPECT_EQ(box.markedNeighbours, 0);
    }
    EXPECT_TRUE(game.app->board.rayDirty);
}
