#include "Icon.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>

namespace {

// The icon is drawn in a 256 x 256 design space; a Frame places that space on a canvas of
// any size (scale and offset in pixels), so every size is painted, none scaled.
constexpr float designSize = 256.0f;
constexpr int tileSize = 64; // atlas tiles at 1024 x 1024
constexpr int bombColumn = 10;
// How much of its size a maskable icon gives the block and bomb.
constexpr float maskableContent = 0.86f;

struct Frame {
    float scale = 1.0f;
    float left = 0.0f;
    float top = 0.0f;
    float x(float designX) const { return left + scale * designX; }
    float y(float designY) const { return top + scale * designY; }
};

struct Triangle {
    float x[3];
    float y[3];
};

// A triangle given in design space, grown by grow pixels.
void fillTriangle(Canvas& canvas, const Frame& frame, const Triangle& t, const Colour& colour,
                  float grow = 0.0f) {
    const Triangle p{{frame.x(t.x[0]), frame.x(t.x[1]), frame.x(t.x[2])},
                     {frame.y(t.y[0]), frame.y(t.y[1]), frame.y(t.y[2])}};
    canvas.fill(
        0, 0, canvas.width(), canvas.height(),
        [&](float x, float y) { return triangleDistance(x, y, p.x, p.y) - grow; }, colour);
}

// A face of the block: a parallelogram from its corner along two edges, split into n x n
// boxes with dark seams, shaded by a fixed light.
void paintFace(Canvas& canvas, const Frame& frame, float ox, float oy, float ax, float ay, float bx, float by,
               const Colour& shade) {
    constexpr int boxes = 3;
    const Colour seam{0.16f, 0.16f, 0.18f, 1.0f};
    fillTriangle(canvas, frame, {{ox, ox + ax, ox + ax + bx}, {oy, oy + ay, oy + ay + by}}, seam);
    fillTriangle(canvas, frame, {{ox, ox + ax + bx, ox + bx}, {oy, oy + ay + by, oy + by}}, seam);
    for (int i = 0; i < boxes; ++i) {
        for (int j = 0; j < boxes; ++j) {
            const float s0 = (i + 0.06f) / boxes;
            const float s1 = (i + 0.94f) / boxes;
            const float t0 = (j + 0.06f) / boxes;
            const float t1 = (j + 0.94f) / boxes;
            const Triangle p{{ox + ax * s0 + bx * t0, ox + ax * s1 + bx * t0, ox + ax * s1 + bx * t1},
                             {oy + ay * s0 + by * t0, oy + ay * s1 + by * t0, oy + ay * s1 + by * t1}};
            const Triangle q{{p.x[0], p.x[2], ox + ax * s0 + bx * t1},
                             {p.y[0], p.y[2], oy + ay * s0 + by * t1}};
            const Colour light = mix(shade, Colour{1, 1, 1, 1}, 0.12f * static_cast<float>((i + j) % 2));
            // Grown by half a pixel so the two halves of a box meet without a seam.
            fillTriangle(canvas, frame, p, light, 0.5f);
            fillTriangle(canvas, frame, q, light, 0.5f);
        }
    }
}

// The sand ground: a rounded square with a margin, or for a maskable icon the whole canvas
// (the launcher cuts its own shape out of it).
void paintBackground(Canvas& canvas, const Frame& frame, bool fullBleed) {
    const Colour sandTop{0.93f, 0.82f, 0.58f, 1.0f};
    const Colour sandBottom{0.8f, 0.66f, 0.4f, 1.0f};
    const float height = static_cast<float>(canvas.height());
    const auto sand = [&](float, float y) { return mix(sandTop, sandBottom, y / height); };
    if (fullBleed) {
        canvas.fill(
            0, 0, canvas.width(), canvas.height(), [](float, float) { return -1.0f; }, sand);
        return;
    }
    canvas.fill(
        0, 0, canvas.width(), canvas.height(),
        [&](float x, float y) {
            return roundedBoxDistance(x, y, frame.x(128.0f), frame.y(128.0f), 120.0f * frame.scale,
                                      120.0f * frame.scale, 36.0f * frame.scale);
        },
        sand);
}

void paintBlock(Canvas& canvas, const Frame& frame) {
    // An isometric cube seen from above, around the near vertical edge from (128, 128) down.
    const float cx = 128.0f;
    const float cy = 128.0f;
    const float edge = 86.0f;
    const float dx = edge * 0.866f;
    const float dy = edge * 0.5f;
    paintFace(canvas, frame, cx, cy, -dx, -dy, dx, -dy, Colour{0.82f, 0.82f, 0.85f, 1.0f});
    paintFace(canvas, frame, cx, cy, -dx, -dy, 0.0f, edge, Colour{0.6f, 0.6f, 0.64f, 1.0f});
    paintFace(canvas, frame, cx, cy, dx, -dy, 0.0f, edge, Colour{0.45f, 0.45f, 0.5f, 1.0f});
}

// The atlas's bomb tile laid over the block's top face, scaled with bilinear sampling.
void paintBomb(Canvas& canvas, const Frame& frame, const Canvas& atlas) {
    // Resting on the middle of the top face.
    const float designBomb = 108.0f;
    const float size = designBomb * frame.scale;
    const float left = frame.x(128.0f - designBomb / 2);
    const float top = frame.y(80.0f - designBomb / 2);
    for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x) {
            const float u = (x + 0.5f - left) / size * tileSize - 0.5f;
            const float v = (y + 0.5f - top) / size * tileSize - 0.5f;
            if (u < 0.0f || v < 0.0f || u > tileSize - 1 || v > tileSize - 1) {
                continue;
            }
            const int u0 = static_cast<int>(u);
            const int v0 = static_cast<int>(v);
            const int u1 = std::min(u0 + 1, tileSize - 1);
            const int v1 = std::min(v0 + 1, tileSize - 1);
            const float fu = u - u0;
            const float fv = v - v0;
            auto texel = [&](int tu, int tv) { return atlas.at(bombColumn * tileSize + tu, tv); };
            const Colour c =
                mix(mix(texel(u0, v0), texel(u1, v0), fu), mix(texel(u0, v1), texel(u1, v1), fu), fv);
            if (c.a > 0.0f) {
                canvas.blend(x, y, Colour{c.r, c.g, c.b, 1.0f}, c.a);
            }
        }
    }
}

