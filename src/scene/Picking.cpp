#include "board/Board.h"

#include "app/Application.h"
#include "platform/Gl.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

// Two triangles per face, as corner numbers of the cube.
constexpr int triangles[12][3] = {
    {0, 3, 1}, {0, 4, 3}, {0, 1, 4}, {2, 1, 3}, {2, 6, 1}, {2, 3, 6},
    {5, 6, 4}, {5, 1, 6}, {5, 4, 1}, {7, 4, 6}, {7, 3, 4}, {7, 6, 3},
};

constexpr float epsilon = 1e-7f;

// Two-sided Moller-Trumbore: the distance along the ray to the triangle, or -1.
float intersectTriangle(const Vec3& origin, const Vec3& direction, const Vec3& a, const Vec3& b,
                        const Vec3& c) {
    const Vec3 e1 = b - a;
    const Vec3 e2 = c - a;
    const Vec3 p = cross(direction, e2);
    const float det = dot(e1, p);
    if (det > -epsilon && det < epsilon) {
        return -1.0f;
    }
    const float inv = 1.0f / det;
    const Vec3 s = origin - a;
    const float u = dot(s, p) * inv;
    if (u < 0.0f || u > 1.0f) {
        return -1.0f;
    }
    const Vec3 q = cross(s, e1);
    const float w = dot(direction, q) * inv;
    if (w < 0.0f || u + w > 1.0f) {
        return -1.0f;
    }
    const float t = dot(e2, q) * inv;
    return t > epsilon ? t : -1.0f;
}

// The nearest of the twelve triangles of the cube with these corners, or -1.
float intersectCube(const std::array<Vec3, 8>& corners, const Vec3& origin, const Vec3& direction) {
    float best = -1.0f;
    for (const auto& tri : triangles) {
        const float t =
            intersectTriangle(origin, direction, corners[tri[0]], corners[tri[1]], corners[tri[2]]);
        if (t > 0.0f && (best < 0.0f || best > t)) {
            best = t;
        }
    }
    return best;
}

constexpr float infinity = std::numeric_limits<float>::infinity();

// An axis-aligned box around the cubes of hidden boxes.
struct Bounds {
    Vec3 low{infinity, infinity, infinity};
    Vec3 high{-infinity, -infinity, -infinity};
    bool empty = true;

    // The box's cube, from its corner 0 and the opposite corner 6 (a NaN leaves a bound as
    // it was: such a box is never hit).
    void add(const Box& box) {
        const Vec3& a = box.cubeCorners[0];
        const Vec3& b = box.cubeCorners[6];
        for (int axis = 0; axis < 3; ++axis) {
            low[axis] = std::min({low[axis], a[axis], b[axis]});
            high[axis] = std::max({high[axis], a[axis], b[axis]});
        }
        empty = false;
    }
    // The largest coordinate in magnitude.
    float extent() const {
        float result = 0.0f;
        for (int axis = 0; axis < 3; ++axis) {
            result = std::max({result, std::fabs(low[axis]), std::fabs(high[axis])});
        }
        return result;
    }
};

// Whether the ray ahead of its origin may meet the bounds widened by margin on every side
// (slab test).
bool mayHit(const Bounds& bounds, float margin, const Vec3& origin, const Vec3& direction) {
    float tNear = -infinity;
    float tFar = infinity;
    for (int axis = 0; axis < 3; ++axis) {
        const float low = bounds.low[axis] - margin;
        const float high = bounds.high[axis] + margin;
        if (direction[axis] == 0.0f) {
            if (origin[axis] < low || origin[axis] > high) {
                return false;
            }
            continue;
        }
        float t1 = (low - origin[axis]) / direction[axis];
        float t2 = (high - origin[axis]) / direction[axis];
        if (t1 > t2) {
            std::swap(t1, t2);
        }
        tNear = std::max(tNear, t1);
        tFar = std::min(tFar, t2);
    }
    return tNear <= tFar && tFar >= 0.0f;
}

} // namespace

Vec3 unprojectCursor(const DrawnView& drawn, float x, float y, float depth) {
    const double near = drawn.nearPlane;
    const double far = drawn.farPlane;
    // Normalised device coordinates: window y grows upward, the cursor's downward.
    const double ndcX = 2.0 * x / drawn.framebufferWidth - 1.0;
    const double ndcY = 1.0 - 2.0 * y / drawn.framebufferHeight;
    const double ndcZ = 2.0 * depth - 1.0;
    // Back through the frustum to eye space (-near at depth 0, -far at depth 1) ...
    const double eyeZ = 2.0 * far * near / ((far - near) * ndcZ - (far + near));
    const double scale = -eyeZ / near;
    const double eye[3] = {ndcX * drawn.frustumRight * scale, ndcY * drawn.frustumTop * scale, eyeZ};
    // ... and through the view to the world: the view turns the world by the rotation in its
    // upper 3 x 3 and then moves it, so move back and turn by the rotation's transpose.
    const std::array<float, 16>& m = drawn.view;
    const double moved[3] = {eye[0] - m[12], eye[1] - m[13], eye[2] - m[14]};
    double world[3];
    for (int column = 0; column < 3; ++column) {
        world[column] =
            m[4 * column] * moved[0] + m[4 * column + 1] * moved[1] + m[4 * column + 2] * moved[2];
    }
    return {static_cast<float>(world[0]), static_cast<float>(world[1]), static_cast<float>(world[2])};
}

