#include "board/Board.h"

#include "app/Application.h"
#include "platform/Gl.h"

#include <algorithm>
#include <array>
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

// An axis-aligned box around cube corners.
struct Bounds {
    Vec3 low{std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
             std::numeric_limits<float>::infinity()};
    Vec3 high{-std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
              -std::numeric_limits<float>::infinity()};

    void add(const Box& box) {
        const Vec3& a = box.cubeCorners[0];
        const Vec3& b = box.cubeCorners[6];
        for (int axis = 0; axis < 3; ++axis) {
            low[axis] = std::min(low[axis], std::min(a[axis], b[axis]));
            high[axis] = std::max(high[axis], std::max(a[axis], b[axis]));
        }
    }
};

// A ray with its reciprocal direction, for slab tests.
struct Ray {
    Vec3 origin;
    Vec3 inverse; // 1 / direction per axis: an infinity where the direction is 0

    Ray(const Vec3& o, const Vec3& d) : origin(o), inverse{1.0f / d.x, 1.0f / d.y, 1.0f / d.z} {}

    // Whether the ray ahead of its origin may meet the bounds. The triangle test can accept a
    // point a rounding error outside its triangle, so the bounds are widened by far more than
    // that (a thousandth of a unit per unit of distance from the origin of the world): a box
    // the triangle test would hit is never rejected, nor any bounds around it.
    bool mayHit(const Bounds& bounds) const {
        const Vec3& a = bounds.low;
        const Vec3& b = bounds.high;
        const float extent = std::max(
            std::max(std::fabs(a.x), std::fabs(a.y)),
            std::max(std::max(std::fabs(a.z), std::fabs(b.x)), std::max(std::fabs(b.y), std::fabs(b.z))));
        const float margin = 1e-3f * (1.0f + extent) + epsilon;
        float tNear = -std::numeric_limits<float>::infinity();
        float tFar = std::numeric_limits<float>::infinity();
        for (int axis = 0; axis < 3; ++axis) {
            const float t1 = (a[axis] - margin - origin[axis]) * inverse[axis];
            const float t2 = (b[axis] + margin - origin[axis]) * inverse[axis];
            if (std::isnan(t1) || std::isnan(t2)) {
                continue; // the ray runs in the slab's boundary plane: no verdict on this axis
            }
            const float enter = t1 < t2 ? t1 : t2;
            const float leave = t1 < t2 ? t2 : t1;
            tNear = enter > tNear ? enter : tNear;
            tFar = leave < tFar ? leave : tFar;
        }
        return !(tNear > tFar || tFar < 0.0f);
    }
};

} // namespace

Vec3 unprojectCursor(float x, float y, float depth) {
    std::array<GLdouble, 16> modelView{};
    std::array<GLdouble, 16> projection{};
    std::array<GLint, 4> viewport{};
    glGetDoublev(GL_MODELVIEW_MATRIX, modelView.data());
    glGetDoublev(GL_PROJECTION_MATRIX, projection.data());
    glGetIntegerv(GL_VIEWPORT, viewport.data());
    GLdouble wx = 0.0;
    GLdouble wy = 0.0;
    GLdouble wz = 0.0;
    // Window y grows upward from the bottom; the cursor's grows downward from the top.
    gluUnProject(x, static_cast<GLdouble>(viewport[3]) - y, depth, modelView.data(), projection.data(),
                 viewport.data(), &wx, &wy, &wz);
    return {static_cast<float>(wx), static_cast<float>(wy), static_cast<float>(wz)};
}

// Runs right after the board is drawn, while that frame's matrices are still set.
void Board::refreshRay() {
    const Vec3 far = unprojectCursor(app->cursorX, app->cursorY, 1.0f);
    const Vec3 near = unprojectCursor(app->cursorX, app->cursorY, 0.0f);
    rayDirection = normalized(far - near);
    rayOrigin = near;
    rayDirty = false;
    hoverDirty = true;
}

void Board::refreshHover() {
    hoveredIndex = -1;
    for (Box& box : boxes) {
        box.hovered = false;
        // Only the looks whose inputs changed since they were last computed: the result is
        // the same as recomputing every box.
        if (!(box.currentAppearanceInputs() == box.appearanceInputs)) {
            box.updateAppearance();
        }
    }
    if (hoverEnabled) {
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

// x-major order with strict comparison: of boxes hit at the same distance the first wins.
// A column of boxes (one x and y) whose bounds the ray misses is passed over whole, and so
// is each box whose own bounds it misses; the order of the boxes tested does not change.
int Board::pickBox() const {
    const Ray ray(rayOrigin, rayDirection);
    float best = -1.0f;
    int result = -1;
    for (int x = 0; x < countX; ++x) {
        for (int y = 0; y < countY; ++y) {
            Bounds column;
            bool anyHidden = false;
            for (int z = 0; z < countZ; ++z) {
                const Box& box = boxes[static_cast<std::size_t>(indexOf(x, y, z))];
                if (!box.revealed) {
                    column.add(box);
                    anyHidden = true;
                }
            }
            if (!anyHidden || !ray.mayHit(column)) {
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
                if (!ray.mayHit(own)) {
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
