#pragma once

#include "math/Vec3.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class Resources;

namespace Gui {

// Which point of the text box lies at a label's position. Any other value anchors the top-left
// corner, like TopLeft.
enum Alignment : int {
    BottomCenter = 0,
    BottomLeft = 1,
    BottomRight = 2,
    Center = 3,
    CenterLeft = 4,
    CenterRight = 5,
    TopCenter = 6,
    TopLeft = 7,
    TopRight = 8
};

struct Rect {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
    // Both edges inclusive on both axes.
    bool contains(float x, float y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

// A piece of text drawn with the bitmap font.
class Label {
public:
    explicit Label(Resources& resources);
    virtual ~Label() = default;
    Label(const Label&) = delete;
    Label& operator=(const Label&) = delete;

    virtual void draw();
    // Re-lays the text out only when it really changed.
    void setText(const std::string& newText);
    // Glyph quads and the text box from text, size, alignment and position.
    void layoutText();
    // Room for texts of up to count glyphs, so that a text growing within it (a running
    // clock) is laid out again without allocating.
    void reserveGlyphs(std::size_t count);
    // Emits the glyph quads in the given colour (2D pass state).
    void drawWith(const float* rgb) const;

    Vec3 color{1.0f, 0.0f, 0.0f};
    Rect rect;
    float height = 0.0f;
    bool visible = true;
    float width = 0.0f;
    int glyphCount = 0;
    Alignment alignment = BottomCenter;
    float size = 128.0f;
    std::string text;
    std::vector<float> texCoords; // 8 per glyph
    std::vector<float> vertices;  // 8 per glyph
    bool laidOut = false;         // false until the first layoutText
    struct Position {
        float x = 0.0f;
        float y = 0.0f;
    };
    Position position;
};

// A label that can be selected and activated.
class Button : public Label {
public:
    explicit Button(Resources& resources);

    void draw() override;

    std::function<void()> onActivate;
    Vec3 highlightColor{1.0f, 1.0f, 0.0f};
    bool selected = false;
    std::function<void()> onSecondaryActivate;
};

} // namespace Gui
