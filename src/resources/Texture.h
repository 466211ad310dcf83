#pragma once

#include <cstdint>
#include <string>

// One image of the resources folder. The record stays at its address until the Resources
// are destroyed.
struct Texture {
    unsigned textureId = 0; // GL texture name; 0 until uploaded
    std::string path;
    int height = 16; // from the image header once read
    int width = 16;
    // Bit t is set when tile column t of the top tile row (v from 15/16 to 1) of the 16 x 16
    // tile grid has no pixel that is not fully opaque. Found once when the image is uploaded;
    // 0 until then, so nothing is taken as opaque that was never looked at.
    std::uint16_t opaqueTopRowTiles = 0;
    // Bit t is set when the outermost ring of texels of that tile is one value all round:
    // wherever a cube face is sampled next to its edge, it shows that value. Found with the
    // opaque tiles, 0 until then.
    std::uint16_t uniformRimTopRowTiles = 0;
};
