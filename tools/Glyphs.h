#pragma once

#include "Canvas.h"

#include <string>
#include <vector>

struct FT_LibraryRec_;
struct FT_FaceRec_;

// One glyph rasterised by FreeType: coverage 0 to 1, placed relative to the pen on the
// baseline (left and top as FreeType gives them, y growing upward).
struct GlyphBitmap {
    int width = 0;
    int rows = 0;
    int left = 0;
    int top = 0;
    float advance = 0.0f; // unhinted pen advance in pixels
    std::vector<float> coverage;

    float at(int x, int y) const {
        return x < 0 || y < 0 || x >= width || y >= rows ? 0.0f : coverage[y * width + x];
    }
};

// A font file opened with FreeType. Construction throws std::runtime_error when the file
// cannot be read: the build must stop rather than ship media without text.
class FontFile {
public:
    explicit FontFile(const std::string& path);
    ~FontFile();
    FontFile(const FontFile&) = delete;
    FontFile& operator=(const FontFile&) = delete;

    std::string familyName() const;
    GlyphBitmap render(unsigned long character, int emPixels) const;
    float spaceAdvance(int emPixels) const;

private:
    FT_LibraryRec_* library = nullptr;
    FT_FaceRec_* face = nullptr;
};

// The text font's layout in the atlas: 64-pixel cells, the em size of the glyphs, the baseline
// at 13/16 of the cell, and the pen origin 1.25/16 of the cell in from the left edge, which
// centres the ink inside the text box the game computes (its width ends 2.5/16 of the cell
// after the last glyph's natural advance).
struct GlyphCells {
    static constexpr int cell = 64;
    static constexpr int emPixels = 44;
    static constexpr int baseline = cell * 13 / 16;
    static constexpr int originX = 5;
};

// Paints the glyphs of characters 33 to 126 into tile rows 1 to 6 (white, alpha = coverage)
// and returns the 103 advances of font.bin, in sixteenths of the cell.
std::vector<signed char> paintGlyphTiles(Canvas& atlas, const FontFile& font);

// Paints a white digit with a dark rim centred in the 64-pixel tile whose top-left corner is
// (x0, y0).
void paintDigitTile(Canvas& atlas, int x0, int y0, const FontFile& font, char digit);

// The width the game gives a single-line text at the given cell size with these advances.
float textWidth(const std::string& text, const std::vector<signed char>& advances, float size);
