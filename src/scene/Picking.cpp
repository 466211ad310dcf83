#include "board/Board.h"

#include "app/Application.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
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

// x, y and z in one register of four floats, and a fourth lane that no result reads. Each
// operation works lane by lane, as the same operation on each axis would.
using Lanes = float __attribute__((vector_size(16)));

// The lanes from a corner and the float stored after it (the fourth lane).
Lanes lanesAt(const Vec3& corner) {
    Lanes lanes;
    std::memcpy(&lanes, &corner, sizeof lanes);
    return lanes;
}

constexpr float infinity = std::numeric_limits<float>::infinity();

// An axis-aligned box around cube corners.
struct Bounds {
    Lanes low{infinity, infinity, infinity, infinity};
    Lanes high{-infinity, -infinity, -infinity, -infinity};

    // The box's corner 0 and its opposite corner 6, as std::min and std::max would add them
    // axis by axis (a NaN leaves a bound as it was).
    void add(const Box& box) {
        static_assert(std::tuple_size_v<decltype(box.cubeCorners)> == 8, "corner 6 is followed by corner 7");
        const Lanes a = lanesAt(box.cubeCorners[0]);
        const Lanes b = lanesAt(box.cubeCorners[6]);
        const Lanes lesser = b < a ? b : a;
        const Lanes greater = a < b ? b : a;
        low = lesser < low ? lesser : low;
        high = high < greater ? greater : high;
    }
    void add(const Bounds& other) {
        low = other.low < low ? other.low : low;
        high = high < other.high ? other.high : high;
    }
    // The larger of the bounds' coordinates in magnitude.
    float extent() const {
        float result = 0.0f;
        for (int axis = 0; axis < 3; ++axis) {
            result = std::max(result, std::max(std::fabs(low[axis]), std::fabs(high[axis])));
        }
        return result;
    }
};

// A ray with its reciprocal direction, for slab tests.
struct Ray {
    Lanes origin;
    Lanes inverse; // 1 / direction per axis: an infinity where the direction is 0
    // When not negative, the margin of every test: that of bounds around everything tested
    // (bounds inside other bounds never get a wider margin). Otherwise each bounds' own.
    float fixedMargin;

    Ray(const Vec3& o, const Vec3& d, float fixedMargin = -1.0f)
        : origin{o.x, o.y, o.z, 0.0f}, inverse{1.0f / d.x, 1.0f / d.y, 1.0f / d.z, 0.0f},
          fixedMargin(fixedMargin) {}

    // How far mayHit widens the bounds.
    static float marginAround(const Bounds& bounds) { return 1e-3f * (1.0f + bounds.extent()) + epsilon; }

    // Whether the ray ahead of its origin may meet the bounds. The triangle test can accept a
    // point a rounding error outside its triangle, so the bounds are widened by far more than
    // that (a thousandth of a unit per unit of distance from the origin of the world): a box
    // the triangle test would hit is never rejected, nor any bounds around it.
    // enter, when given, receives where the ray enters the widened bounds (before the origin
    // when it starts inside them).
    bool mayHit(const Bounds& bounds, float* enter = nullptr) const {
        const float margin = fixedMargin >= 0.0f ? fixedMargin : marginAround(bounds);
        const Lanes t1 = (bounds.low - margin - origin) * inverse;
        const Lanes t2 = (bounds.high + margin - origin) * inverse;
        const Lanes enters = t1 < t2 ? t1 : t2;
        const Lanes leaves = t1 < t2 ? t2 : t1;
        float tNear = -infinity;
        float tFar = infinity;
        for (int axis = 0; axis < 3; ++axis) {
            if (std::isnan(t1[axis]) || std::isnan(t2[axis])) {
                continue; // the ray runs in the slab's boundary plane: no verdict on this axis
            }
            tNear = enters[axis] > tNear ? enters[axis] : tNear;
            tFar = leaves[axis] < tFar ? leaves[axis] : tFar;
        }
        if (enter != nullptr) {
            *enter = tNear;
        }
        return !(tNear > tFar || tFar < 0.0f);
    }
};

// The bounds of the hidden boxes of one column of boxes (one x and y).
struct Column {
    Bounds bounds;
    bool anyHidden = false;

    // A box of the column, counted only while hidden.
    void add(const Box& box) {
        if (!box.revealed) {
            bounds.add(box);
            anyHidden = true;
        }
    }
    // Other columns' hidden boxes, as for the bounds of a row or of the whole block.
    void add(const Column& other) {
        if (other.anyHidden) {
            bounds.add(other.bounds);
            anyHidden = true;
        }
    }
};

// The most columns whose bounds the hover refresh gathers while it passes over the boxes
// (8 x 8, the largest board); a larger board has them gathered by the pick itself.
constexpr int gatheredColumns = 64;