// The table is built on the first call and kept. The value is inverted on entry and again on exit,
// so passing an earlier result as crc continues that checksum over further bytes.
std::uint32_t crc32(const unsigned char* data, std::size_t size, std::uint32_t crc = 0) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) {
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            }
            t[n] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (std::size_t i = 0; i < size; ++i) {
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    }
    return ~crc;
}

void putBig(std::vector<unsigned char>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<unsigned char>(value >> shift));
    }
}

// The type must have at least four characters. The length counts the data alone, while the
// checksum covers type and data, which is why start is taken after the length is written. Empty
// data is valid and gives a chunk with length 0.
void putChunk(std::vector<unsigned char>& png, const char* type, const std::vector<unsigned char>& data) {
    putBig(png, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    putBig(png, crc32(png.data() + start, png.size() - start));
}

// A zlib stream of stored (uncompressed) deflate blocks.
std::vector<unsigned char> zlibStored(const std::vector<unsigned char>& raw) {
    // The two-byte zlib header; read as one big-endian number it must be a multiple of 31, and
    // 0x7801 = 31 * 991.
    std::vector<unsigned char> out = {0x78, 0x01};
    std::size_t offset = 0;
    // The body runs at least once, so empty input still gets the final block a deflate stream
    // needs. A 256 x 256 icon has 262400 raw bytes, which become four blocks of 65535 and a last
    // one of 260.
    do {
        const std::size_t length = std::min<std::size_t>(65535, raw.size() - offset);
        const bool last = offset + length == raw.size();
        out.push_back(last ? 1 : 0);
        // The block length is 16 bits, low byte first, followed by its complement, which decoders
        // check. This is why a block cannot exceed 65535 bytes.
        out.push_back(static_cast<unsigned char>(length));
        out.push_back(static_cast<unsigned char>(length >> 8));
        out.push_back(static_cast<unsigned char>(~length));
        out.push_back(static_cast<unsigned char>(~length >> 8));
        out.insert(out.end(), raw.begin() + static_cast<std::ptrdiff_t>(offset),
                   raw.begin() + static_cast<std::ptrdiff_t>(offset + length));
        offset += length;
    } while (offset < raw.size());
    // The Adler-32 checksum of the uncompressed bytes. Unlike the block lengths it is stored high
    // byte first, and for empty input it is 1.
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (unsigned char byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    putBig(out, (b << 16) | a);
    return out;
}

// Clamps before scaling, because a value outside 0 to 1 would wrap in the byte. Halves round up:
// 0.5 becomes 127.5 and then 128.
unsigned char channel(float value) {
    return static_cast<unsigned char>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

} // namespace

Canvas paintIcon(const Canvas& atlas, int size, bool maskable) {
    Canvas icon(size, size);
    const float scale = static_cast<float>(size) / designSize;
    paintBackground(icon, Frame{scale, 0.0f, 0.0f}, maskable);
    // The block and bomb reach 102 design pixels from the centre; a maskable icon keeps them
    // inside its safe zone, the circle of 40 % of the size, with a margin.
    const float content = maskable ? scale * maskableContent : scale;
    const float margin = (static_cast<float>(size) - designSize * content) / 2.0f;
    const Frame frame{content, margin, margin};
    paintBlock(icon, frame);
    paintBomb(icon, frame, atlas);
    return icon;
}

std::vector<unsigned char> toPng(const Canvas& canvas) {
    std::vector<unsigned char> raw;
    // Every row takes four bytes per pixel plus one leading filter byte.
    raw.reserve(static_cast<std::size_t>(canvas.height()) * (canvas.width() * 4 + 1));
    for (int y = 0; y < canvas.height(); ++y) {
        raw.push_back(0); // no filter
        for (int x = 0; x < canvas.width(); ++x) {
            const Colour& c = canvas.at(x, y);
            raw.insert(raw.end(), {channel(c.r), channel(c.g), channel(c.b), channel(c.a)});
        }
    }
    std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<unsigned char> header;
    putBig(header, static_cast<std::uint32_t>(canvas.width()));
    putBig(header, static_cast<std::uint32_t>(canvas.height()));
    header.insert(header.end(), {8, 6, 0, 0, 0}); // 8-bit RGBA, deflate, no filter method, no interlace
    putChunk(png, "IHDR", header);
    putChunk(png, "IDAT", zlibStored(raw));
    putChunk(png, "IEND", {});
    return png;
}

namespace {

void putLittle(std::vector<unsigned char>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<unsigned char>(value >> (8 * i)));
    }
}

// Box-filtered down to size x size, averaging colours weighted by their coverage.
Canvas scaledDown(const Canvas& canvas, int size) {
    Canvas small(size, size);
    // Each output pixel averages a step x step square: from 256 pixels down to 32, step is 8. The
    // canvas must be square and at least size wide.
    const int step = canvas.width() / size;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            Colour sum{0.0f, 0.0f, 0.0f, 0.0f};
            for (int v = 0; v < step; ++v) {
                for (int u = 0; u < step; ++u) {
                    const Colour& c = canvas.at(x * step + u, y * step + v);
                    sum.r += c.r * c.a;
                    sum.g += c.g * c.a;
                    sum.b += c.b * c.a;
                    sum.a += c.a;
                }
            }
            Colour& out = small.at(x, y);
            // Dividing by the summed alpha keeps transparent pixels from darkening edges: one
            // opaque red pixel among 64 gives pure red with alpha 1/64. A fully transparent square
            // has no colour to recover and would divide by zero.
            out = sum.a > 0.0f ? Colour{sum.r / sum.a, sum.g / sum.a, sum.b / sum.a,
                                        sum.a / static_cast<float>(step * step)}
                               : Colour{0.0f, 0.0f, 0.0f, 0.0f};
        }
    }
    return small;
}

