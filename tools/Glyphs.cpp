/*
 * Turns font outlines into the text and digit tiles of the atlas through FreeType. FontFile owns
 * the library and one face, and render copies each rasterised glyph out as plain coverage. From
 * there paintGlyphTiles blends the text glyphs into their cells and returns their advances, while
 * paintDigitTile centres one digit and gives it a rim. Feeding those advances to textWidth repeats
 * the layout arithmetic without painting. Calls to render share the face's size and glyph slot, so
 * they must not overlap on one FontFile.
 */
#include "Glyphs.h"

#include "resources/AtlasLayout.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <stdexcept>

FontFile::FontFile(const std::string& path) {
    if (FT_Init_FreeType(&library) != 0) {
        throw std::runtime_error("FreeType cannot start");
    }
    if (FT_New_Face(library, path.c_str(), 0, &face) != 0) {
        // The destructor does not run when a constructor throws, so the library has to be released
        // here.
        FT_Done_FreeType(library);
        throw std::runtime_error("cannot open the font " + path);
    }
}

FontFile::~FontFile() {
    // The face goes first because FT_Done_FreeType also destroys the faces that still belong to
    // the library.
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

std::string FontFile::familyName() const {
    return std::string(face->family_name) + " " + (face->style_name != nullptr ? face->style_name : "");
}

GlyphBitmap FontFile::render(unsigned long character, int emPixels) const {
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(emPixels));
    if (FT_Load_Char(face, character, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0) {
        throw std::runtime_error("the font has no glyph for character " + std::to_string(character));
    }
    // The slot belongs to the face and the next load overwrites it, so everything needed is copied
    // out.
    const FT_GlyphSlot slot = face->glyph;
    GlyphBitmap glyph;
    glyph.width = static_cast<int>(slot->bitmap.width);
    glyph.rows = static_cast<int>(slot->bitmap.rows);
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    // A 16.16 fixed-point value: 1802240 / 65536 is 27.5 pixels.
    glyph.advance = static_cast<float>(slot->linearHoriAdvance) / 65536.0f;
    glyph.coverage.resize(static_cast<std::size_t>(glyph.width) * glyph.rows);
    for (int y = 0; y < glyph.rows; ++y) {
        // Rows are pitch bytes apart, which can exceed the width; the copy is packed without
        // padding.
        const unsigned char* row = slot->bitmap.buffer + static_cast<std::ptrdiff_t>(y) * slot->bitmap.pitch;
        for (int x = 0; x < glyph.width; ++x) {
            glyph.coverage[y * glyph.width + x] = row[x] / 255.0f;
        }
    }
    return glyph;
}

float FontFile::spaceAdvance(int emPixels) const {
    return render(' ', emPixels).advance;
}

namespace {

// FreeType's top counts upward from the baseline and canvas rows count downward, hence the
// subtraction: baseline 52 and top 31 put the first row at 21. Even a pixel without coverage must
// lie in the cell, so an oversized glyph throws instead of spilling into its neighbour.
void paintCoverage(Canvas& atlas, int penX, int baselineY, const GlyphBitmap& glyph, int clipX0, int clipY0) {
    const Colour white{1, 1, 1, 1};
    for (int y = 0; y < glyph.rows; ++y) {
        for (int x = 0; x < glyph.width; ++x) {
            const int ax = penX + glyph.left + x;
            const int ay = baselineY - glyph.top + y;
            const bool inCell = ax >= clipX0 && ax < clipX0 + GlyphCells::cell && ay >= clipY0 &&
                                ay < clipY0 + GlyphCells::cell;
            if (!inCell) {
                throw std::runtime_error("a glyph does not fit its cell");
            }
            atlas.blend(ax, ay, white, glyph.at(x, y));
        }
    }
}

// The game pulls every glyph after a line's first back, so the stored advance is the natural
// one plus that pull-back.
signed char storedAdvance(float naturalPixels) {
    // At 16 units per cell of 64 pixels, an advance of 24 pixels becomes 6 units plus the
    // pull-back.
    const float sixteenths = naturalPixels * Atlas::unitsPerCell / GlyphCells::cell + Atlas::pullBack;
    return static_cast<signed char>(std::lround(sixteenths));
}

} // namespace

std::vector<signed char> paintGlyphTiles(Canvas& atlas, const FontFile& font) {
    // Entries that no glyph fills stay zero.
    std::vector<signed char> advances(Atlas::advanceCount, 0);
    for (int ch = Atlas::firstGlyph; ch <= Atlas::lastGlyph; ++ch) {
        const int x0 = Atlas::glyphColumn(ch) * GlyphCells::cell;
        const int y0 = Atlas::glyphRow(ch) * GlyphCells::cell;
        const GlyphBitmap glyph = font.render(static_cast<unsigned long>(ch), GlyphCells::emPixels);
        paintCoverage(atlas, x0 + GlyphCells::originX, y0 + GlyphCells::baseline, glyph, x0, y0);
        advances[ch - Atlas::firstGlyph] = storedAdvance(glyph.advance);
    }
    return advances;
}

void paintDigitTile(Canvas& atlas, int x0, int y0, const FontFile& font, char digit) {
    constexpr int tile = 64;
    constexpr float rim = 4.0f;
    const GlyphBitmap glyph = font.render(static_cast<unsigned long>(digit), 62);
    // Centres the bitmap itself, ignoring bearings and advance. A width of 35 leaves 14 pixels on
    // the left and 15 on the right.
    const int offsetX = x0 + (tile - glyph.width) / 2;
    const int offsetY = y0 + (tile - glyph.rows) / 2;
    const int reach = static_cast<int>(std::ceil(rim)) + 1;
    for (int y = y0; y < y0 + tile; ++y) {
        for (int x = x0; x < x0 + tile; ++x) {
            // The rim is the glyph grown by rim pixels, with a one-pixel soft edge.
            float grown = 0.0f;
            for (int dy = -reach; dy <= reach; ++dy) {
                for (int dx = -reach; dx <= reach; ++dx) {
                    // Full strength up to 3.5 pixels away, 0.5 at 4 and nothing from 4.5 on, which
                    // a reach of 5 covers.
                    const float edge = std::clamp(rim + 0.5f - std::hypot(float(dx), float(dy)), 0.0f, 1.0f);
                    // Taking the maximum, not the sum, keeps overlapping neighbours from pushing
                    // coverage above 1.
                    grown = std::max(grown, edge * glyph.at(x - offsetX + dx, y - offsetY + dy));
                }
            }
            // The rim also covers the digit's own area, so the white has to be blended after it.
            atlas.blend(x, y, Colour{0.06f, 0.06f, 0.08f, 1.0f}, grown);
            atlas.blend(x, y, Colour{1, 1, 1, 1}, glyph.at(x - offsetX, y - offsetY));
        }
    }
}

float textWidth(const std::string& text, const std::vector<signed char>& advances, float size) {
    const float a = size / Atlas::unitsPerCell;
    float x = 0.0f;
    float width = 0.0f;
    for (const char c : text) {
        const int ch = static_cast<unsigned char>(c);
        if (ch == ' ') {
            x += Atlas::spaceAdvance * a;
        } else if (ch >= Atlas::firstGlyph && ch <= Atlas::lastGlyph) {
            // Natural advances of 6 and 7 units are stored with the pull-back added to both, and
            // one is taken off here, so the width is 13 units plus one pull-back.
            if (x > 0.0f) {
                x -= Atlas::pullBack * a;
            }
            x += advances[ch - Atlas::firstGlyph] * a;
            // Updated for glyphs only, so trailing spaces add no width.
            width = std::max(width, x);
        }
    }
    return width;
}
