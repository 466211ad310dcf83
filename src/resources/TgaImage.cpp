#include "resources/TgaImage.h"

#include <algorithm>
#include <array>
#include <cstddef>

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

// Reads count bytes; whatever the file lacks stays zero.
std::vector<unsigned char> readPixels(std::istream& in, std::size_t count) {
    std::vector<unsigned char> bytes(count, 0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(count));
    return bytes;
}

// The file stores blue, green, red (and alpha); GL wants red, green, blue, alpha.
std::vector<unsigned char> toRgba(const std::vector<unsigned char>& pixels, std::size_t pixelCount,
                                  int bytesPerPixel) {
    std::vector<unsigned char> rgba(pixelCount * 4);
    for (std::size_t i = 0; i < pixelCount; ++i) {
        const unsigned char* in = &pixels[i * bytesPerPixel];
        unsigned char* out = &rgba[i * 4];
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
        out[3] = bytesPerPixel == 4 ? in[3] : 255;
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
    image.rgba = toRgba(readPixels(in, pixelCount * bytesPerPixel), pixelCount, bytesPerPixel);
    return image;
}