// Of the boxes hit, the nearest; of boxes hit at the same distance, the first in x-major
// order (x, then y, then z). A column of boxes (one x and y) whose bounds the ray misses, or
// enters beyond the nearest hit so far, is passed over whole, and so is each box whose own
// bounds it misses or enters beyond that hit: a hit inside could only lie farther still,
// since the bounds are widened far more than any rounding of the distances. Columns and
// boxes nearer the ray's origin are tried first, which lets those tests pass over most of
// what lies behind. columnAt(x, y) gives a column's bounds; rows, when given, holds the bounds
// of each row of columns (one x), and a row passed over in the same way saves its columns'
// tests.
template <typename ColumnAt>
int pickAlongColumns(const Board& board, const Ray& ray, ColumnAt columnAt, const Column* rows = nullptr) {
    // The i-th of count places along an axis, the nearest to the ray's origin first.
    const auto nearestFirst = [](int i, int count, float direction) {
        return direction < 0.0f ? count - 1 - i : i;
    };
    const Vec3& direction = board.rayDirection;
    float best = -1.0f;
    int result = -1;
    int resultRank = 0; // the result's place in x-major order
    // Whether nothing inside the bounds can be hit nearer than the nearest hit so far.
    const auto passOver = [&](const Bounds& bounds) {
        float enter = 0.0f;
        return !ray.mayHit(bounds, &enter) || (result >= 0 && enter > best);
    };
    for (int i = 0; i < board.countX; ++i) {
        const int x = nearestFirst(i, board.countX, direction.x);
        if (rows != nullptr && (!rows[x].anyHidden || passOver(rows[x].bounds))) {
            continue;
        }
        for (int j = 0; j < board.countY; ++j) {
            const int y = nearestFirst(j, board.countY, direction.y);
            const Column column = columnAt(x, y);
            if (!column.anyHidden || passOver(column.bounds)) {
                continue;
            }
            for (int k = 0; k < board.countZ; ++k) {
                const int z = nearestFirst(k, board.countZ, direction.z);
                const int index = board.indexOf(x, y, z);
                const Box& box = board.boxes[static_cast<std::size_t>(index)];
                if (box.revealed) {
                    continue;
                }
                Bounds own;
                own.add(box);
                if (passOver(own)) {
                    continue;
                }
                const float t = box.intersect(board.rayOrigin, direction);
                const int rank = (x * board.countY + y) * board.countZ + z;
                if (t > 0.0f && (best < 0.0f || t < best || (t == best && rank < resultRank))) {
                    best = t;
                    result = index;
                    resultRank = rank;
                }
            }
        }
    }
    return result;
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

// One pass over the boxes: each box's hover cleared and its looks recomputed where their
// inputs changed since they were last computed (the same result as recomputing every box),
// and the bounds of the hidden boxes gathered by column for the pick. A ray that misses the
// bounds of the whole block misses every column's too (the widening only grows with the
// bounds), so it hovers nothing without a column being looked at.
void Board::refreshHover() {
    hoveredIndex = -1;
    const int columnCount = countX * countY;
    const bool gather = hoverEnabled && columnCount > 0 && columnCount <= gatheredColumns;
    std::array<Column, gatheredColumns> columns{};
    const Box::SharedAppearanceInputs shared =
        Box::sharedAppearanceInputs(boxes.empty() ? nullptr : boxes.front().settings);
    int column = 0;
    for (Box& box : boxes) {
        // Written only where set: a store into the record just before the comparison reads
        // the same bytes as a word would stall that read.
        if (box.hovered) {
            box.hovered = false;
        }
        if (box.appearanceInputsChanged(shared)) {
            box.updateAppearance();
        }
        if (gather) {
            columns[static_cast<std::size_t>(column)].add(box);
            column = column + 1 == columnCount ? 0 : column + 1;
        }
    }
    if (hoverEnabled) {
        int i = -1;
        if (gather) {
            Column block;
            for (int c = 0; c < columnCount; ++c) {
                block.add(columns[static_cast<std::size_t>(c)]);
            }
            // Every test of this pick widens by the whole block's margin.
            const Ray ray(rayOrigin, rayDirection, Ray::marginAround(block.bounds));
            if (block.anyHidden && ray.mayHit(block.bounds)) {
                std::array<Column, gatheredColumns> rows;
                for (int x = 0; x < countX; ++x) {
                    for (int y = 0; y < countY; ++y) {
                        rows[static_cast<std::size_t>(x)].add(
                            columns[static_cast<std::size_t>(x + countX * y)]);
                    }
                }
                i = pickAlongColumns(
                    *this, ray,
                    [&](int x, int y) { return columns[static_cast<std::size_t>(x + countX * y)]; },
                    rows.data());
            }
        } else {
            i = pickBox();
        }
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

int Board::pickBox() const {
    return pickAlongColumns(*this, Ray(rayOrigin, rayDirection), [this](int x, int y) {
        Column column;
        for (int z = 0; z < countZ; ++z) {
            column.add(boxes[static_cast<std::size_t>(indexOf(x, y, z))]);
        }
        return column;
    });
}

float Box::intersect(const Vec3& origin, const Vec3& direction) const {
    float best = -1.0f;
    for (const auto& tri : triangles) {
        const float t = intersectTriangle(origin, direction, cubeCorners[tri[0]], cubeCorners[tri[1]],
                                          cubeCorners[tri[2]]);
        if (t > 0.0f && (best < 0.0f || best > t)) {
            best = t;
        }
    }
    return best;
}
