/*
 * Builds a whole game for each test, drives its Board through setup, layoutBoxes and
 * invalidateView, and reads the results straight from the fields of the board, its boxes and the
 * camera. setup has to run before the boxes are read, because it sizes the grid, resets each box
 * and fits the camera range to the grid and spacing. Changing the spacing afterwards needs
 * layoutBoxes to move the centres. The atlas is a global pointer that outlives a single board, so
 * the test that swaps it also puts it back.
 */
#include "board/Board.h"

#include "resources/Texture.h"
#include "support/WholeGame.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace {

// The defaulted comparison covers all three members, so ASSERT_EQ and the vector comparisons can
// work on whole positions.
struct Coordinates {
    int x, y, z;
    bool operator==(const Coordinates&) const = default;
};

// Keeps the order in which forEachNeighbour calls back, so comparing the result with a list checks
// the order as well as the set.
std::vector<Coordinates> neighboursOf(const Board& board, int x, int y, int z) {
    std::vector<Coordinates> result;
    board.forEachNeighbour(x, y, z, [&](int nx, int ny, int nz) { result.push_back({nx, ny, nz}); });
    return result;
}

void expectNear(const Vec3& actual, const Vec3& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

} // namespace

// The index runs through x fastest, then y, then z: x + sizeX * (y + sizeY * z). In the 2 by 3 by
// 5 grid, (1, 2, 4) gives 1 + 2 * (2 + 3 * 4) = 29, the last of 30 boxes. Only this uneven grid
// can expose swapped axis sizes; the cubes would hide them.
TEST(BoardTest, IndexAndCoordinatesConvertBothWays) {
    WholeGame game;
    const std::array<Coordinates, 4> sizes{{{4, 4, 4}, {6, 6, 6}, {8, 8, 8}, {2, 3, 5}}};
    for (const auto& size : sizes) {
        game.app->board.setup(size.x, size.y, size.z, 0);
        int expected = 0;
        for (int z = 0; z < size.z; ++z) {
            for (int y = 0; y < size.y; ++y) {
                for (int x = 0; x < size.x; ++x) {
                    ASSERT_EQ(game.app->board.indexOf(x, y, z), expected);
                    Coordinates back{};
                    game.app->board.coordinatesOf(expected, back.x, back.y, back.z);
                    ASSERT_EQ(back, (Coordinates{x, y, z}));
                    ++expected;
                }
            }
        }
        // The loops have counted each cell once, so expected now equals the product of the three
        // sizes.
        EXPECT_EQ(game.app->board.boxes.size(), static_cast<std::size_t>(expected));
    }
}

// Neighbours come as -x, +x, -y, +y, -z, +z, and a step that would leave the grid is skipped
// without disturbing the order of the rest.
TEST(BoardTest, FaceNeighboursComeInTheFixedOrderAndStopAtTheEdges) {
    WholeGame game;
    game.app->board.setup(4, 4, 4, 16);
    EXPECT_EQ(neighboursOf(game.app->board, 0, 0, 0),
              (std::vector<Coordinates>{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}));
    EXPECT_EQ(neighboursOf(game.app->board, 1, 2, 1),
              (std::vector<Coordinates>{{0, 2, 1}, {2, 2, 1}, {1, 1, 1}, {1, 3, 1}, {1, 2, 0}, {1, 2, 2}}));
    EXPECT_EQ(neighboursOf(game.app->board, 3, 3, 3),
              (std::vector<Coordinates>{{2, 3, 3}, {3, 2, 3}, {3, 3, 2}}));

    // Each coordinate that lies on an edge (0 or 3) takes away one of the six neighbours: (3, 0,
    // 3) has three of them and keeps 3, while (1, 2, 0) has one and keeps 5.
    struct Case {
        Coordinates box;
        std::size_t count;
    };
    const Case cases[] = {
        {{0, 0, 0}, 3}, {{3, 0, 3}, 3}, {{1, 0, 0}, 4}, {{0, 2, 3}, 4},
        {{1, 2, 0}, 5}, {{3, 1, 2}, 5}, {{1, 1, 1}, 6}, {{2, 1, 2}, 6},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(neighboursOf(game.app->board, c.box.x, c.box.y, c.box.z).size(), c.count)
            << c.box.x << "," << c.box.y << "," << c.box.z;
    }
}

