#include "board/Board.h"

#include "platform/Gl.h"
#include "scene/Camera.h"
#include "support/GlWindow.h"
#include "support/WholeGame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

namespace {

struct PickingTest : ::testing::Test {
    WholeGame game;
    Board& board = game.app->board;

    void SetUp() override {
        board.setup(4, 4, 4, 16);
        game.app->newGame();
    }
    Box& box(int x, int y, int z) { return board.boxes[static_cast<std::size_t>(board.indexOf(x, y, z))]; }
    void shoot(Vec3 origin, Vec3 direction) {
        board.rayOrigin = origin;
        board.rayDirection = normalized(direction);
    }
};

// Entry distance of a ray into an axis-aligned cube by the slab method, or -1 if it misses
// or the cube lies behind the origin; the exit distance when the origin is inside.
float slabDistance(const Box& box, Vec3 origin, Vec3 direction) {
    float tNear = -std::numeric_limits<float>::infinity();
    float tFar = std::numeric_limits<float>::infinity();
    for (int axis = 0; axis < 3; ++axis) {
        const float lo = box.cubeCorners[0][axis];
        const float hi = box.cubeCorners[6][axis];
        if (direction[axis] == 0.0f) {
            if (origin[axis] < lo || origin[axis] > hi) {
                return -1.0f;
            }
            continue;
        }
        float t1 = (lo - origin[axis]) / direction[axis];
        float t2 = (hi - origin[axis]) / direction[axis];
        if (t1 > t2) {
            std::swap(t1, t2);
        }
        tNear = std::max(tNear, t1);
        tFar = std::min(tFar, t2);
    }
    if (tNear > tFar || tFar <= 0.0f) {
        return -1.0f;
    }
    return tNear > 0.0f ? tNear : tFar;
}

} // namespace

TEST_F(PickingTest, TheNearestUnrevealedBoxAlongTheRayIsPicked) {
    // Straight down the column x = 1, y = 2 from in front of the block.
    shoot({-0.4f, 0.63f, 20.0f}, {0.0f, 0.0f, -1.0f});
    EXPECT_EQ(board.pickBox(), board.indexOf(1, 2, 3));
    EXPECT_NEAR(box(1, 2, 3).intersect(board.rayOrigin, board.rayDirection), 18.0f, 1e-5f);

    // Revealed boxes are seen through.
    for (int z = 3; z >= 0; --z) {
        box(1, 2, z).revealed = true;
        EXPECT_EQ(board.pickBox(), z > 0 ? board.indexOf(1, 2, z - 1) : -1) << z;
    }
}

TEST_F(PickingTest, MarkedBoxesCanBePicked) {
    box(3, 3, 3).marked = true;
    box(3, 3, 3).updateAppearance();
    shoot({1.5f, 1.5f, 20.0f}, {0.0f, 0.0f, -1.0f});
    EXPECT_EQ(board.pickBox(), board.indexOf(3, 3, 3));
}

TEST_F(PickingTest, RaysThatMissOrPointAwayPickNothing) {
    shoot({5.0f, 0.0f, 20.0f}, {0.0f, 0.0f, -1.0f});
    EXPECT_EQ(board.pickBox(), -1);
    shoot({0.0f, 0.0f, 20.0f}, {0.0f, 0.0f, 1.0f});
    EXPECT_EQ(board.pickBox(), -1);
    shoot({0.0f, 0.0f, 20.0f}, {0.0f, 0.0f, 0.0f});
    EXPECT_EQ(board.pickBox(), -1);
}

TEST_F(PickingTest, TiesGoToTheFirstBoxInXMajorOrder) {
    struct Case {
        Vec3 origin;
        Vec3 direction;
        int first[3];
        int second[3];
    };
    // Rays along the shared edge or face of two touching boxes, from either side.
    const Case cases[] = {
        {{0.0f, 0.3f, 20.0f}, {0.0f, 0.0f, -1.0f}, {1, 2, 3}, {2, 2, 3}},
        {{0.0f, 0.3f, -20.0f}, {0.0f, 0.0f, 1.0f}, {1, 2, 0}, {2, 2, 0}},
        {{0.3f, 0.0f, 20.0f}, {0.0f, 0.0f, -1.0f}, {2, 1, 3}, {2, 2, 3}},
        {{20.0f, -1.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}, {3, 0, 1}, {3, 0, 2}},
        {{0.0f, 1.0f, 20.0f}, {0.0f, 0.0f, -1.0f}, {1, 2, 3}, {1, 3, 3}},
    };
    for (const auto& c : cases) {
        shoot(c.origin, c.direction);
        const int first = board.indexOf(c.first[0], c.first[1], c.first[2]);
        const int second = board.indexOf(c.second[0], c.second[1], c.second[2]);
        const Box& a = board.boxes[static_cast<std::size_t>(first)];
        const Box& b = board.boxes[static_cast<std::size_t>(second)];
        ASSERT_EQ(a.intersect(board.rayOrigin, board.rayDirection),
                  b.intersect(board.rayOrigin, board.rayDirection));
        EXPECT_EQ(board.pickBox(), first);
        board.boxes[static_cast<std::size_t>(first)].revealed = true;
        EXPECT_EQ(board.pickBox(), second);
        board.boxes[static_cast<std::size_t>(first)].revealed = false;
    }
}

