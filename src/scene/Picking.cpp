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

// The triangle test can accept a point a rounding error outside its triangle. Boxes are
// rejected only when the ray misses them widened by far more than that, so a box the
// triangle test would hit is never skipped.
float rejectionMargin(const Vec3& lo, const Vec3& hi) {
    const float extent = std::max({std::fabs(lo.x), std::fabs(lo.y), std::fabs(lo.z), std::fabs(hi.x),
                                   std::fabs(hi.y), std::fabs(hi.z)});
    return 1e-3f * (1.0f + extent) + epsilon;
}

// A ray with its reciprocal direction, for the slab test of each box.
struct Ray {
    Vec3 origin;
    Vec3 direction;
    Vec3 inverse;

    Ray(const Vec3& o, const Vec3& d) : origin(o), direction(d) {
        for (int axis = 0; axis < 3; ++axis) {
            inverse[axis] = d[axis] != 0.0f ? 1.0f / d[axis] : 0.0f;
        }
    }

    // Whether the ray ahead of its origin may meet the box's cube; false only when it
    // certainly misses it.
    bool mayHit(const Box& box) const {
        const Vec3& a = box.cubeCorners[0];
        const Vec3& b = box.cubeCorners[6];
        const Vec3 lo{std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
        const Vec3 hi{std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
        const float margin = rejectionMargin(lo, hi);
        float tNear = -std::numeric_limits<float>::infinity();
        float tFar = std::numeric_limits<float>::infinity();
        for (int axis = 0; axis < 3; ++axis) {
            const float low = lo[axis] - margin;
            const float high = hi[axis] + margin;
            if (direction[axis] == 0.0f) {
                if (origin[axis] < low || origin[axis] > high) {
                    return false;
                }
                continue;
            }
            float t1 = (low - origin[axis]) * inverse[axis];
            float t2 = (high - origin[axis]) * inverse[axis];
            if (t1 > t2) {
                std::swap(t1, t2);
            }
            tNear = std::max(tNear, t1);
            tFar = std::min(tFar, t2);
        }
        return tNear <= tFar && tFar >= 0.0f;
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
        box.updateAppearance();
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
int Board::pickBox() const {
    const Ray ray(rayOrigin, rayDirection);
    float best = -1.0f;
    int result = -1;
    for (int x = 0; x < countX; ++x) {
        for (int y = 0; y < countY; ++y) {
            for (int z = 0; z < countZ; ++z) {
                const int index = indexOf(x, y, z);
                const Box& box = boxes[static_cast<std::size_t>(index)];
                if (box.revealed || !ray.mayHit(box)) {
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
