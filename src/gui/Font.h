#pragma once

#include "resources/AtlasLayout.h"

#include <array>
#include <cstddef>
#include <cstdint>

class Resources;
struct Texture;

// The bitmap font shared by every label: glyph tiles in the atlas, advances from font.bin.
namespace Font {

// The atlas "textures.tga"; null until the first label loads the font.
extern Texture* fontTexture;
// Pen advance of character Atlas::firstGlyph + i, in sixteenths of the glyph cell.
extern std::array<std::int8_t, Atlas::advanceCount> glyphAdvances;

// Loads the font on the first call (atlas from the Resources, advances from
// resourcesFolder + Media::fontFile); later calls do nothing.
void load(Resources& resources);

// Takes the advances from the bytes of a font.bin image; entries the bytes do not reach stay
// as they were (zero for a fresh font).
void setAdvances(const unsigned char* bytes, std::size_t size);

} // namespace Font