TEST_F(PickingTest, AShrunkenMarkedBoxIsHitOnlyWithinItsSmallerCube) {
    game.settings.shrinkMarkedBoxes = true;
    Box& front = box(2, 2, 3);
    front.marked = true;
    front.updateAppearance();
    // Inside the full cube but outside the half-size one: the ray passes on to the box behind.
    shoot({front.center.x + 0.3f, front.center.y, 20.0f}, {0.0f, 0.0f, -1.0f});
    EXPECT_EQ(board.pickBox(), board.indexOf(2, 2, 2));
    shoot({front.center.x + 0.2f, front.center.y - 0.2f, 20.0f}, {0.0f, 0.0f, -1.0f});
    EXPECT_EQ(board.pickBox(), board.indexOf(2, 2, 3));
    EXPECT_NEAR(front.intersect(board.rayOrigin, board.rayDirection), 20.0f - (front.center.z + 0.25f),
                1e-5f);

    game.settings.shrinkMarkedBoxes = false;
    front.updateAppearance();
    shoot({front.center.x + 0.3f, front.center.y, 20.0f}, {0.0f, 0.0f, -1.0f});
    EXPECT_EQ(board.pickBox(), board.indexOf(2, 2, 3));
}

TEST_F(PickingTest, HitsFromInsideABoxCount) {
    const Box& inner = box(1, 1, 1);
    EXPECT_NEAR(inner.intersect(inner.center, {1.0f, 0.0f, 0.0f}), 0.5f, 1e-6f);
    EXPECT_NEAR(inner.intersect(inner.center + Vec3{0.0f, 0.1f, 0.0f}, {0.0f, -1.0f, 0.0f}), 0.6f, 1e-6f);
    EXPECT_NEAR(inner.intersect(inner.center, normalized({1.0f, 1.0f, 0.2f})), std::sqrt(0.5f + 0.01f),
                1e-5f);
}

TEST_F(PickingTest, PickAgreesWithTheSlabMethodOverManyRays) {
    std::mt19937 engine(2024);
    std::uniform_real_distribution<float> coordinate(-6.0f, 6.0f);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    game.settings.shrinkMarkedBoxes = true;
    for (int i = 0; i < 64; ++i) {
        Box& b = board.boxes[static_cast<std::size_t>(i)];
        b.revealed = engine() % 3 == 0;
        b.marked = !b.revealed && engine() % 4 == 0;
        b.updateAppearance();
    }
    int hits = 0;
    for (int ray = 0; ray < 3000; ++ray) {
        const Vec3 origin{coordinate(engine), coordinate(engine), coordinate(engine)};
        const Vec3 target{unit(engine) * 2.0f, unit(engine) * 2.0f, unit(engine) * 2.0f};
        shoot(origin, target - origin);
        float nearest = -1.0f;
        float second = -1.0f;
        int expected = -1;
        for (int j = 0; j < 64; ++j) {
            const Box& b = board.boxes[static_cast<std::size_t>(j)];
            const float t = b.revealed ? -1.0f : slabDistance(b, board.rayOrigin, board.rayDirection);
            if (t > 0.0f && (nearest < 0.0f || t < nearest)) {
                second = nearest;
                nearest = t;
                expected = j;
            } else if (t > 0.0f && (second < 0.0f || t < second)) {
                second = t;
            }
        }
        // Rays that touch two boxes at nearly the same distance are left to the tie tests.
        if (second > 0.0f && second - nearest < 1e-3f) {
            continue;
        }
        hits += expected >= 0 ? 1 : 0;
        ASSERT_EQ(board.pickBox(), expected) << "ray " << ray;
    }
    EXPECT_GT(hits, 1000);
}

TEST_F(PickingTest, HoverRefreshHighlightsThePickedBoxOnly) {
    game.settings.colourblindMode = 0;
    box(0, 0, 0).hovered = true;
    shoot({-0.5f, 0.5f, 20.0f}, {0.0f, 0.0f, -1.0f});
    board.hoverDirty = true;
    board.refreshHover();
    EXPECT_FALSE(board.hoverDirty);
    EXPECT_EQ(board.hoveredIndex, board.indexOf(1, 2, 3));
    for (int i = 0; i < 64; ++i) {
        const Box& b = board.boxes[static_cast<std::size_t>(i)];
        EXPECT_EQ(b.hovered, i == board.hoveredIndex);
        EXPECT_EQ(b.color, b.hovered ? (Vec3{0.0f, 0.5f, 0.0f}) : (Vec3{1.0f, 1.0f, 1.0f}));
    }

    shoot({9.0f, 9.0f, 20.0f}, {0.0f, 0.0f, -1.0f});
    board.refreshHover();
    EXPECT_EQ(board.hoveredIndex, -1);
    for (const Box& b : board.boxes) {
        EXPECT_FALSE(b.hovered);
    }
}

