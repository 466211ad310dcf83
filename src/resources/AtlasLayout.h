#pragma once

// How the atlas "textures.tga" and font.bin are laid out: read by the game when it draws
// boxes and text, and by the media generator when it paints and measures them.
namespace Atlas {

// The atlas is a square of 16 x 16 tiles. The top row holds the box tiles; the glyph tiles
// follow from the second row.
inline constexpr int tilesPerRow = 16;
inline constexpr int firstGlyphRow = 1;

// Characters 33 ('!') to 126 ('~') have glyph tiles, in reading order.
inline constexpr int firstGlyph = 33;
inline constexpr int lastGlyph = 126;

// font.bin holds the pen advances of this many characters from firstGlyph on.
inline constexpr int advanceCount = 103;

// Text is measured in sixteenths of the glyph cell, which is a label's size: the advances in
// font.bin, a space, the step from one line to the next, and the pull-back of every glyph
// after a line's first (glyph cells overlap).
inline constexpr float unitsPerCell = 16.0f;
inline constexpr float spaceAdvance = 2.0f;
inline constexpr float lineStep = 14.0f;
inline constexpr float pullBack = 2.5f;

// The tile column and row of a drawable character's glyph.
constexpr int glyphColumn(int ch) {
    return (ch - firstGlyph) % tilesPerRow;
}
constexpr int glyphRow(int ch) {
    return (ch - firstGlyph) / tilesPerRow + firstGlyphRow;
}

} // namespace Atlas
