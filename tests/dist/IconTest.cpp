#include "support/Process.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// The icons the media generator paints: one per size the hicolor theme and the web app use,
// and the web app's maskable icons, whose launcher cuts its own circle or squircle out of them.

namespace {

struct Rgba {
    int width = 0;
    std::vector<unsigned char> pixels; // 4 bytes a pixel, rows from the top
    const unsigned char* at(int x, int y) const {
        return &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
    }
};

std::string iconPath(const std::string& name) {
    return std::string(QUORVEL_BUILD_DIR) + "/icons/" + name + ".png";
}

// The icon's pixels through ImageMagick.
Rgba readIcon(const std::string& name, int size) {
    TempFolder folder;
    const std::string raw = (folder.path() / "icon.rgba").string();
    std::string log;
    EXPECT_EQ(Process::run({"convert", iconPath(name), "-depth", "8", "rgba:" + raw}, &log), 0) << log;
    std::ifstream in(raw, std::ios::binary);
    Rgba image{size, {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}};
    EXPECT_EQ(image.pixels.size(), static_cast<std::size_t>(size) * size * 4) << name;
    return image;
}

TEST(Icons, EachSizeIsPaintedAtItsSize) {
    for (int size : {32, 48, 64, 128, 192, 256, 512}) {
        std::string format;
        Process::run({"identify", "-format", "%m %wx%h", iconPath(std::to_string(size))}, &format);
        EXPECT_EQ(format, "PNG " + std::to_string(size) + "x" + std::to_string(size));
        // The rounded square leaves the corners clear.
        const Rgba icon = readIcon(std::to_string(size), size);
        if (icon.pixels.size() == static_cast<std::size_t>(size) * size * 4) {
            EXPECT_EQ(icon.at(0, 0)[3], 0) << size;
        }
    }
}

// Full bleed (every corner opaque) and everything but the sand ground inside the safe zone,
// the centred circle of 40 % of the size.
TEST(Icons, MaskableIconsKeepTheBlockInsideTheSafeZone) {
    for (int size : {192, 512}) {
        const std::string name = "maskable-" + std::to_string(size);
        const Rgba icon = readIcon(name, size);
        ASSERT_EQ(icon.pixels.size(), static_cast<std::size_t>(size) * size * 4) << name;
        for (auto [x, y] : {std::pair{0, 0}, {size - 1, 0}, {0, size - 1}, {size - 1, size - 1}}) {
            EXPECT_EQ(icon.at(x, y)[3], 255) << name << " at " << x << ", " << y;
        }
        double farthest = 0.0;
        for (int y = 0; y < size; ++y) {
            const unsigned char* ground = icon.at(0, y);
            for (int x = 0; x < size; ++x) {
                const unsigned char* pixel = icon.at(x, y);
                bool differs = false;
                for (int c = 0; c < 3; ++c) {
                    differs = differs || std::abs(pixel[c] - ground[c]) > 3;
                }
                if (differs) {
                    farthest = std::max(farthest, std::hypot(x + 0.5 - size / 2.0, y + 0.5 - size / 2.0));
                }
            }
        }
        EXPECT_GT(farthest, 0.25 * size) << name << ": the block is there";
        EXPECT_LE(farthest, 0.4 * size) << name;
    }
}

} // namespace
