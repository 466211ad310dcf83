#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Builds small TGA files for the reader's tests.
struct TgaFile {
    int idLength = 0;
    int colourMapType = 0;
    int imageType = 2;
    int width = 0;
    int height = 0;
    int bitsPerPixel = 32;
    std::vector<unsigned char> pixels; // as stored in the file (blue, green, red, alpha)

    std::vector<unsigned char> bytes() const {
        std::vector<unsigned char> out(18, 0);
        out[0] = static_cast<unsigned char>(idLength);
        out[1] = static_cast<unsigned char>(colourMapType);
        out[2] = static_cast<unsigned char>(imageType);
        out[12] = static_cast<unsigned char>(width & 0xff);
        out[13] = static_cast<unsigned char>((width >> 8) & 0xff);
        out[14] = static_cast<unsigned char>(height & 0xff);
        out[15] = static_cast<unsigned char>((height >> 8) & 0xff);
        out[16] = static_cast<unsigned char>(bitsPerPixel);
        out[17] = 8;
        for (int i = 0; i < idLength; ++i) {
            out.push_back(static_cast<unsigned char>(0xA0 + i));
        }
        out.insert(out.end(), pixels.begin(), pixels.end());
        return out;
    }

    std::string text() const {
        const auto b = bytes();
        return {b.begin(), b.end()};
    }
};

// A 32-bit image whose every pixel tells its own position: blue = x, green = y, red = x ^ y,
// alpha = 255 - y, in file order (row 0 first).
inline TgaFile positionImage(int width, int height) {
    TgaFile file;
    file.width = width;
    file.height = height;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            file.pixels.push_back(static_cast<unsigned char>(x));
            file.pixels.push_back(static_cast<unsigned char>(y));
            file.pixels.push_back(static_cast<unsigned char>(x ^ y));
            file.pixels.push_back(static_cast<unsigned char>(255 - y));
        }
    }
    return file;
}

// The RGBA bytes the game should get for positionImage.
inline std::vector<unsigned char> expectedRgba(int width, int height) {
    std::vector<unsigned char> rgba;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            rgba.push_back(static_cast<unsigned char>(x ^ y));
            rgba.push_back(static_cast<unsigned char>(y));
            rgba.push_back(static_cast<unsigned char>(x));
            rgba.push_back(static_cast<unsigned char>(255 - y));
        }
    }
    return rgba;
}