// Each axis accepts 0 up to its size minus one. The three sizes differ, so testing a coordinate
// against the wrong axis would show.
TEST(BoardTest, ContainsOnlyCoordinatesInsideTheGrid) {
    WholeGame game;
    game.app->board.setup(2, 3, 4, 0);
    EXPECT_TRUE(game.app->board.contains(0, 0, 0));
    EXPECT_TRUE(game.app->board.contains(1, 2, 3));
    EXPECT_FALSE(game.app->board.contains(-1, 0, 0));
    EXPECT_FALSE(game.app->board.contains(2, 0, 0));
    EXPECT_FALSE(game.app->board.contains(0, 3, 0));
    EXPECT_FALSE(game.app->board.contains(0, 0, 4));
    EXPECT_FALSE(game.app->board.contains(0, -1, 0));
    EXPECT_FALSE(game.app->board.contains(0, 0, -1));
}

// The grid is centred on the origin, so a centre lies at (coordinate - (count - 1) / 2) * spacing
// on each axis. With four boxes and a spacing of 2.5, the first is at (0 - 1.5) * 2.5 = -3.75.
TEST(BoardTest, CentresFollowTheSpacingWhileTheSizeStays) {
    WholeGame game;
    game.app->board.setup(4, 4, 4, 16);
    struct Case {
        float spacing;
        float corner;
    };
    for (const Case c : {Case{1.0f, 1.5f}, Case{2.5f, 3.75f}}) {
        game.app->board.spacing = c.spacing;
        game.app->board.layoutBoxes();
        expectNear(game.app->board.boxes[0].center, {-c.corner, -c.corner, -c.corner});
        expectNear(game.app->board.boxes[63].center, {c.corner, c.corner, c.corner});
        // (1, 2, 3) is off centre by -0.5, 0.5 and 1.5 steps, a different amount on each axis, so
        // mixed-up axes cannot pass.
        expectNear(game.app->board.boxes[static_cast<std::size_t>(game.app->board.indexOf(1, 2, 3))].center,
                   {-c.spacing * 0.5f, c.spacing * 0.5f, c.spacing * 1.5f});
        for (const Box& box : game.app->board.boxes) {
            EXPECT_EQ(box.size, 1.0f);
            // Layout also refreshes the look, so the corners stand around the new centre.
            expectNear(box.cubeCorners[6], box.center + Vec3{0.5f, 0.5f, 0.5f});
        }
    }
}

TEST(BoardTest, CameraRangeFitsTheGridAndTheSpacing) {
    struct Case {
        int count;
        float spacing;
        float minDistance;
    };
    // The expected minimum is count * spacing * sqrt(3), the space diagonal of the grid: 4 * 2.5 *
    // 1.73205 = 17.32051. The maximum is twice that.
    const Case cases[] = {
        {4, 1.0f, 6.92820f}, {8, 1.0f, 13.85641f}, {4, 2.5f, 17.32051f}, {8, 2.5f, 34.64102f}};
    for (const auto& c : cases) {
        // A new game for each case keeps the camera distance of the previous case from leaking in.
        // The spacing is set before setup, which reads it for the camera range and must leave it
        // unchanged.
        WholeGame game;
        game.app->board.spacing = c.spacing;
        game.app->board.setup(c.count, c.count, c.count, 0);
        EXPECT_NEAR(game.app->camera.minDistance, c.minDistance, 1e-4f);
        EXPECT_NEAR(game.app->camera.maxDistance, 2.0f * c.minDistance, 1e-4f);
        EXPECT_GE(game.app->camera.distance, game.app->camera.minDistance);
        EXPECT_LE(game.app->camera.distance, game.app->camera.maxDistance);
        EXPECT_NEAR(length(game.app->camera.eye), game.app->camera.distance, 1e-3f);
        EXPECT_EQ(game.app->board.spacing, c.spacing);
    }
}