void Board::refreshRay() {
    const Vec3 far = unprojectCursor(drawnView, app->cursorX, app->cursorY, 1.0f);
    const Vec3 near = unprojectCursor(drawnView, app->cursorX, app->cursorY, 0.0f);
    rayDirection = normalized(far - near);
    rayOrigin = near;
    rayDirty = false;
    hoverDirty = true;
}

void Board::aimAtCursor() {
    const bool drawn = drawnView.framebufferWidth > 0 && drawnView.framebufferHeight > 0;
    if (!drawn || app->framebufferWidth <= 0 || app->framebufferHeight <= 0) {
        return;
    }
    refreshRay();
    refreshHover();
}

void Board::refreshHover() {
    hoveredIndex = -1;
    for (Box& box : boxes) {
        box.hovered = false;
        box.aroundHovered = false;
        box.updateAppearance();
    }
    if (openingAround) {
        // The number's closed neighbours instead of the box under the pointer.
        const int target = app->gameState == Running ? openAroundTarget() : -1;
        if (target >= 0) {
            int x = 0;
            int y = 0;
            int z = 0;
            coordinatesOf(target, x, y, z);
            forEachNeighbour(x, y, z, [this](int nx, int ny, int nz) {
                Box& box = boxes[static_cast<std::size_t>(indexOf(nx, ny, nz))];
                if (!box.revealed && !box.marked) {
                    box.aroundHovered = true;
                    box.updateAppearance();
                }
            });
        }
    } else if (hoverEnabled) {
        const int i = pickBox();
        hoveredIndex = i;
        if (i >= 0) {
            Box& box = boxes[static_cast<std::size_t>(i)];
            box.hovered = true;
            box.updateAppearance();
        }
    }
    hoverDirty = false;
}

void Board::clearHover() {
    hoverEnabled = false;
    hoverDirty = true;
    hoveredIndex = -1;
}

// Every hidden box in x-major order (x, then y, then z); of boxes hit at the same distance
// the first stays. A column of boxes (one x and y) whose bounds the ray misses is passed
// over, and so is each box whose own bounds it misses. The triangle test can accept a point
// a rounding error outside its triangle, so the bounds are widened by far more than that: a
// thousandth of a unit per unit of the block's distance from the origin of the world. A box
// the triangle test hits is never passed over, and the pick is the plain search's.
int Board::pickBox() const {
    Bounds block;
    for (const Box& box : boxes) {
        if (!box.revealed) {
            block.add(box);
        }
    }
    const float margin = 1e-3f * (1.0f + block.extent()) + epsilon;
    if (block.empty || !mayHit(block, margin, rayOrigin, rayDirection)) {
        return -1;
    }
    float best = -1.0f;
    int result = -1;
    for (int x = 0; x < countX; ++x) {
        for (int y = 0; y < countY; ++y) {
            Bounds column;
            for (int z = 0; z < countZ; ++z) {
                const Box& box = boxes[static_cast<std::size_t>(indexOf(x, y, z))];
                if (!box.revealed) {
                    column.add(box);
                }
            }
            if (column.empty || !mayHit(column, margin, rayOrigin, rayDirection)) {
                continue;
            }
            for (int z = 0; z < countZ; ++z) {
                const int index = indexOf(x, y, z);
                const Box& box = boxes[static_cast<std::size_t>(index)];
                if (box.revealed) {
                    continue;
                }
                Bounds own;
                own.add(box);
                if (!mayHit(own, margin, rayOrigin, rayDirection)) {
                    continue;
                }
                const float t = box.intersect(rayOrigin, rayDirection);
                if (t > 0.0f && (best < 0.0f || best > t)) {
                    best = t;
                    result = index;
                }
            }
        }
    }
    return result;
}

float Box::intersect(const Vec3& origin, const Vec3& direction) const {
    return intersectCube(cubeCorners, origin, direction);
}

// Numbers are found by their full-size cube, by the same triangles and in the same x-major
// order as hidden boxes are picked; a number behind the hidden box the ray picks is out of
// reach, since that box stands in front of it. Whether the number's label is drawn does not
// matter: a number whose marks equal it is hidden by default, and is the one to open around.
int Board::openAroundTarget() const {
    const int hidden = pickBox();
    const float limit =
        hidden >= 0 ? boxes[static_cast<std::size_t>(hidden)].intersect(rayOrigin, rayDirection) : -1.0f;
    float best = -1.0f;
    int result = -1;
    for (int x = 0; x < countX; ++x) {
        for (int y = 0; y < countY; ++y) {
            for (int z = 0; z < countZ; ++z) {
                const int index = indexOf(x, y, z);
                const Box& box = boxes[static_cast<std::size_t>(index)];
                if (!box.revealed || box.bomb || box.bombNeighbours < 1 || box.bombNeighbours > 6) {
                    continue;
                }
                const float t =
                    intersectCube(cornersAround(box.center, box.size * 0.5f), rayOrigin, rayDirection);
                if (t > 0.0f && (best < 0.0f || best > t)) {
                    best = t;
                    result = index;
                }
            }
        }
    }
    if (result >= 0 && limit > 0.0f && !(best < limit)) {
        return -1;
    }
    return result;
}

void Board::beginOpenAround() {
    if (app->buttonDown[GLFW_MOUSE_BUTTON_LEFT] || app->buttonDown[GLFW_MOUSE_BUTTON_RIGHT] ||
        pressedButton != -1 || dragging) {
        return;
    }
    openingAround = true;
    // The highlight shows at once, for what lies under the pointer now.
    hoverDirty = true;
    aimAtCursor();
}

void Board::endOpenAround() {
    if (openingAround) {
        openingAround = false;
        hoverDirty = true;
    }
}
