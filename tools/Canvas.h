#pragma once

#include <functional>
#include <string>
#include <vector>

// Straight (not premultiplied) colour, each channel 0 to 1.
struct Colour {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 1.0f;
};

Colour mix(const Colour& from, const Colour& to, float t);

// A picture in floating point, row 0 at the top, painted with anti-aliased shapes.
class Canvas {
public:
    Canvas(int width, int height);

    int width() const { return w; }
    int height() const { return h; }
    Colour& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * w + x]; }
    const Colour& at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * w + x]; }

    // Lays colour over the pixel with the given coverage (0 to 1), "over" compositing.
    void blend(int x, int y, const Colour& colour, float coverage);

    // Paints every pixel of the box [x0, x1) x [y0, y1) whose centre lies inside the shape
    // given by its signed distance (negative inside, in pixels), one pixel of soft edge.
    // The colour may vary with the position.
    using Distance = std::function<float(float x, float y)>;
    using Paint = std::function<Colour(float x, float y)>;
    void fill(int x0, int y0, int x1, int y1, const Distance& distance, const Paint& paint);
    void fill(int x0, int y0, int x1, int y1, const Distance& distance, const Colour& colour);

    // Uncompressed 32-bit TGA, bottom-left origin: the top row of the picture is the last row
    // of the file. No image ID, no colour map.
    std::vector<unsigned char> toTga() const;

private:
    int w;
    int h;
    std::vector<Colour> pixels;
};

// Signed distances of a few shapes, negative inside.
float circleDistance(float x, float y, float cx, float cy, float radius);
float roundedBoxDistance(float x, float y, float cx, float cy, float halfW, float halfH, float radius);
float segmentDistance(float x, float y, float ax, float ay, float bx, float by, float halfWidth);
float triangleDistance(float x, float y, const float (&px)[3], const float (&py)[3]);
