/*
 * Checks the TGA decoder and the scan for uniform tile rims, with no GL context. A decoding test
 * changes a TgaFile, turns it into bytes and hands decodeTga an open stream, the input's size and
 * the largest side allowed. An accepted image holds RGBA texels in file row order. A rejected one
 * holds none, and sizeRead tells whether its width and height may still be used. The rim tests
 * skip the decoder: they build texels directly and compare a 16-bit mask with one bit for each
 * tile of the top row.
 */
#include "resources/TgaImage.h"
#include "platform/Files.h"
#include "resources/TgaTestFiles.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// Equal to the sides of the huge image tested below, so that image passes the size limit and has
// to be rejected for its missing bytes.
constexpr int maxSize = 16384;

// The bytes as a file of their own, decoded the way the game reads its files.
TgaImage decodeBytes(const std::vector<unsigned char>& bytes, int limit = maxSize) {
    std::FILE* file = std::tmpfile();
    if (file == nullptr) {
        // A fatal assertion cannot be used in a function that returns a value, so the failure is
        // recorded and an empty image returned.
        ADD_FAILURE() << "no temporary file";
        return {};
    }
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    // Writing left the position at the end. A stream open for both also needs a repositioning
    // between a write and a read.
    std::rewind(file);
    TgaImage image = decodeTga(file, bytes.size(), limit);
    std::fclose(file);
    return image;
}

// The header fields go out as set, whether or not they match the pixels, which lets a test make
// the two disagree.
TgaImage decode(const TgaFile& file, int limit = maxSize) {
    return decodeBytes(file.bytes(), limit);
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
    // The pixels are still 32 bits each, so this type must decode by its pixel depth and not be
    // taken as one grey byte per pixel.
    file.imageType = 3;
    EXPECT_EQ(decode(file).rgba, expectedRgba(8, 4));
}

TEST(TgaImage, IdFieldIsSkipped) {
    TgaFile file = positionImage(16, 8);
    // The pixels now start at byte 18 + 7 = 25. A decoder reading from byte 18 would shift all of
    // them.
    file.idLength = 7;
    const TgaImage image = decode(file);
    EXPECT_EQ(image.rgba, expectedRgba(16, 8));
}

TEST(TgaImage, TwentyFourBitPixelsGetOpaqueAlpha) {
    TgaFile file;
    file.width = 2;
    file.height = 1;
    file.bitsPerPixel = 24;
    // Two pixels in blue, green, red order: 10, 20, 30 becomes 30, 20, 10, 255.
    file.pixels = {10, 20, 30, 40, 50, 60};
    const TgaImage image = decode(file);
    EXPECT_EQ(image.rgba, (std::vector<unsigned char>{30, 20, 10, 255, 60, 50, 40, 255}));
}

// A file with fewer pixel bytes than its header claims is damaged: rejected, with the
// header's size kept, whether one byte or every pixel is missing.
TEST(TgaImage, AFileShorterThanItsPixelsIsRejectedWithTheHeadersSize) {
    // The full image has 64 bytes. Without 22 of them 42 remain, which ends inside the eleventh
    // pixel, and without 64 only the header is left.
    for (const std::size_t missing : {std::size_t{1}, std::size_t{22}, std::size_t{4 * 4 * 4}}) {
        TgaFile file = positionImage(4, 4);
        file.pixels.resize(file.pixels.size() - missing);
        const TgaImage image = decode(file);
        EXPECT_FALSE(image.ok()) << missing;
        EXPECT_TRUE(image.sizeRead) << missing;
        EXPECT_EQ(image.width, 4);
        EXPECT_EQ(image.height, 4);
    }
    TgaFile withId = positionImage(4, 4);
    withId.idLength = 5;
    // 5 ID bytes and 59 pixel bytes make 64, the size of a full image. A check that left out the
    // ID would accept the file.
    withId.pixels.resize(withId.pixels.size() - 5); // as many bytes as the pixels, but the ID takes some
    EXPECT_FALSE(decode(withId).ok());
}

