#include "resources/TgaImage.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>

namespace {

constexpr std::size_t headerSize = 18;

struct TgaHeader {
    int idLength = 0;
    int colourMapType = 0;
    int imageType = 0;
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
};

bool readHeader(std::istream& in, TgaHeader& header) {
    std::array<unsigned char, headerSize> bytes{};
    in.read(reinterpret_cast<char*>(bytes.data()), bytes.size());
    if (in.gcount() != static_cast<std::streamsize>(bytes.size())) {
        return false;
    }
    header.idLength = bytes[0];
    header.colourMapType = bytes[1];
    header.imageType = bytes[2];
    header.width = bytes[12] | (bytes[13] << 8);
    header.height = bytes[14] | (bytes[15] << 8);
    header.bitsPerPixel = bytes[16];
    return true;
}

bool isUncompressedTrueColour(const TgaHeader& header) {
    return header.colourMapType == 0 && (header.imageType == 2 || header.imageType == 3);
}

// Reads the pixels straight into the RGBA buffer and converts them in place, so that the
// image is held only once while it is decoded. The file stores blue, green, red (and alpha);
// GL wants red, green, blue, alpha. Whatever the file lacks stays zero (alpha 255 for 24 bits).
std::vector<unsigned char> readRgba(std::istream& in, std::size_t pixelCount, int bytesPerPixel) {
    std::vector<unsigned char> rgba(pixelCount * 4, 0);
    in.read(reinterpret_cast<char*>(rgba.data()), static_cast<std::streamsize>(pixelCount * bytesPerPixel));
    if (bytesPerPixel == 4) {
        for (std::size_t i = 0; i < pixelCount; ++i) {
            std::swap(rgba[i * 4], rgba[i * 4 + 2]);
        }
        return rgba;
    }
    // Three bytes a pixel: spread out from the last pixel backwards, so no pixel is
    // overwritten before it is read.
    for (std::size_t i = pixelCount; i-- > 0;) {
        const unsigned char blue = rgba[i * 3];
        const unsigned char green = rgba[i * 3 + 1];
        const unsigned char red = rgba[i * 3 + 2];
        rgba[i * 4] = red;
        rgba[i * 4 + 1] = green;
        rgba[i * 4 + 2] = blue;
        rgba[i * 4 + 3] = 255;
    }
    return rgba;
}

} // namespace

TgaImage decodeTga(std::istream& in, int maxSize) {
    TgaImage image;
    TgaHeader header;
    if (!readHeader(in, header) || !isUncompressedTrueColour(header)) {
        return image;
    }
    if (header.width <= 0 || header.height <= 0 || header.width > maxSize || header.height > maxSize) {
        return image;
    }
    image.sizeRead = true;
    image.width = header.width;
    image.height = header.height;
    const int bytesPerPixel = header.bitsPerPixel / 8;
    if (bytesPerPixel != 3 && bytesPerPixel != 4) {
        return image;
    }
    in.ignore(header.idLength);
    const std::size_t pixelCount = static_cast<std::size_t>(header.width) * header.height;
    image.rgba = readRgba(in, pixelCount, bytesPerPixel);
    return image;
}

std::uint16_t opaqueTopRowTiles(const unsigned char* rgba, int width, int height) {
    constexpr int tiles = 16;
    std::uint16_t opaque = 0;
    if (rgba == nullptr || width <= 0 || height <= 0) {
        return opaque;
    }
    // Nearest filtering inside a tile can take any texel whose span meets the tile's span.
    const int firstRow = (tiles - 1) * height / tiles;
    for (int t = 0; t < tiles; ++t) {
        const int firstColumn = t * width / tiles;
        const int endColumn = std::min(width, ((t + 1) * width + tiles - 1) / tiles);
        bool tileOpaque = true;
        for (int y = firstRow; y < height && tileOpaque; ++y) {
            const unsigned char* row = rgba + (static_cast<std::size_t>(y) * width) * 4;
            for (int x = firstColumn; x < endColumn; ++x) {
                if (row[x * 4 + 3] != 255) {
                    tileOpaque = false;
                    break;
                }
            }
        }
        if (tileOpaque) {
            opaque = static_cast<std::uint16_t>(opaque | (1u << t));
        }
    }
    return opaque;
}