// An icon image in the .ico bitmap form: a BITMAPINFOHEADER of twice the height (colour
// rows and the mask rows), bottom-up BGRA rows, then an all-zero mask (alpha decides).
std::vector<unsigned char> icoBitmap(const Canvas& canvas) {
    const int size = canvas.width();
    std::vector<unsigned char> out;
    putLittle(out, 40, 4);
    putLittle(out, static_cast<std::uint32_t>(size), 4);
    putLittle(out, static_cast<std::uint32_t>(size * 2), 4);
    putLittle(out, 1, 2);  // planes
    putLittle(out, 32, 2); // bits per pixel
    putLittle(out, 0, 4);  // uncompressed
    // Mask rows hold one bit per pixel, padded to four bytes: 4 bytes for sizes 16 and 32, 8 for
    // 48. Colour rows need no padding at four bytes per pixel.
    const int maskStride = ((size + 31) / 32) * 4;
    putLittle(out, static_cast<std::uint32_t>(size * size * 4 + maskStride * size), 4);
    // Four unused fields bring the header to the 40 bytes announced in its first field.
    for (int i = 0; i < 4; ++i) {
        putLittle(out, 0, 4);
    }
    for (int y = size - 1; y >= 0; --y) {
        for (int x = 0; x < size; ++x) {
            const Colour& c = canvas.at(x, y);
            out.insert(out.end(), {channel(c.b), channel(c.g), channel(c.r), channel(c.a)});
        }
    }
    out.insert(out.end(), static_cast<std::size_t>(maskStride * size), 0);
    return out;
}

} // namespace