// 18 bytes claiming 16384 x 16384 x 32 bits: rejected from the input's size alone, before a
// gigabyte is set aside for pixels that are not there.
TEST(TgaImage, AHeaderClaimingAHugeImageOnATinyFileAllocatesNothing) {
    TgaFile file;
    file.width = 16384;
    file.height = 16384;
    const std::vector<unsigned char> bytes = file.bytes();
    ASSERT_EQ(bytes.size(), 18u);
    const TgaImage image = decodeBytes(bytes);
    EXPECT_FALSE(image.ok());
    // Capacity is checked because a vector that was filled and then cleared has size 0 but keeps
    // its memory.
    EXPECT_EQ(image.rgba.capacity(), 0u);
    EXPECT_EQ(image.width, 16384);
    EXPECT_EQ(image.height, 16384);
}

// The same file decodes to the same pixels from a temporary file and from a file in a folder
// opened as the game opens its media, each pixel its file's blue, green and red, reversed.
TEST(TgaImage, EveryReadOfTheSameFileAgrees) {
    TgaFile file = positionImage(5, 3);
    file.bitsPerPixel = 24;
    file.pixels.clear();
    // 45 bytes, all different even where i * 7 wraps past 255, so a swapped or shifted byte shows.
    // A row is 15 bytes, so a decoder expecting rows padded to four would fail too.
    for (int i = 0; i < 5 * 3 * 3; ++i) {
        file.pixels.push_back(static_cast<unsigned char>(i * 7));
    }
    const std::vector<unsigned char> bytes = file.bytes();
    const TgaImage fromBytes = decodeBytes(bytes);
    ASSERT_TRUE(fromBytes.ok());
    EXPECT_EQ(decode(file).rgba, fromBytes.rgba);
    TempFolder folder;
    const std::string path = folder.withSlash() + "image.tga";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is opened for reading.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    const Files::InputFile stream = Files::openRegularFile(path);
    ASSERT_TRUE(stream);
    EXPECT_EQ(decodeTga(stream.get(), Files::sizeOf(stream.get()), maxSize).rgba, fromBytes.rgba);
    // The file moves on by 3 bytes a pixel and the result by 4. Pixel 1 is 21, 28, 35 in the file
    // and must be 35, 28, 21, 255.
    for (int i = 0; i < 15; ++i) {
        const unsigned char* pixel = &file.pixels[static_cast<std::size_t>(i) * 3];
        const std::vector<unsigned char> rgba(fromBytes.rgba.begin() + i * 4,
                                              fromBytes.rgba.begin() + i * 4 + 4);
        EXPECT_EQ(rgba, (std::vector<unsigned char>{pixel[2], pixel[1], pixel[0], 255})) << i;
    }
}

struct Rejection {
    const char* name;
    int colourMapType;
    int imageType;
    int width;
    int height;
    int bitsPerPixel;
    // False when the header is refused before its size counts, true when only the pixel depth is
    // refused.
    bool sizeRead; // whether the header's size is still taken
};

class TgaImageRejects : public testing::TestWithParam<Rejection> {};

TEST_P(TgaImageRejects, Image) {
    const Rejection& c = GetParam();
    // The 64 pixel bytes stay whatever the header says. The cases with 8 and 16 bits need only 16
    // and 32, so they are not rejected for being short.
    TgaFile file = positionImage(4, 4);
    file.colourMapType = c.colourMapType;
    file.imageType = c.imageType;
    file.width = c.width;
    file.height = c.height;
    file.bitsPerPixel = c.bitsPerPixel;
    // A limit below the default lets 1025 be the first width that is too large.
    const TgaImage image = decode(file, 1024);
    EXPECT_FALSE(image.ok());
    EXPECT_TRUE(image.rgba.empty());
    EXPECT_EQ(image.sizeRead, c.sizeRead);
    // Without sizeRead the width and height carry no promise, so they are not compared.
    if (c.sizeRead) {
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, c.height);
    }
}

