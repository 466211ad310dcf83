#include "BoxTiles.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int tile = 64;

Colour grey(float value) {
    return {value, value, value, 1.0f};
}

// A light bevelled panel: the face must stay mostly white and grey so the box colour tints it,
// and fully opaque because the renderer's alpha test would punch holes into the cube.
void paintFace(Canvas& atlas, int x0, int y0, float brightness) {
    constexpr int bevel = 4;
    for (int y = 0; y < tile; ++y) {
        for (int x = 0; x < tile; ++x) {
            const float shade = brightness * (0.95f - 0.09f * y / (tile - 1.0f));
            Colour colour = grey(shade);
            const int toLeft = x;
            const int toTop = y;
            const int toRight = tile - 1 - x;
            const int toBottom = tile - 1 - y;
            const int nearest = std::min({toLeft, toTop, toRight, toBottom});
            if (nearest == 0) {
                colour = grey(0.42f);
            } else if (nearest < bevel) {
                const bool lit = std::min(toLeft, toTop) <= std::min(toRight, toBottom);
                colour = grey(lit ? 1.0f : 0.64f * brightness);
            }
            atlas.at(x0 + x, y0 + y) = colour;
        }
    }
    // A thin groove inside the bevel gives the face a panel.
    const float c = tile / 2.0f;
    atlas.fill(
        x0, y0, x0 + tile, y0 + tile,
        [&](float x, float y) {
            return std::abs(roundedBoxDistance(x - x0, y - y0, c, c, 22.5f, 22.5f, 5.0f)) - 0.6f;
        },
        Colour{0.55f, 0.55f, 0.57f, 0.55f});
}

// The hover highlight: a bright blue frame that reads on a white box and still shows as a
// darker frame when the face is tinted.
void paintFrame(Canvas& atlas, int x0, int y0) {
    const float c = tile / 2.0f;
    const auto ring = [&](float inset, float halfWidth) {
        return [=](float x, float y) {
            const float half = c - inset;
            return std::abs(roundedBoxDistance(x - x0, y - y0, c, c, half, half, 6.0f)) - halfWidth;
        };
    };
    atlas.fill(x0, y0, x0 + tile, y0 + tile, ring(9.0f, 4.5f), Colour{0.35f, 0.75f, 1.0f, 0.45f});
    atlas.fill(x0, y0, x0 + tile, y0 + tile, ring(9.0f, 2.6f), Colour{0.05f, 0.45f, 1.0f, 1.0f});
}

// A red flag on a dark pole.
void paintFlag(Canvas& atlas, int x0, int y0) {
    const float left = x0 + 22.0f;
    atlas.fill(
        x0, y0, x0 + tile, y0 + tile,
        [&](float x, float y) {
            return roundedBoxDistance(x, y, left + 2.0f, y0 + 49.0f, 10.0f, 2.5f, 1.5f);
        },
        grey(0.18f));
    atlas.fill(
        x0, y0, x0 + tile, y0 + tile,
        [&](float x, float y) { return segmentDistance(x, y, left, y0 + 13.0f, left, y0 + 48.0f, 1.8f); },
        grey(0.2f));
    const float px[3] = {left + 1.5f, left + 1.5f, left + 26.0f};
    const float py[3] = {y0 + 12.0f, y0 + 34.0f, y0 + 23.0f};
    atlas.fill(
        x0, y0, x0 + tile, y0 + tile, [&](float x, float y) { return triangleDistance(x, y, px, py) - 1.0f; },
        Colour{0.45f, 0.02f, 0.02f, 1.0f});
    atlas.fill(
        x0, y0, x0 + tile, y0 + tile, [&](float x, float y) { return triangleDistance(x, y, px, py) + 0.8f; },
        [&](float, float y) {
            const float t = (y - (y0 + 12.0f)) / 22.0f;
            return mix(Colour{1.0f, 0.25f, 0.18f, 1.0f}, Colour{0.82f, 0.06f, 0.05f, 1.0f}, t);
        });
}

