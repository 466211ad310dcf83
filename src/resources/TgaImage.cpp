#include "resources/TgaImage.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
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

TgaHeader parseHeader(const std::array<unsigned char, headerSize>& bytes) {
    TgaHeader header;
    header.idLength = bytes[0];
    header.colourMapType = bytes[1];
    header.imageType = bytes[2];
    header.width = bytes[12] | (bytes[13] << 8);
    header.height = bytes[14] | (bytes[15] << 8);
    header.bitsPerPixel = bytes[16];
    return header;
}

bool isUncompressedTrueColour(const TgaHeader& header) {
    return header.colourMapType == 0 && (header.imageType == 2 || header.imageType == 3);
}

// The file stores blue, green, red (and alpha); GL wants red, green, blue, alpha. The
// file's n pixels sit at the end of rgba; converting from the first pixel on never overwrites
// one not yet read: pixel i is read from (4 - bytesPerPixel) n + bytesPerPixel i and written
// at 4i, which is never beyond where the next pixel is read.
void toRgbaInPlace(std::vector<unsigned char>& rgba, std::size_t pixelCount, int bytesPerPixel) {
    const std::size_t start = pixelCount * 4 - pixelCount * bytesPerPixel;
    for (std::size_t i = 0; i < pixelCount; ++i) {
        const unsigned char* in = &rgba[start + i * bytesPerPixel];
        const unsigned char blue = in[0];
        const unsigned char green = in[1];
        const unsigned char red = in[2];
        const unsigned char alpha = bytesPerPixel == 4 ? in[3] : 255;
        unsigned char* out = &rgba[i * 4];
        out[0] = red;
        out[1] = green;
        out[2] = blue;
        out[3] = alpha;
    }
}

// Decodes from any input that can read the next count bytes (read) and skip count bytes
// (skip), given how many bytes the input holds in all.
template <typename Read, typename Skip>
TgaImage decode(std::uint64_t inputSize, int maxSize, Read read, Skip skip) {
    TgaImage image;
    std::array<unsigned char, headerSize> headerBytes{};
    if (inputSize < headerSize || !read(headerBytes.data(), headerSize)) {
        return image;
    }
    const TgaHeader header = parseHeader(headerBytes);
    if (!isUncompressedTrueColour(header)) {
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
    const std::uint64_t pixelCount = static_cast<std::uint64_t>(header.width) * header.height;
    const std::uint64_t pixelBytes = pixelCount * bytesPerPixel;
    // A header that promises more than the input holds is damaged: rejected before anything
    // of its claimed size is allocated.
    if (inputSize - headerSize < static_cast<std::uint64_t>(header.idLength) + pixelBytes) {
        return image;
    }
    if (!skip(static_cast<std::size_t>(header.idLength))) {
        return image;
    }
    std::vector<unsigned char> rgba(static_cast<std::size_t>(pixelCount * 4));
    if (!read(rgba.data() + (rgba.size() - pixelBytes), static_cast<std::size_t>(pixelBytes))) {
        return image;
    }
    toRgbaInPlace(rgba, static_cast<std::size_t>(pixelCount), bytesPerPixel);
    image.rgba = std::move(rgba);
    return image;
}

} // namespace

TgaImage decodeTga(std::FILE* file, std::uint64_t fileSize, int maxSize) {
    const auto read = [file](unsigned char* out, std::size_t count) {
        return std::fread(out, 1, count, file) == count;
    };
    const auto skip = [file](std::size_t count) {
        return std::fseek(file, static_cast<long>(count), SEEK_CUR) == 0;
    };
    return decode(fileSize, maxSize, read, skip);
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

std::uint16_t uniformRimTopRowTiles(const unsigned char* rgba, int width, int height) {
    constexpr int tiles = 16;
    std::uint16_t uniform = 0;
    if (rgba == nullptr || width <= 0 || height <= 0 || width % tiles != 0 || height % tiles != 0) {
        return uniform;
    }
    const int side = width / tiles;
    const int rows = height / tiles;
    const int firstRow = height - rows;
    const auto texel = [&](int x, int y) { return rgba + (static_cast<std::size_t>(y) * width + x) * 4; };
    for (int t = 0; t < tiles; ++t) {
        const int firstColumn = t * side;
        const unsigned char* first = texel(firstColumn, firstRow);
        const auto same = [&](int x, int y) { return std::memcmp(texel(x, y), first, 4) == 0; };
        bool rim = true;
        for (int k = 0; k < side && rim; ++k) {
            rim = same(firstColumn + k, firstRow) && same(firstColumn + k, height - 1);
        }
        for (int k = 0; k < rows && rim; ++k) {
            rim = same(firstColumn, firstRow + k) && same(firstColumn + side - 1, firstRow + k);
        }
        if (rim) {
            uniform = static_cast<std::uint16_t>(uniform | (1u << t));
        }
    }
    return uniform;
}