// Each case spoils one thing about a valid 4 x 4 header where it can. A width of 1025 is one past
// the limit, and 65535 is the largest height the header's 16 bits can hold.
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
    // Exactly the limit, the partner of the rejected 1025. The pixels grow to 4096 bytes to match,
    // so the file is not short.
    file.width = 1024;
    file.pixels.resize(1024 * 4);
    const TgaImage image = decode(file, 1024);
    EXPECT_TRUE(image.ok());
    EXPECT_EQ(image.rgba.size(), 1024u * 4u);
}

TEST(TgaImage, FileShorterThanTheHeaderIsRejected) {
    std::vector<unsigned char> header = positionImage(4, 4).bytes();
    // One byte less than the header. The size fields lie within these 17 bytes, yet they must not
    // be taken from an incomplete header.
    header.resize(17);
    const TgaImage image = decodeBytes(header);
    EXPECT_FALSE(image.ok());
    EXPECT_FALSE(image.sizeRead);
}

// An image of 16 x 16 tiles of `side` texels, one grey all over, with the texels given
// changed to red.
std::vector<unsigned char> tiledImage(int side, const std::vector<std::pair<int, int>>& changed) {
    const int width = side * 16;
    std::vector<unsigned char> rgba(static_cast<std::size_t>(width) * width * 4, 107);
    // Starts at the first alpha byte and steps a texel at a time, so the grey is opaque.
    for (std::size_t i = 3; i < rgba.size(); i += 4) {
        rgba[i] = 255;
    }
    for (const auto& [x, y] : changed) {
        // Rows are counted from the start of the memory, so y = 63 in a 64 texel image is the last
        // row stored.
        unsigned char* texel = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
        // Blue and alpha are left as they were, giving 255, 0, 107, 255, which is enough to differ
        // from the grey.
        texel[0] = 255;
        texel[1] = 0;
    }
    return rgba;
}

struct RimCase {
    const char* name;
    std::vector<std::pair<int, int>> changed; // texels of an image of 4 x 4 texel tiles
    // Bit n stands for tile n of the top row, counted from the left, and is set when its rim is
    // one value.
    std::uint16_t uniform;
};

class UniformRims : public testing::TestWithParam<RimCase> {};

// The top tile row is the last four texel rows (60 to 63) of a 64 x 64 image.
TEST_P(UniformRims, AreTheTilesWhoseOutermostTexelsAreOneValue) {
    const std::vector<unsigned char> rgba = tiledImage(4, GetParam().changed);
    EXPECT_EQ(uniformRimTopRowTiles(rgba.data(), 64, 64), GetParam().uniform);
}

// Texel (12, 60) is in tile 12 / 4 = 3, on its corner, so bit 3 is cleared and 0xFFF7 remains.
// Tile 5 spans columns 20 to 23, so (21, 61) and (22, 62) lie inside its rim and change nothing.
// Row 59 is just outside the top tile row.
INSTANTIATE_TEST_SUITE_P(TgaImage, UniformRims,
                         testing::Values(RimCase{"OneGreyAllOver", {}, 0xFFFF},
                                         RimCase{"ACornerOfTileThree",
                                                 {{12, 60}},
                                                 static_cast<std::uint16_t>(0xFFFF & ~(1u << 3))},
                                         RimCase{"TheTopEdgeOfTileZero", {{1, 63}}, 0xFFFE},
                                         RimCase{"TheRightEdgeOfTheLastTile", {{63, 62}}, 0x7FFF},
                                         RimCase{"InsideTileFiveOnly", {{21, 61}, {22, 62}}, 0xFFFF},
                                         RimCase{"AnotherTileRowOnly", {{0, 59}, {12, 0}}, 0xFFFF}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TgaImage, OnlyTilesOfWholeTexelsHaveUniformRims) {
    const std::vector<unsigned char> rgba(40 * 40 * 4, 255);
    // 40 / 16 is 2.5 texels a tile, so no tile is reported although the image is one colour all
    // over.
    EXPECT_EQ(uniformRimTopRowTiles(rgba.data(), 40, 40), 0);
    // Without texels the answer is no tiles, and the pointer must not be read.
    EXPECT_EQ(uniformRimTopRowTiles(nullptr, 64, 64), 0);
}

} // namespace