// A round black bomb with a shine, a metal neck, a fuse and a spark, on a clear ground.
void paintBomb(Canvas& atlas, int x0, int y0) {
    const float cx = x0 + 28.0f;
    const float cy = y0 + 38.0f;
    const float radius = 19.5f;
    const auto all = [&](const Canvas::Distance& d, const Canvas::Paint& p) {
        atlas.fill(x0, y0, x0 + tile, y0 + tile, d, p);
    };
    const auto flat = [](Colour c) { return [c](float, float) { return c; }; };
    // Neck, drawn first so the body overlaps it.
    all([&](float x,
            float y) { return segmentDistance(x, y, cx + 10.0f, cy - 10.0f, cx + 16.5f, cy - 16.5f, 6.0f); },
        flat(Colour{0.16f, 0.16f, 0.19f, 1.0f}));
    all([&](float x,
            float y) { return segmentDistance(x, y, cx + 11.0f, cy - 11.0f, cx + 16.0f, cy - 16.0f, 4.4f); },
        flat(Colour{0.5f, 0.52f, 0.58f, 1.0f}));
    // Body: a dark sphere lit from the top left.
    all([&](float x, float y) { return circleDistance(x, y, cx, cy, radius); },
        [&](float x, float y) {
            const float d = std::hypot(x - (cx - 7.0f), y - (cy - 7.0f)) / (radius * 1.6f);
            return mix(Colour{0.36f, 0.37f, 0.44f, 1.0f}, Colour{0.04f, 0.04f, 0.06f, 1.0f},
                       std::min(d, 1.0f));
        });
    all([&](float x, float y) { return circleDistance(x, y, cx - 8.0f, cy - 8.0f, 5.0f); },
        flat(Colour{1.0f, 1.0f, 1.0f, 0.55f}));
    all([&](float x, float y) { return circleDistance(x, y, cx - 9.0f, cy - 9.0f, 2.4f); },
        flat(Colour{1.0f, 1.0f, 1.0f, 0.9f}));
    // Fuse: a short curved cord.
    const float fx[4] = {cx + 17.0f, cx + 19.5f, cx + 23.5f, cx + 25.0f};
    const float fy[4] = {cy - 17.0f, cy - 21.0f, cy - 22.5f, cy - 26.0f};
    for (int i = 0; i < 3; ++i) {
        all([&](float x, float y) { return segmentDistance(x, y, fx[i], fy[i], fx[i + 1], fy[i + 1], 1.7f); },
            flat(Colour{0.78f, 0.62f, 0.38f, 1.0f}));
    }
    // Spark: an orange glow, rays and a yellow-white core.
    const float sx = fx[3];
    const float sy = fy[3];
    all([&](float x, float y) { return circleDistance(x, y, sx, sy, 6.0f); },
        flat(Colour{1.0f, 0.55f, 0.1f, 0.55f}));
    for (int i = 0; i < 8; ++i) {
        const float angle = i * 3.14159265f / 4.0f;
        const float length = i % 2 == 0 ? 7.5f : 5.0f;
        all(
            [&](float x, float y) {
                return segmentDistance(x, y, sx, sy, sx + length * std::cos(angle),
                                       sy + length * std::sin(angle), 0.9f);
            },
            flat(Colour{1.0f, 0.78f, 0.2f, 1.0f}));
    }
    all([&](float x, float y) { return circleDistance(x, y, sx, sy, 2.6f); },
        flat(Colour{1.0f, 1.0f, 0.85f, 1.0f}));
}

} // namespace

void paintBoxTiles(Canvas& atlas, const FontFile& digitFont) {
    paintFace(atlas, 0 * tile, 0, 1.0f);
    paintFace(atlas, 1 * tile, 0, 1.04f);
    paintFrame(atlas, 1 * tile, 0);
    paintFace(atlas, 2 * tile, 0, 1.0f);
    paintFlag(atlas, 2 * tile, 0);
    paintFace(atlas, 3 * tile, 0, 1.04f);
    paintFrame(atlas, 3 * tile, 0);
    paintFlag(atlas, 3 * tile, 0);
    for (int n = 1; n <= 6; ++n) {
        paintDigitTile(atlas, (n + 3) * tile, 0, digitFont, static_cast<char>('0' + n));
    }
    paintBomb(atlas, 10 * tile, 0);
}
