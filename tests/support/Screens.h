#pragma once

#include "support/GameSession.h"

#include <array>
#include <cstdlib>
#include <vector>

// Colour checks on screenshots of the game at 640 x 640 shared by the end-to-end tests.
namespace Screens {

// The clear colour, and the same under the half-black dim of a menu or overlay.
inline const std::array<int, 3> background{222, 191, 127};
inline const std::array<int, 3> dimmedBackground{111, 96, 64};
// A pixel away from the cube and every text.
constexpr int emptyX = 630;
constexpr int emptyY = 300;

inline bool near(const std::array<int, 3>& rgb, const std::array<int, 3>& expected, int tolerance = 6) {
    for (int i = 0; i < 3; ++i) {
        if (std::abs(rgb[i] - expected[i]) > tolerance) {
            return false;
        }
    }
    return true;
}

inline bool dimmed(const Image& image) {
    return near(image.at(emptyX, emptyY), dimmedBackground);
}
inline bool clear(const Image& image) {
    return near(image.at(emptyX, emptyY), background);
}

// Pixels of unrevealed box faces: the light grey face tile, shown plain or under the dim.
inline int boxFacePixels(const Image& image, bool underDim) {
    const int low = underDim ? 85 : 175;
    const int high = underDim ? 125 : 250;
    int count = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const std::array<int, 3> p = image.at(x, y);
            if (std::abs(p[0] - p[1]) <= 6 && std::abs(p[1] - p[2]) <= 6 && p[0] >= low && p[0] <= high) {
                ++count;
            }
        }
    }
    return count;
}

} // namespace Screens