TEST(BoardTest, SmallerSetupAfterALargerOneLeavesNothingBehind) {
    WholeGame game;
    game.app->board.setup(8, 8, 8, 128);
    game.app->board.layoutBoxes();
    // Gives the old boxes values that differ from a fresh box, so that any box reused without a
    // reset would be noticed below.
    for (Box& box : game.app->board.boxes) {
        box.revealed = true;
        box.bomb = true;
        box.marked = true;
        box.bombNeighbours = 4;
    }
    // Far more than the range allows, so the distance stops at the maximum for eight boxes, 2 * 8
    // * sqrt(3) = 27.71281. That is beyond the maximum of the smaller grid, which forces the next
    // setup to pull the camera in.
    game.app->camera.zoomBy(100.0f);
    ASSERT_NEAR(game.app->camera.distance, 27.71281f, 1e-3f);

    game.app->board.setup(4, 4, 4, 16);
    EXPECT_EQ(game.app->board.countX, 4);
    EXPECT_EQ(game.app->board.countY, 4);
    EXPECT_EQ(game.app->board.countZ, 4);
    EXPECT_EQ(game.app->board.bombCount, 16);
    ASSERT_EQ(game.app->board.boxes.size(), 64u);
    for (const Box& box : game.app->board.boxes) {
        EXPECT_FALSE(box.revealed || box.bomb || box.marked || box.safe || box.hovered || box.labelDirty);
        EXPECT_EQ(box.bombNeighbours, 0);
        EXPECT_EQ(box.markedNeighbours, 0);
        EXPECT_EQ(box.settings, &game.settings);
    }
    EXPECT_NEAR(game.app->camera.maxDistance, 13.85641f, 1e-4f);
    EXPECT_LE(game.app->camera.distance, game.app->camera.maxDistance);
    // The eye has to move along with the reduced distance, not just the stored number.
    EXPECT_NEAR(length(game.app->camera.eye), game.app->camera.distance, 1e-3f);
}

TEST(BoardTest, TheAtlasIsRequestedOncePerRun) {
    WholeGame game;
    // The test needs to start without an atlas; a pointer left from earlier would hide the first
    // request.
    ASSERT_EQ(atlasTexture, nullptr);
    game.app->board.setup(4, 4, 4, 16);
    Texture* const first = atlasTexture;
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->path.ends_with("textures.tga")) << first->path;
    const std::size_t texturesAfterFirst = game.app->resources.textures.size();

    game.app->board.setup(8, 8, 8, 128);
    game.app->board.setup(6, 6, 6, 48);
    EXPECT_EQ(atlasTexture, first);
    EXPECT_EQ(game.app->resources.textures.size(), texturesAfterFirst);

    // Once known, the atlas is not asked for again even if the Resources would answer otherwise.
    Texture other;
    // A pointer to a different texture shows that setup tests only whether an atlas is set and
    // does not replace it.
    atlasTexture = &other;
    game.app->board.setup(4, 4, 4, 16);
    EXPECT_EQ(atlasTexture, &other);
    // other ends with this test, so the global must stop pointing to it before then.
    atlasTexture = first;
}

TEST(BoardTest, InvalidateViewDirtiesEveryLabelAndTheRay) {
    WholeGame game;
    game.app->board.setup(4, 4, 4, 16);
    // Cleared first, so that only invalidateView can be the reason it is true afterwards.
    game.app->board.rayDirty = false;
    game.app->board.invalidateView();
    EXPECT_TRUE(game.app->board.rayDirty);
    for (const Box& box : game.app->board.boxes) {
        EXPECT_TRUE(box.labelDirty);
    }
}
