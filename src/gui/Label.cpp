/*
 * Lays text out as textured quads and draws them with OpenGL's immediate mode. setText hands
 * changed text to layoutText, which computes the quads, the size and the rect; drawWith just
 * replays the stored arrays. A new size, alignment or position has no effect on them until
 * layoutText runs again. The font has to be loaded before layout, which the constructor sees to,
 * and y grows downwards throughout.
 */
#include "gui/Label.h"

#include "gui/Font.h"
#include "platform/Gl.h"
#include "resources/AtlasLayout.h"
#include "resources/Texture.h"

#include <algorithm>

namespace Gui {

namespace {

bool isDrawable(unsigned char ch) {
    return ch >= Atlas::firstGlyph && ch <= Atlas::lastGlyph;
}

// How far the text box moves from its anchor for an alignment code; unknown codes anchor
// the top-left corner.
struct Offset {
    float dx;
    float dy;
};

// A box 100 wide and 20 high with BottomCenter moves by (-50, -20), which puts it above the anchor
// and centred on it.
Offset alignmentOffset(Alignment alignment, float w, float h) {
    switch (alignment) {
    case BottomCenter:
        return {-w / 2.0f, -h};
    case BottomLeft:
        return {0.0f, -h};
    case BottomRight:
        return {-w, -h};
    case Center:
        return {-w / 2.0f, -h / 2.0f};
    case CenterLeft:
        return {0.0f, -h / 2.0f};
    case CenterRight:
        return {-w, -h / 2.0f};
    case TopCenter:
        return {-w / 2.0f, 0.0f};
    case TopRight:
        return {-w, 0.0f};
    default:
        return {0.0f, 0.0f};
    }
}

// Has to apply the same test as the loop in layoutText, which writes one quad per counted
// character into arrays of exactly this size.
int countGlyphs(const std::string& text) {
    int count = 0;
    for (const char c : text) {
        count += isDrawable(static_cast<unsigned char>(c)) ? 1 : 0;
    }
    return count;
}

// The glyph's tile in the atlas (rows counted from the top, texture rows from the bottom);
// the half-texel inset keeps neighbouring tiles from bleeding into a glyph.
void putTexCoords(float* out, unsigned char ch, float atlasWidth) {
    constexpr float tiles = Atlas::tilesPerRow;
    const int col = Atlas::glyphColumn(ch);
    const int row = Atlas::glyphRow(ch);
    const float d = 0.5f / atlasWidth;
    const float u0 = col / tiles + d;
    const float u1 = (col + 1) / tiles - d;
    // Row 0 is the top of the atlas, where v is 1, so v falls as the row number rises.
    const float vB = 1.0f - (row + 1) / tiles + d;
    const float vT = 1.0f - row / tiles - d;
    const float coords[8] = {u0, vB, u1, vB, u1, vT, u0, vT};
    std::copy(coords, coords + 8, out);
}

void putVertices(float* out, float x, float y, float size) {
    // Bottom left, bottom right, top right, top left: the same corner order as putTexCoords, so
    // the two arrays pair up by index.
    const float corners[8] = {x, y + size, x + size, y + size, x + size, y, x, y};
    std::copy(corners, corners + 8, out);
}

} // namespace

Label::Label(Resources& resources) {
    Font::load(resources);
}

void Label::draw() {
    drawWith(color.data());
}

void Label::setText(const std::string& newText) {
    if (newText == text) {
        return;
    }
    text = newText;
    layoutText();
}

void Label::reserveGlyphs(std::size_t count) {
    text.reserve(count);
    texCoords.reserve(8 * count);
    vertices.reserve(8 * count);
}

void Label::layoutText() {
    const float a = size / Atlas::unitsPerCell;
    const float atlasWidth =
        Font::fontTexture != nullptr ? static_cast<float>(Font::fontTexture->width) : 16.0f;
    glyphCount = countGlyphs(text);
    // assign keeps the vector's capacity, which is how reserveGlyphs spares later layouts an
    // allocation.
    texCoords.assign(8 * static_cast<std::size_t>(glyphCount), 0.0f);
    vertices.assign(8 * static_cast<std::size_t>(glyphCount), 0.0f);
    laidOut = true;
    width = 0.0f;

    float x = 0.0f;
    float y = 0.0f;
    std::size_t k = 0;
    for (const char c : text) {
        const auto ch = static_cast<unsigned char>(c);
        if (isDrawable(ch)) {
            // Glyph cells overlap: every glyph after a line's first is pulled back towards
            // the pen.
            if (x > 0.0f) {
                x -= Atlas::pullBack * a;
            }
            putVertices(&vertices[8 * k], x, y, size);
            putTexCoords(&texCoords[8 * k], ch, atlasWidth);
            ++k;
            x += Font::glyphAdvances[ch - Atlas::firstGlyph] * size / Atlas::unitsPerCell;
            // width is the farthest the pen gets after a glyph on any line, so trailing spaces do
            // not widen the box.
            if (x > width) {
                width = x;
            }
        } else if (ch == ' ') {
            x += Atlas::spaceAdvance * a;
        } else if (ch == '\n') {
            x = 0.0f;
            y += Atlas::lineStep * a;
        }
    }
    // The last line counts 13 units and each line break before it adds lineStep, so empty text
    // still has a height of 13 * a.
    height = 13.0f * a + y;

    const Offset offset = alignmentOffset(alignment, width, height);
    const float left = position.x + offset.dx;
    const float top = position.y + offset.dy;
    rect = {left, top, left + width, top + height};
    // Alignment depends on the final width and height, so the quads are first built from the
    // origin and moved here in one pass.
    for (std::size_t i = 0; i < vertices.size(); i += 2) {
        vertices[i] += left;
        vertices[i + 1] += top;
    }
}

void Label::drawWith(const float* rgb) const {
    if (!laidOut) {
        return;
    }
    glBindTexture(GL_TEXTURE_2D, Font::fontTexture != nullptr ? Font::fontTexture->textureId : 0);
    glBegin(GL_QUADS);
    for (int k = 0; k < glyphCount; ++k) {
        for (int corner = 0; corner < 4; ++corner) {
            // Eight floats per glyph and two per corner: glyph 1, corner 2 starts at index 12.
            colouredCorner(rgb, &texCoords[8 * k + 2 * corner], &vertices[8 * k + 2 * corner]);
        }
    }
    glEnd();
    glBindTexture(GL_TEXTURE_2D, 0);
}

Button::Button(Resources& resources) : Label(resources) {
    color = {1.0f, 0.5f, 0.0f};
}

void Button::draw() {
    drawWith(selected ? highlightColor.data() : color.data());
}

} // namespace Gui