TEST_F(PickingTest, ClearingTheHoverRemovesTheHighlightAtTheNextRefresh) {
    shoot({-0.5f, 0.5f, 20.0f}, {0.0f, 0.0f, -1.0f});
    board.refreshHover();
    ASSERT_GE(board.hoveredIndex, 0);
    board.clearHover();
    EXPECT_FALSE(board.hoverEnabled);
    EXPECT_TRUE(board.hoverDirty);
    EXPECT_EQ(board.hoveredIndex, -1);
    board.refreshHover();
    EXPECT_EQ(board.hoveredIndex, -1);
    for (const Box& b : board.boxes) {
        EXPECT_FALSE(b.hovered);
        EXPECT_EQ(b.color, (Vec3{1.0f, 1.0f, 1.0f}));
    }
}

TEST_F(PickingTest, TheRayGoesThroughTheCursorWithTheCurrentMatrices) {
    GlWindow window(640, 480);
    ASSERT_TRUE(window.ok());
    Camera& camera = game.app->camera;
    camera.yawBy(30.0f);
    camera.pitchBy(-20.0f);
    glViewport(0, 0, 640, 480);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    const float top = Camera::frustumTop();
    const float right = Camera::frustumRight(640, 480);
    glFrustum(-right, right, -top, top, Camera::nearPlane, Camera::farPlane);
    glMatrixMode(GL_MODELVIEW);
    const auto view = camera.viewMatrix();
    glLoadMatrixf(view.data());

    // Camera axes in world space, from the rows of the view matrix.
    const Vec3 sideAxis{view[0], view[4], view[8]};
    const Vec3 upAxis{view[1], view[5], view[9]};
    const Vec3 back{view[2], view[6], view[10]};
    struct Case {
        float x, y;
        float ndcX, ndcY;
    };
    const Case cases[] = {{320, 240, 0, 0}, {0, 0, -1, 1}, {640, 480, 1, -1}, {480, 60, 0.5f, 0.75f}};
    for (const auto& c : cases) {
        game.app->cursorX = c.x;
        game.app->cursorY = c.y;
        board.rayDirty = true;
        board.hoverDirty = false;
        board.refreshRay();
        EXPECT_FALSE(board.rayDirty);
        EXPECT_TRUE(board.hoverDirty);
        const Vec3 throughNear =
            sideAxis * (c.ndcX * right) + upAxis * (c.ndcY * top) - back * Camera::nearPlane;
        const Vec3 expectedOrigin = camera.eye + throughNear;
        const Vec3 expectedDirection = normalized(throughNear);
        EXPECT_NEAR(length(board.rayOrigin - expectedOrigin), 0.0f, 1e-3f) << c.x << "," << c.y;
        EXPECT_NEAR(length(board.rayDirection - expectedDirection), 0.0f, 1e-4f) << c.x << "," << c.y;
        EXPECT_NEAR(length(board.rayDirection), 1.0f, 1e-5f);
    }
}

TEST(PickingAppTest, HoverAndClickFollowTheCursorInTheRunningGame) {
    WholeGame game;
    Application& app = *game.app;
    ASSERT_EQ(app.start(), -1);
    app.showView(app.playView);
    app.newGame();
    // The centre of the window looks at the origin, where no box is centred on a 4x4x4
    // grid: the ray passes the inner corner shared by eight boxes. Aim a little off it.
    Callbacks::cursorPosition(app.window, 330.0, 310.0);
    app.drawFrame();
    app.advance(0.016);
    const int hovered = app.board.hoveredIndex;
    ASSERT_GE(hovered, 0);
    EXPECT_TRUE(app.board.boxes[static_cast<std::size_t>(hovered)].hovered);

    // The nearest box along the ray by an independent computation.
    float nearest = -1.0f;
    int expected = -1;
    for (int i = 0; i < 64; ++i) {
        const float t = slabDistance(app.board.boxes[static_cast<std::size_t>(i)], app.board.rayOrigin,
                                     app.board.rayDirection);
        if (t > 0.0f && (nearest < 0.0f || t < nearest)) {
            nearest = t;
            expected = i;
        }
    }
    EXPECT_EQ(hovered, expected);
    EXPECT_NEAR(length(app.board.rayOrigin - app.camera.eye), 0.1f, 0.05f);

    Callbacks::mouseButton(app.window, GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, 0);
    Callbacks::mouseButton(app.window, GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE, 0);
    EXPECT_EQ(app.gameState, Running);
    EXPECT_TRUE(app.board.boxes[static_cast<std::size_t>(expected)].revealed);
    app.teardown();
}