std::vector<unsigned char> toIco(const Canvas& canvas) {
    std::vector<std::vector<unsigned char>> images;
    std::vector<int> sizes;
    // images and sizes are filled in step, since the directory below pairs them by index.
    for (int size : {16, 32, 48}) {
        images.push_back(icoBitmap(scaledDown(canvas, size)));
        sizes.push_back(size);
    }
    images.push_back(toPng(canvas));
    sizes.push_back(canvas.width());

    std::vector<unsigned char> ico;
    putLittle(ico, 0, 2); // reserved
    putLittle(ico, 1, 2); // icon
    putLittle(ico, static_cast<std::uint32_t>(images.size()), 2);
    // Image data starts after the 6-byte header and one 16-byte entry per image, so at 70 for four
    // images. The 16-pixel bitmap takes 40 + 1024 + 64 = 1128 bytes, which puts the second image
    // at 1198.
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        ico.push_back(static_cast<unsigned char>(sizes[i] >= 256 ? 0 : sizes[i])); // 0 means 256
        ico.push_back(static_cast<unsigned char>(sizes[i] >= 256 ? 0 : sizes[i]));
        ico.push_back(0); // no palette
        ico.push_back(0);
        putLittle(ico, 1, 2);  // planes
        putLittle(ico, 32, 2); // bits per pixel
        putLittle(ico, static_cast<std::uint32_t>(images[i].size()), 4);
        putLittle(ico, offset, 4);
        offset += static_cast<std::uint32_t>(images[i].size());
    }
    // Must follow the order of the directory entries, because their offsets were summed in that
    // order.
    for (const auto& image : images) {
        ico.insert(ico.end(), image.begin(), image.end());
    }
    return ico;
}
