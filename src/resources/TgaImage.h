#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

// An uncompressed TGA image decoded to RGBA bytes, rows in file order (the first row of the
// file is row 0 of the texture, whatever the origin bits of the header say).
struct TgaImage {
    bool sizeRead = false; // width and height come from an accepted header
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba; // width * height * 4 bytes; empty when the image is rejected

    bool ok() const { return !rgba.empty(); }
};

// Decodes an uncompressed true-colour (type 2) or black-and-white (type 3) image of 24 or
// 32 bits per pixel. Colour-mapped and compressed images, a width or height of 0 or above
// maxSize, and other pixel sizes are rejected (empty rgba). An image ID field is skipped.
// A file holding fewer pixel bytes than its header claims is damaged and rejected too (with
// the header's size kept); that is decided from the input's size before any pixel buffer
// exists, and the pixels are decoded in place in the one RGBA buffer. The file is read from
// where it stands (its start) and holds fileSize bytes from there.
TgaImage decodeTga(std::FILE* file, std::uint64_t fileSize, int maxSize);

// Which tile columns of the top tile row (the last rows of the image, v from 15/16 to 1) of
// a 16 x 16 tile grid are fully opaque, as a bit per column. Every texel that nearest
// filtering can take for a point of the tile counts; rgba holds width * height pixels.
std::uint16_t opaqueTopRowTiles(const unsigned char* rgba, int width, int height);

// Which tile columns of the top tile row have one texel value all round their outermost ring
// of texels, as a bit per column. Only an image whose sides are multiples of 16 has any, so
// that every tile is a whole number of texels and its ring is the texels nearest its edges.
std::uint16_t uniformRimTopRowTiles(const unsigned char* rgba, int width, int height);
