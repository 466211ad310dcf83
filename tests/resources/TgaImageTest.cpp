#include "resources/TgaImage.h"
#include "resources/TgaTestFiles.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

constexpr int maxSize = 16384;

TgaImage decode(const TgaFile& file, int limit = maxSize) {
    std::istringstream in(file.text());
    return decodeTga(in, limit);
}

TEST(TgaImage, FirstFileRowIsRowZeroWithRedAndBlueSwapped) {
    const TgaImage image = decode(positionImage(256, 256));
    ASSERT_TRUE(image.ok());
    EXPECT_EQ(image.width, 256);
    EXPECT_EQ(image.height, 256);
    EXPECT_EQ(image.rgba, expectedRgba(256, 256));
}

TEST(TgaImage, BlackAndWhiteTypeIsReadLikeTrueColour) {
    TgaFile file = positionImage(8, 4);
    file.imageType = 3;
    EXPECT_EQ(decode(file).rgba, expectedRgba(8, 4));
}

TEST(TgaImage, IdFieldIsSkipped) {
    TgaFile file = positionImage(16, 8);
    file.idLength = 7;
    const TgaImage image = decode(file);
    EXPECT_EQ(image.rgba, expectedRgba(16, 8));
}

TEST(TgaImage, TwentyFourBitPixelsGetOpaqueAlpha) {
    TgaFile file;
    file.width = 2;
    file.height = 1;
    file.bitsPerPixel = 24;
    file.pixels = {10, 20, 30, 40, 50, 60};
    const TgaImage image = decode(file);
    EXPECT_EQ(image.rgba, (std::vector<unsigned char>{30, 20, 10, 255, 60, 50, 40, 255}));
}

TEST(TgaImage, MissingPixelsOfAShortFileAreZero) {
    TgaFile file = positionImage(4, 4);
    file.pixels.resize(4 * 4 * 4 - 22); // the last five and a half pixels are gone
    const TgaImage image = decode(file);
    ASSERT_TRUE(image.ok());
    std::vector<unsigned char> expected = expectedRgba(4, 4);
    for (int i = 10 * 4; i < 16 * 4; ++i) {
        expected[i] = 0;
    }
    // Pixel 10 keeps the two bytes that did arrive: blue and green, so green and blue in RGBA.
    expected[10 * 4 + 1] = 2;
    expected[10 * 4 + 2] = 2;
    EXPECT_EQ(image.rgba, expected);
}

TEST(TgaImage, HeaderWithoutPixelsGivesAZeroImage) {
    TgaFile file = positionImage(3, 2);
    file.pixels.clear();
    const TgaImage image = decode(file);
    EXPECT_EQ(image.rgba, std::vector<unsigned char>(3 * 2 * 4, 0));
}

struct Rejection {
    const char* name;
    int colourMapType;
    int imageType;
    int width;
    int height;
    int bitsPerPixel;
    bool sizeRead; // whether the header's size is still taken
};

class TgaImageRejects : public testing::TestWithParam<Rejection> {};

TEST_P(TgaImageRejects, Image) {
    const Rejection& c = GetParam();
    TgaFile file = positionImage(4, 4);
    file.colourMapType = c.colourMapType;
    file.imageType = c.imageType;
    file.width = c.width;
    file.height = c.height;
    file.bitsPerPixel = c.bitsPerPixel;
    const TgaImage image = decode(file, 1024);
    EXPECT_FALSE(image.ok());
    EXPECT_TRUE(image.rgba.empty());
    EXPECT_EQ(image.sizeRead, c.sizeRead);
    if (c.sizeRead) {
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, c.height);
    }
}

INSTANTIATE_TEST_SUITE_P(TgaImage, TgaImageRejects,
                         testing::Values(Rejection{"RunLengthEncoded", 0, 10, 4, 4, 32, false},
                                         Rejection{"ColourMapped", 1, 1, 4, 4, 32, false},
                                         Rejection{"ColourMapOnTrueColour", 1, 2, 4, 4, 32, false},
                                         Rejection{"NoImageData", 0, 0, 4, 4, 32, false},
                                         Rejection{"ZeroWidth", 0, 2, 0, 4, 32, false},
                                         Rejection{"ZeroHeight", 0, 2, 4, 0, 32, false},
                                         Rejection{"WiderThanTheLimit", 0, 2, 1025, 4, 32, false},
                                         Rejection{"TallerThanTheLimit", 0, 2, 4, 65535, 32, false},
                                         Rejection{"SixteenBitPixels", 0, 2, 4, 4, 16, true},
                                         Rejection{"EightBitPixels", 0, 3, 4, 4, 8, true}),
                         [](const testing::TestParamInfo<Rejection>& info) { return info.param.name; });

TEST(TgaImage, ImageAtTheLimitIsAccepted) {
    TgaFile file = positionImage(1, 1);
    file.width = 1024;
    const TgaImage image = decode(file, 1024);
    EXPECT_TRUE(image.ok());
    EXPECT_EQ(image.rgba.size(), 1024u * 4u);
}

TEST(TgaImage, FileShorterThanTheHeaderIsRejected) {
    const std::string header = positionImage(4, 4).text().substr(0, 17);
    std::istringstream in(header);
    const TgaImage image = decodeTga(in, maxSize);
    EXPECT_FALSE(image.ok());
    EXPECT_FALSE(image.sizeRead);
}

} // namespace
