#include "app/Settings.h"
#include "board/Board.h"

#include "platform/Gl.h"
#include "resources/Texture.h"
#include "scene/Camera.h"
#include "support/ReadBack.h"
#include "support/WholeGame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <tuple>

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
    game.settings.colourblindMode = ColourblindMode::UseColours;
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

TEST_F(PickingTest, TheRayGoesThroughTheCursorInTheDrawnView) {
    Camera& camera = game.app->camera;
    camera.yawBy(30.0f);
    camera.pitchBy(-20.0f);
    const float top = Camera::frustumTop();
    const float right = Camera::frustumRight(640, 480);
    const auto view = camera.viewMatrix();
    board.drawnView = DrawnView{right, top, Camera::nearPlane, Camera::farPlane, view, 640, 480};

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

namespace {

// Whether a point on the box's surface lies within margin of one of its edges: near the
// boundary on two axes or more.
bool nearAnEdge(const Box& box, const Vec3& point, float margin) {
    int axesAtBoundary = 0;
    for (int axis = 0; axis < 3; ++axis) {
        const float low = box.cubeCorners[0][axis];
        const float high = box.cubeCorners[6][axis];
        axesAtBoundary += std::fabs(point[axis] - low) <= margin || std::fabs(point[axis] - high) <= margin;
    }
    return axesAtBoundary >= 2;
}

} // namespace

// Thousands of cursor positions over random views, distances and window shapes: the ray made
// from the numbers the frame was drawn with is the ray gluUnProject makes from the matrices
// GL holds after that frame, within float rounding, and both pick the same box, except where
// a ray passes within a hair of a box's edge.
TEST(PickingRay, TheRayFromTheDrawnViewIsTheRayReadBackFromGl) {
    WholeGame game;
    Application& app = *game.app;
    ASSERT_EQ(app.start(), -1);
    app.showView(app.playView);
    Board& board = app.board;
    board.setup(8, 8, 8, 128);
    app.newGame();
    std::mt19937 random(1919);
    const auto uniform = [&](float lo, float hi) {
        return std::uniform_real_distribution<float>(lo, hi)(random);
    };
    struct Size {
        int width;
        int height;
    };
    const Size sizes[] = {{640, 640}, {800, 450}, {320, 700}};
    int positions = 0;
    int samePick = 0;
    int hits = 0;
    float worstOrigin = 0.0f;
    float worstDirection = 0.0f;
    for (int view = 0; view < 60; ++view) {
        game.settings.gimbalLocked = view % 2 == 0;
        app.camera.gimbalLocked = game.settings.gimbalLocked;
        app.camera.reset();
        app.camera.yawBy(uniform(-180.0f, 180.0f));
        app.camera.pitchBy(uniform(-100.0f, 100.0f));
        app.camera.rollBy(uniform(-180.0f, 180.0f));
        app.camera.zoomBy(uniform(-20.0f, 20.0f));
        // Some boxes revealed, so that rays reach inside the block.
        for (Box& box : board.boxes) {
            box.revealed = random() % 4 == 0;
            box.updateAppearance();
        }
        const Size size = sizes[view % 3];
        Callbacks::framebufferSize(app.window, size.width, size.height);
        board.render();
        const GlTransform drawn;
        ASSERT_EQ(drawn.viewport[2], size.width);
        ASSERT_EQ(drawn.viewport[3], size.height);
        for (int i = 0; i < 60; ++i) {
            const float x = i == 0 ? 0.0f : uniform(0.0f, static_cast<float>(size.width));
            const float y = i == 0 ? 0.0f : uniform(0.0f, static_cast<float>(size.height));
            Vec3 readBack[2];
            for (int depth = 0; depth < 2; ++depth) {
                readBack[depth] = drawn.unproject(x, size.height - y, depth);
            }
            const Vec3 glOrigin = readBack[0];
            const Vec3 glDirection = normalized(readBack[1] - readBack[0]);
            app.cursorX = x;
            app.cursorY = y;
            board.refreshRay();
            const Vec3 origin = board.rayOrigin;
            const Vec3 direction = board.rayDirection;
            // Float rounding of numbers the size of the eye's distance and of the far plane.
            const float originError = length(origin - glOrigin) / (1.0f + length(glOrigin));
            const float directionError = length(direction - glDirection);
            worstOrigin = std::max(worstOrigin, originError);
            worstDirection = std::max(worstDirection, directionError);
            ASSERT_LT(originError, 1e-6f) << "view " << view << " at " << x << "," << y;
            ASSERT_LT(directionError, 1e-6f) << "view " << view << " at " << x << "," << y;

            const int picked = board.pickBox();
            board.rayOrigin = glOrigin;
            board.rayDirection = glDirection;
            const int pickedFromGl = board.pickBox();
            ++positions;
            hits += picked >= 0 ? 1 : 0;
            if (picked == pickedFromGl) {
                ++samePick;
                continue;
            }
            // A ray between two boxes, or at the block's outline: it passes within the margin
            // the pick widens bounds by of an edge of the box either ray hits.
            for (const auto& [index, o, d] :
                 {std::tuple{picked, origin, direction}, std::tuple{pickedFromGl, glOrigin, glDirection}}) {
                if (index >= 0) {
                    const Box& box = board.boxes[static_cast<std::size_t>(index)];
                    EXPECT_TRUE(nearAnEdge(box, o + d * box.intersect(o, d), 1e-3f))
                        << "view " << view << " at " << x << "," << y;
                }
            }
        }
    }
    EXPECT_EQ(positions, 3600);
    EXPECT_GT(hits, positions / 4);
    EXPECT_GE(samePick, positions - 5);
    std::printf("worst relative origin difference %g, direction difference %g, %d of %d picks the same\n",
                worstOrigin, worstDirection, samePick, positions);
    app.teardown();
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

namespace {

// The plain search: every unrevealed box, all twelve triangles, x-major
// order, only a strictly nearer hit replaces the best.
float plainTriangle(Vec3 o, Vec3 d, Vec3 a, Vec3 b, Vec3 c) {
    const float eps = 1e-7f;
    const Vec3 e1 = b - a;
    const Vec3 e2 = c - a;
    const Vec3 p = cross(d, e2);
    const float det = dot(e1, p);
    if (-eps < det && det < eps) {
        return -1.0f;
    }
    const float inv = 1.0f / det;
    const Vec3 s = o - a;
    const float u = dot(s, p) * inv;
    if (u < 0.0f || u > 1.0f) {
        return -1.0f;
    }
    const Vec3 q = cross(s, e1);
    const float w = dot(d, q) * inv;
    if (w < 0.0f || u + w > 1.0f) {
        return -1.0f;
    }
    const float t = dot(e2, q) * inv;
    return t > eps ? t : -1.0f;
}

int plainPick(const Board& board) {
    static constexpr int tris[12][3] = {{0, 3, 1}, {0, 4, 3}, {0, 1, 4}, {2, 1, 3}, {2, 6, 1}, {2, 3, 6},
                                        {5, 6, 4}, {5, 1, 6}, {5, 4, 1}, {7, 4, 6}, {7, 3, 4}, {7, 6, 3}};
    float best = -1.0f;
    int result = -1;
    for (int x = 0; x < board.countX; ++x) {
        for (int y = 0; y < board.countY; ++y) {
            for (int z = 0; z < board.countZ; ++z) {
                const int index = board.indexOf(x, y, z);
                const Box& box = board.boxes[static_cast<std::size_t>(index)];
                if (box.revealed) {
                    continue;
                }
                float t = -1.0f;
                for (const auto& tri : tris) {
                    const float hit =
                        plainTriangle(board.rayOrigin, board.rayDirection, box.cubeCorners[tri[0]],
                                      box.cubeCorners[tri[1]], box.cubeCorners[tri[2]]);
                    if (hit > 0.0f && (t < 0.0f || t > hit)) {
                        t = hit;
                    }
                }
                if (t > 0.0f && (best < 0.0f || best > t)) {
                    best = t;
                    result = index;
                }
            }
        }
    }
    return result;
}

} // namespace

// Thousands of rays from all around, aimed at random points, at corners and along the edges
// where boxes meet, on boards with gaps, marks and spacings: the game's search, which passes
// over columns and boxes whose widened bounds the ray misses, picks the same box as the plain
// one every time, and so does the hover refresh.
TEST(PickingSearch, PicksWhatThePlainSearchPicks) {
    WholeGame game;
    Board& board = game.app->board;
    std::mt19937 random(4242);
    const auto uniform = [&](float lo, float hi) {
        return std::uniform_real_distribution<float>(lo, hi)(random);
    };
    struct Layout {
        int count;
        float spacing;
        bool shrink;
    };
    const Layout layouts[] = {{4, 1.0f, false}, {8, 1.0f, true}, {6, 2.5f, true}, {8, 1.7f, false}};
    int rays = 0;
    int hits = 0;
    for (const Layout& layout : layouts) {
        game.settings.shrinkMarkedBoxes = layout.shrink;
        board.setup(layout.count, layout.count, layout.count, layout.count * layout.count);
        game.app->newGame();
        board.spacing = layout.spacing;
        board.layoutBoxes();
        for (int round = 0; round < 3; ++round) {
            // Reveal and mark a growing share of boxes.
            for (Box& box : board.boxes) {
                const int roll = static_cast<int>(uniform(0.0f, 10.0f));
                box.revealed = roll < round * 2;
                box.marked = !box.revealed && roll == 9;
                box.updateAppearance();
            }
            const float reach = static_cast<float>(layout.count) * layout.spacing;
            for (int i = 0; i < 1000; ++i) {
                const Vec3 from =
                    normalized(Vec3{uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)}) * 3.0f * reach;
                Vec3 to{uniform(-reach, reach) / 2, uniform(-reach, reach) / 2, uniform(-reach, reach) / 2};
                if (i % 3 == 1) {
                    // A corner of some box, where faces and edges meet.
                    const Box& b = board.boxes[static_cast<std::size_t>(random() % board.boxes.size())];
                    to = b.cubeCorners[random() % 8];
                } else if (i % 3 == 2) {
                    // The middle of an edge of some box, seen along an axis or aslant.
                    const Box& b = board.boxes[static_cast<std::size_t>(random() % board.boxes.size())];
                    to = (b.cubeCorners[0] + b.cubeCorners[1]) * 0.5f;
                }
                board.rayOrigin = from;
                board.rayDirection = normalized(to - from);
                if (i % 10 == 0) {
                    // Straight along an axis, through the shared faces.
                    board.rayOrigin = Vec3{to.x, to.y, 3.0f * reach};
                    board.rayDirection = {0.0f, 0.0f, -1.0f};
                }
                const int expected = plainPick(board);
                ASSERT_EQ(board.pickBox(), expected) << "layout " << layout.count << " ray " << i;
                board.hoverEnabled = true;
                board.refreshHover();
                ASSERT_EQ(board.hoveredIndex, expected) << "hover, layout " << layout.count << " ray " << i;
                ++rays;
                hits += expected >= 0 ? 1 : 0;
            }
        }
    }
    EXPECT_EQ(rays, 12000);
    EXPECT_GT(hits, rays / 3) << "most rays meet the block";
}

namespace {

template <typename T> bool sameBytes(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Field by field, floats bit for bit (padding between fields does not count).
bool sameRecord(const Box& a, const Box& b) {
    return a.labelDirty == b.labelDirty && a.bomb == b.bomb && a.marked == b.marked && a.safe == b.safe &&
           a.revealed == b.revealed && a.bombNeighbours == b.bombNeighbours &&
           a.markedNeighbours == b.markedNeighbours && sameBytes(a.labelCorners, b.labelCorners) &&
           sameBytes(a.cubeCorners, b.cubeCorners) && sameBytes(a.color, b.color) && a.hovered == b.hovered &&
           a.settings == b.settings && sameBytes(a.center, b.center) && sameBytes(a.size, b.size) &&
           sameBytes(a.texCoords, b.texCoords);
}

// The plain hover refresh: every box loses its highlight and has its looks
// recomputed, then the box under the ray is highlighted.
void everyBoxHoverRefresh(Board& board) {
    board.hoveredIndex = -1;
    for (Box& box : board.boxes) {
        box.hovered = false;
        box.updateAppearance();
    }
    if (board.hoverEnabled) {
        const int i = plainPick(board);
        board.hoveredIndex = i;
        if (i >= 0) {
            board.boxes[static_cast<std::size_t>(i)].hovered = true;
            board.boxes[static_cast<std::size_t>(i)].updateAppearance();
        }
    }
    board.hoverDirty = false;
}

} // namespace

// Random play (reveals, marks and unmarks, option changes with and without a refresh of the
// boxes, spacing, hover on and off, new games): after every step the game's hover refresh
// leaves every box record exactly as recomputing every box and the plain search do.
TEST(HoverRefresh, LeavesEveryBoxAsRecomputingEveryBoxDoes) {
    WholeGame game;
    Board& board = game.app->board;
    Settings& settings = game.settings;
    // Known bomb layouts, so that the same play is compared on every run.
    std::uint32_t nextSeed = 1;
    board.randomSource = [&] { return RandomSource::withSeed(nextSeed++); };
    board.setup(6, 6, 6, 40);
    game.app->newGame();
    std::mt19937 random(777);
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const auto aimAtSomeBox = [&] {
        const Box& target = board.boxes[static_cast<std::size_t>(pick(static_cast<int>(board.boxes.size())))];
        const Vec3 from{static_cast<float>(pick(41) - 20), static_cast<float>(pick(41) - 20), 30.0f};
        board.rayOrigin = from;
        board.rayDirection = normalized(target.center - from);
    };
    std::mt19937 rayRandom(4242);
    const auto pickRay = [&](std::size_t n) { return static_cast<std::size_t>(rayRandom() % n); };
    int hoveredByAnyRay = 0;
    int missedByAnyRay = 0;
    int marks = 0;
    int reveals = 0;
    for (int step = 0; step < 600; ++step) {
        switch (pick(10)) {
        case 0:
        case 1:
            aimAtSomeBox();
            reveals += game.app->gameState == Ready || game.app->gameState == Running ? 1 : 0;
            board.reveal();
            break;
        case 2:
        case 3:
        case 4:
            aimAtSomeBox();
            marks += game.app->gameState == Running ? 1 : 0;
            board.toggleMark();
            break;
        case 5:
            settings.colourblindMode = static_cast<ColourblindMode>(pick(4));
            settings.shrinkMarkedBoxes = pick(2) == 0;
            if (pick(2) == 0) {
                game.app->refreshAllBoxes();
            }
            break;
        case 6:
            board.spacing = 1.0f + 0.5f * static_cast<float>(pick(4));
            board.layoutBoxes();
            break;
        case 7:
            if (pick(2) == 0) {
                board.clearHover();
            } else {
                board.hoverEnabled = true;
            }
            break;
        case 8:
            if (game.app->gameState == Over || pick(8) == 0) {
                game.app->newGame();
            }
            break;
        default:
            aimAtSomeBox();
            break;
        }
        // After the step's own ray, one from anywhere aimed at a box's corner or at a point
        // around the block: many miss the block, many graze its sides and edges.
        for (int ray = 0; ray < 2; ++ray) {
            if (ray == 1) {
                const auto around = [&] { return static_cast<float>(pickRay(161) - 80) / 10.0f; };
                const Vec3 from{around() * 4.0f, around() * 4.0f, around() * 4.0f};
                const Box& box = board.boxes[pickRay(board.boxes.size())];
                const Vec3 target =
                    pickRay(2) == 0 ? box.cubeCorners[pickRay(8)] : Vec3{around(), around(), around()};
                if (target == from) {
                    continue;
                }
                board.rayOrigin = from;
                board.rayDirection = normalized(target - from);
            }
            const std::vector<Box> before = board.boxes;
            board.hoverDirty = true;
            board.refreshHover();
            const std::vector<Box> fast = board.boxes;
            const int fastIndex = board.hoveredIndex;

            board.boxes = before;
            everyBoxHoverRefresh(board);
            ASSERT_EQ(fastIndex, board.hoveredIndex) << "step " << step << " ray " << ray;
            for (std::size_t i = 0; i < fast.size(); ++i) {
                ASSERT_TRUE(sameRecord(fast[i], board.boxes[i]))
                    << "step " << step << " ray " << ray << " box " << i;
            }
            if (ray == 1) {
                hoveredByAnyRay += board.hoveredIndex >= 0 ? 1 : 0;
                missedByAnyRay += board.hoverEnabled && board.hoveredIndex < 0 ? 1 : 0;
            }
        }
    }
    // Both kinds of ray came up.
    EXPECT_GT(hoveredByAnyRay, 50);
    EXPECT_GT(missedByAnyRay, 50);
    EXPECT_GT(marks, 50);
    EXPECT_GT(reveals, 20);
}

// Inputs that compare equal as numbers but are other bits still give other looks: a flat box
// at the origin moved from +0 to -0 has corners of the other sign. The refresh must recompute
// such a box, and one whose size is not a number must come out as recomputing gives it too.
TEST(HoverRefresh, RecomputesABoxWhoseCentreOrSizeChangedOnlyInItsBits) {
    WholeGame game;
    Board& board = game.app->board;
    board.setup(4, 4, 4, 10);
    game.app->newGame();
    board.clearHover();
    struct Change {
        const char* what;
        Vec3 centreBefore;
        float sizeBefore;
        Vec3 centreAfter;
        float sizeAfter;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Change changes[] = {
        {"centre +0 to -0", {0.0f, 0.0f, 0.0f}, 0.0f, {-0.0f, 0.0f, -0.0f}, 0.0f},
        {"size +0 to -0", {1.0f, 2.0f, 3.0f}, 0.0f, {1.0f, 2.0f, 3.0f}, -0.0f},
        {"size NaN, unchanged", {1.0f, 2.0f, 3.0f}, nan, {1.0f, 2.0f, 3.0f}, nan},
        {"size NaN to a number", {1.0f, 2.0f, 3.0f}, nan, {1.0f, 2.0f, 3.0f}, 1.0f},
    };
    for (const Change& change : changes) {
        Box& box = board.boxes[5];
        box.center = change.centreBefore;
        box.size = change.sizeBefore;
        box.updateAppearance();
        box.center = change.centreAfter;
        box.size = change.sizeAfter;
        const std::vector<Box> before = board.boxes;
        board.hoverDirty = true;
        board.refreshHover();
        const Box fast = board.boxes[5];
        board.boxes = before;
        everyBoxHoverRefresh(board);
        EXPECT_TRUE(sameRecord(fast, board.boxes[5])) << change.what;
    }
}

// Each input of a box's looks changed straight in the records, the looks left as they were:
// the refresh must see every one of them and leave the records as recomputing every box does.
TEST(HoverRefresh, SeesEachLooksInputChangedWithoutTheLooks) {
    WholeGame game;
    Board& board = game.app->board;
    board.setup(4, 4, 4, 10);
    game.app->newGame();
    board.clearHover();
    ASSERT_NE(atlasTexture, nullptr);
    Settings& settings = game.settings;
    // The same options in another record: only the pointer differs.
    Settings other = settings;
    struct Change {
        const char* what;
        std::function<void(Box&)> apply;
    };
    const Change changes[] = {
        {"revealed", [](Box& box) { box.revealed = true; }},
        {"bomb", [](Box& box) { box.bomb = !box.bomb; }},
        {"marked", [](Box& box) { box.marked = false; }},
        {"hovered", [](Box& box) { box.hovered = true; }},
        {"bomb neighbours", [](Box& box) { box.bombNeighbours += 1; }},
        {"settings",
         [&](Box& box) {
             other = settings;
             box.settings = &other;
         }},
        {"colourblind mode", [&](Box&) { settings.colourblindMode = ColourblindMode::UseColoursAndSymbols; }},
        {"shrink marked boxes", [&](Box&) { settings.shrinkMarkedBoxes = false; }},
        {"atlas width", [](Box&) { atlasTexture->width *= 2; }},
    };
    const int atlasWidth = atlasTexture->width;
    for (const Change& change : changes) {
        settings.colourblindMode = ColourblindMode::UseColours;
        settings.shrinkMarkedBoxes = true;
        atlasTexture->width = atlasWidth;
        for (Box& box : board.boxes) {
            box.settings = &settings;
            box.revealed = false;
            box.hovered = false;
            box.marked = &box == &board.boxes[5];
            box.updateAppearance();
        }
        change.apply(board.boxes[5]);
        const std::vector<Box> before = board.boxes;
        board.hoverDirty = true;
        board.refreshHover();
        const std::vector<Box> fast = board.boxes;
        board.boxes = before;
        everyBoxHoverRefresh(board);
        for (std::size_t i = 0; i < fast.size(); ++i) {
            ASSERT_TRUE(sameRecord(fast[i], board.boxes[i])) << change.what << ", box " << i;
        }
    }
    atlasTexture->width = atlasWidth;
}
