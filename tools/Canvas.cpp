/*
 * Turns shapes given as signed distances into anti-aliased pixels, and the finished picture into
 * TGA bytes. A fill samples distance and paint at each pixel centre and hands the colour and
 * coverage to blend, which composites onto what is already there, so later fills cover earlier
 * ones. The free distance functions at the end never touch a canvas; callers wrap them in lambdas
 * for fill.
 */
#include "Canvas.h"

#include <algorithm>
#include <cmath>

Colour mix(const Colour& from, const Colour& to, float t) {
    return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t,
            from.a + (to.a - from.a) * t};
}

Canvas::Canvas(int width, int height)
    : w(width), h(height), pixels(static_cast<std::size_t>(width) * height, Colour{0, 0, 0, 0}) {}

void Canvas::blend(int x, int y, const Colour& colour, float coverage) {
    const float a = std::clamp(colour.a * coverage, 0.0f, 1.0f);
    // Leaving here keeps outA above zero for the division below. at() does no bounds check, so x
    // and y must already lie inside the picture.
    if (a <= 0.0f) {
        return;
    }
    Colour& under = at(x, y);
    // White at alpha 0.5 over opaque black gives outA 1 and channels of 0.5; over a clear pixel
    // the colour stays undimmed and outA is 0.5.
    const float outA = a + under.a * (1.0f - a);
    const auto channel = [&](float top, float bottom) {
        return (top * a + bottom * under.a * (1.0f - a)) / outA;
    };
    under = {channel(colour.r, under.r), channel(colour.g, under.g), channel(colour.b, under.b), outA};
}

void Canvas::fill(int x0, int y0, int x1, int y1, const Distance& distance, const Paint& paint) {
    for (int y = std::max(y0, 0); y < std::min(y1, h); ++y) {
        for (int x = std::max(x0, 0); x < std::min(x1, w); ++x) {
            const float px = x + 0.5f;
            const float py = y + 0.5f;
            // Distance 0 gives half coverage, -0.5 or less gives full and 0.5 or more gives none.
            const float coverage = std::clamp(0.5f - distance(px, py), 0.0f, 1.0f);
            if (coverage > 0.0f) {
                blend(x, y, paint(px, py), coverage);
            }
        }
    }
}

void Canvas::fill(int x0, int y0, int x1, int y1, const Distance& distance, const Colour& colour) {
    fill(x0, y0, x1, y1, distance, [&](float, float) { return colour; });
}

namespace {

unsigned char toByte(float value) {
    return static_cast<unsigned char>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

} // namespace

std::vector<unsigned char> Canvas::toTga() const {
    std::vector<unsigned char> bytes(18, 0);
    bytes[2] = 2; // uncompressed true colour
    // Sizes go low byte first, so a width of 1024 becomes 0 then 4; each must fit in 16 bits.
    bytes[12] = static_cast<unsigned char>(w & 0xff);
    bytes[13] = static_cast<unsigned char>(w >> 8);
    bytes[14] = static_cast<unsigned char>(h & 0xff);
    bytes[15] = static_cast<unsigned char>(h >> 8);
    bytes[16] = 32;
    bytes[17] = 8; // 8 alpha bits, origin bottom left
    bytes.reserve(bytes.size() + static_cast<std::size_t>(w) * h * 4);
    for (int y = h - 1; y >= 0; --y) {
        for (int x = 0; x < w; ++x) {
            const Colour& c = at(x, y);
            // Fully transparent pixels are stored black so the file does not depend on the
            // colours that happened to be blended away.
            const float visible = c.a > 0.0f ? 1.0f : 0.0f;
            bytes.push_back(toByte(c.b * visible));
            bytes.push_back(toByte(c.g * visible));
            bytes.push_back(toByte(c.r * visible));
            bytes.push_back(toByte(c.a));
        }
    }
    return bytes;
}

float circleDistance(float x, float y, float cx, float cy, float radius) {
    return std::hypot(x - cx, y - cy) - radius;
}

float roundedBoxDistance(float x, float y, float cx, float cy, float halfW, float halfH, float radius) {
    // Measures to the box shrunk by radius, then subtracts radius to grow it back. With half sizes
    // 10 and radius 2, the centre gives -8 - 2 = -10 and a point 13 to the right gives 5 - 2 = 3.
    const float qx = std::abs(x - cx) - halfW + radius;
    const float qy = std::abs(y - cy) - halfH + radius;
    const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    return outside + std::min(std::max(qx, qy), 0.0f) - radius;
}

float segmentDistance(float x, float y, float ax, float ay, float bx, float by, float halfWidth) {
    const float dx = bx - ax;
    const float dy = by - ay;
    // t is the nearest point's place along the segment, and clamping it rounds the ends. The two
    // ends must differ, or this divides by zero.
    const float t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    return std::hypot(x - (ax + t * dx), y - (ay + t * dy)) - halfWidth;
}

float triangleDistance(float x, float y, const float (&px)[3], const float (&py)[3]) {
    float nearest = 1e9f;
    float sign = 1.0f;
    int inside = 0;
    for (int i = 0; i < 3; ++i) {
        const int j = (i + 1) % 3;
        nearest = std::min(nearest, segmentDistance(x, y, px[i], py[i], px[j], py[j], 0.0f));
        const float cross = (px[j] - px[i]) * (y - py[i]) - (py[j] - py[i]) * (x - px[i]);
        // The three crosses share a sign only inside, whichever way the corners wind, hence the
        // test for both 3 and -3.
        inside += cross > 0.0f ? 1 : -1;
    }
    if (inside == 3 || inside == -3) {
        sign = -1.0f;
    }
    return sign * nearest;
}
