/*
 * Checks the built atlas, font widths and sound clips by reading and decoding the files and
 * measuring the result. MediaAtlas decodes textures.tga once for its whole suite, and its helpers
 * address pixels by tile, counted from the top as drawn. The font tests lay out text with the
 * advances in font.bin, and the clip tests measure length, loudness and spectrum of the decoded
 * samples. The atlas helpers index the decoded pixels directly, so they need an image of atlasSize
 * by atlasSize.
 */
#include "platform/Files.h"
#include "resources/AudioClip.h"
#include "resources/TgaImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

// The media the build generates into the Resources folder, checked the way the game uses them.

namespace {

const std::string resources = QUORVEL_RESOURCES_DIR;
constexpr int atlasSize = 1024;
// 1024 / 64 makes 16 tiles a side, the 16 used in the glyph arithmetic and the column and row
// loops below.
constexpr int tile = 64;

// A file that cannot be opened gives an empty vector, so callers check the size before they index.
std::vector<unsigned char> readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The atlas as the game holds it: texture row 0 is the first row of the file, and tile rows
// are counted from v = 1, the last texture row, downward.
class MediaAtlas : public testing::Test {
protected:
    static void SetUpTestSuite() {
        const Files::InputFile file = Files::openRegularFile(resources + "textures.tga");
        // If the file does not open, a default TgaImage stands in, so the pointer is valid for the
        // whole suite and ok() reports the failure.
        image = new TgaImage(file ? decodeTga(file.get(), Files::sizeOf(file.get()), 16384) : TgaImage{});
    }
    static void TearDownTestSuite() {
        delete image;
        image = nullptr;
    }

    // Alpha of pixel (x, y) of tile (column, row), y counted from the tile's top as drawn.
    static int alpha(int column, int row, int x, int y) { return pixel(column, row, x, y)[3]; }
    static const unsigned char* pixel(int column, int row, int x, int y) {
        // Turns the drawn row into a texture row, which runs the other way. Tile row 0 with y = 0
        // is texture row 1023, the last one; tile row 1 with y = 0 is 1023 - 64 = 959.
        const int textureRow = atlasSize - 1 - (row * tile + y);
        return &image->rgba[(static_cast<std::size_t>(textureRow) * atlasSize + column * tile + x) * 4];
    }
    // Rows of the tile (from its top) that hold any pixel with alpha.
    static std::pair<int, int> inkRows(int column, int row) {
        // Starting values for a tile without ink: it returns {64, -1}, and a bottom of -1 is how
        // the tests recognise an empty tile.
        int top = tile;
        int bottom = -1;
        for (int y = 0; y < tile; ++y) {
            for (int x = 0; x < tile; ++x) {
                if (alpha(column, row, x, y) > 0) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        }
        return {top, bottom};
    }
    // Glyphs start at character 33 in tile row 1, below the faces and numbers of row 0. 'A' is 65,
    // so 65 - 33 = 32 gives column 0, row 3.
    static std::pair<int, int> glyphInkRows(char ch) { return inkRows((ch - 33) % 16, (ch - 33) / 16 + 1); }

    static TgaImage* image;
};

TgaImage* MediaAtlas::image = nullptr;

TEST_F(MediaAtlas, IsAnUncompressed32BitImageWithBottomLeftOrigin) {
    const std::vector<unsigned char> bytes = readAll(resources + "textures.tga");
    // An 18-byte header and 4194304 bytes of pixels, with nothing after them. It also has to hold
    // before the header bytes are indexed.
    ASSERT_EQ(bytes.size(), 18u + atlasSize * atlasSize * 4u);
    EXPECT_EQ(bytes[0], 0); // no image ID
    EXPECT_EQ(bytes[1], 0); // no colour map
    EXPECT_EQ(bytes[2], 2); // uncompressed true colour
    // The size fields are 16 bits with the low byte first, so 1024 is stored as 0, 4.
    EXPECT_EQ(bytes[12] | (bytes[13] << 8), atlasSize);
    EXPECT_EQ(bytes[14] | (bytes[15] << 8), atlasSize);
    EXPECT_EQ(bytes[16], 32);
    EXPECT_EQ(bytes[17] & 0x30, 0); // origin bottom left
    EXPECT_EQ(bytes[17] & 0x0f, 8); // alpha bits
    ASSERT_TRUE(image->ok());
}

TEST_F(MediaAtlas, CubeFacesAreFullyOpaque) {
    for (int column = 0; column < 4; ++column) {
        for (int y = 0; y < tile; ++y) {
            for (int x = 0; x < tile; ++x) {
                ASSERT_EQ(alpha(column, 0, x, y), 255) << "column " << column << " at " << x << "," << y;
            }
        }
    }
}

TEST_F(MediaAtlas, PlainFaceIsLightSoTheBoxColourShows) {
    long sum = 0;
    for (int y = 0; y < tile; ++y) {
        for (int x = 0; x < tile; ++x) {
            const unsigned char* p = pixel(0, 0, x, y);
            sum += (p[0] + p[1] + p[2]) / 3;
            // A spread of at most 8 between the strongest and weakest channel counts as grey.
            EXPECT_LE(std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}), 8); // grey
        }
    }
    // Integer division drops the remainder, so the pixel means must add up to at least 201 * 4096
    // = 823296.
    EXPECT_GT(sum / (tile * tile), 200);
}

TEST_F(MediaAtlas, HoveredAndMarkedFacesDifferFromThePlainOne) {
    const auto differing = [](int column) {
        int count = 0;
        for (int y = 0; y < tile; ++y) {
            for (int x = 0; x < tile; ++x) {
                // Compares three bytes, so only colour counts and alpha is ignored. A face passes
                // below with more than 409 of its 4096 pixels changed.
                count += std::memcmp(pixel(column, 0, x, y), pixel(0, 0, x, y), 3) != 0 ? 1 : 0;
            }
        }
        return count;
    };
    for (int column = 1; column < 4; ++column) {
        EXPECT_GT(differing(column), tile * tile / 10) << "column " << column;
    }
}

TEST_F(MediaAtlas, NumbersAndBombStandOnAClearGround) {
    for (int column = 4; column <= 10; ++column) {
        // The four corner pixels stand for the clear ground around the symbol.
        for (const auto& [x, y] : {std::pair{0, 0}, {tile - 1, 0}, {0, tile - 1}, {tile - 1, tile - 1}}) {
            EXPECT_EQ(alpha(column, 0, x, y), 0) << "column " << column;
        }
        const auto [top, bottom] = inkRows(column, 0);
        // A difference above 32 means the ink spans at least 34 of the 64 rows, both ends counted.
        EXPECT_GT(bottom - top, tile / 2) << "column " << column << " is too small to read";
    }
}

TEST_F(MediaAtlas, NumbersAreWhiteWithADarkRim) {
    // Stops at column 9, because column 10 holds the bomb, which need not be white.
    for (int column = 4; column <= 9; ++column) {
        int white = 0;
        int dark = 0;
        for (int y = 0; y < tile; ++y) {
            for (int x = 0; x < tile; ++x) {
                const unsigned char* p = pixel(column, 0, x, y);
                // Only fully opaque pixels count as white or dark, so blended edge pixels fall in
                // neither group.
                white += p[3] == 255 && p[0] > 240 && p[1] > 240 && p[2] > 240 ? 1 : 0;
                dark += p[3] == 255 && p[0] < 40 && p[1] < 40 && p[2] < 40 ? 1 : 0;
            }
        }
        EXPECT_GT(white, 200) << "column " << column;
        EXPECT_GT(dark, 200) << "column " << column;
    }
}

TEST_F(MediaAtlas, EveryGlyphIsWhiteInItsCell) {
    for (int ch = 33; ch <= 126; ++ch) {
        // The same cell arithmetic as glyphInkRows(). The last character, 126, gives 93, which is
        // column 13 of row 6.
        const int column = (ch - 33) % 16;
        const int row = (ch - 33) / 16 + 1;
        int covered = 0;
        for (int y = 0; y < tile; ++y) {
            for (int x = 0; x < tile; ++x) {
                const unsigned char* p = pixel(column, row, x, y);
                // Colour matters only where there is ink; fully clear pixels may hold any colour.
                if (p[3] > 0) {
                    ++covered;
                    ASSERT_TRUE(p[0] == 255 && p[1] == 255 && p[2] == 255) << "character " << ch;
                }
            }
        }
        EXPECT_GT(covered, 20) << "character " << ch;
    }
}

TEST_F(MediaAtlas, GlyphsSitOnTheBaselineAtThirteenSixteenths) {
    // 64 * 13 / 16 = 52, the first row below the line. Letters standing on it end at row 51, give
    // or take one, and descenders must reach row 56 or lower.
    constexpr int baseline = tile * 13 / 16;
    for (const char ch : std::string("HEIMZxz0")) {
        const auto [top, bottom] = glyphInkRows(ch);
        EXPECT_NEAR(bottom, baseline - 1, 1) << ch;
        EXPECT_GE(top, 2) << ch;
    }
    for (const char ch : std::string("gjpqy")) {
        const auto [top, bottom] = glyphInkRows(ch);
        EXPECT_GT(bottom, baseline + 3) << ch;
        EXPECT_LT(bottom, tile) << ch;
    }
}

TEST_F(MediaAtlas, RestOfTheAtlasIsEmpty) {
    // Row 6 holds only the last 14 glyphs; rows 7 to 15 hold nothing.
    for (int column = 14; column < 16; ++column) {
        EXPECT_EQ(inkRows(column, 6).second, -1);
    }
    // Row 0 uses columns 0 to 10 for the faces, numbers and bomb.
    for (int column = 11; column < 16; ++column) {
        EXPECT_EQ(inkRows(column, 0).second, -1);
    }
    for (int row = 7; row < 16; ++row) {
        for (int column = 0; column < 16; ++column) {
            ASSERT_EQ(inkRows(column, row).second, -1) << column << "," << row;
        }
    }
}

std::vector<signed char> fontAdvances() {
    const std::vector<unsigned char> bytes = readAll(resources + "font.bin");
    // Each byte becomes a signed advance, so a byte of 255 would read as -1.
    return {bytes.begin(), bytes.end()};
}

// The game's text width for one line (space 2/16 of the cell, 2.5/16 pulled back before every
// glyph after the first).
float textWidth(const std::string& text, const std::vector<signed char>& advances, float size) {
    // Advances are in sixteenths of the cell, so this is the size of one unit at the given text
    // size.
    const float a = size / 16.0f;
    float x = 0.0f;
    float width = 0.0f;
    for (const char c : text) {
        if (c == ' ') {
            x += 2.0f * a;
        } else {
            // The test is on the pen, not on the count of glyphs, so a glyph after a leading space
            // is pulled back too. Two glyphs of advance 5 at size 16 move the pen to 5, back to
            // 2.5 and on to 7.5.
            if (x > 0.0f) {
                x -= 2.5f * a;
            }
            // The text may hold only spaces and characters from 33 up, since the difference is
            // used as an index unchecked.
            x += advances[c - 33] * a;
            // Width is taken only after a glyph, so trailing spaces add nothing.
            width = std::max(width, x);
        }
    }
    return width;
}

TEST(MediaFont, Holds103AdvancesThatMoveThePenForward) {
    const std::vector<signed char> advances = fontAdvances();
    ASSERT_EQ(advances.size(), 103u);
    // The first 94 entries belong to characters 33 to 126. The other nine are only counted.
    for (int i = 0; i < 94; ++i) {
        // Each glyph must move the pen past the pull-back of the next one.
        EXPECT_GT(advances[i], 3) << "character " << i + 33;
        EXPECT_LT(advances[i], 16) << "character " << i + 33;
    }
    EXPECT_LT(advances['i' - 33], advances['m' - 33]);
    EXPECT_LT(advances['l' - 33], advances['W' - 33]);
    EXPECT_EQ(advances['0' - 33], advances['8' - 33]); // figures share one width
}

TEST(MediaFont, WidestOptionsRowFitsTheWindowWithAGap) {
    const std::vector<signed char> advances = fontAdvances();
    ASSERT_EQ(advances.size(), 103u);
    const float caption = textWidth("Colourblind Mode", advances, 48.0f);
    const float value = textWidth("Use Colours & Symbols", advances, 48.0f);
    // Caption and value together may take 582 units, which leaves a gap of one text size, 48,
    // within 630.
    EXPECT_LE(caption + value, 630.0f - 48.0f) << caption << " + " << value;
}

struct ClipLength {
    const char* name;
    double shortest; // seconds
    double longest;
};

class MediaClip : public testing::TestWithParam<ClipLength> {};

TEST_P(MediaClip, DecodesToASoftClipOfItsLength) {
    const ClipLength& c = GetParam();
    AudioClip clip;
    ASSERT_TRUE(clip.load(resources + c.name + ".ogg"));
    EXPECT_EQ(clip.channels(), 1);
    EXPECT_EQ(clip.sampleRate(), 44100);
    // Samples divided by rate is a time only for a single channel, which is checked above.
    const double seconds = static_cast<double>(clip.pcm().size()) / clip.sampleRate();
    EXPECT_GE(seconds, c.shortest);
    EXPECT_LT(seconds, c.longest);
    int peak = 0;
    for (const short s : clip.pcm()) {
        peak = std::max(peak, std::abs(static_cast<int>(s)));
    }
    // The limits are 24575 and 1638 out of 32767, and 655 for the first and last sample.
    EXPECT_LT(peak, 32767 * 3 / 4) << "too loud or clipping";
    EXPECT_GT(peak, 32767 / 20) << "too quiet";
    // Starting and ending near silence: no click at either end.
    EXPECT_LT(std::abs(clip.pcm().front()), 32767 / 50);
    EXPECT_LT(std::abs(clip.pcm().back()), 32767 / 50);
}

INSTANTIATE_TEST_SUITE_P(Media, MediaClip,
                         testing::Values(ClipLength{"click", 0.02, 0.15}, ClipLength{"hover", 0.01, 0.15},
                                         ClipLength{"mark", 0.02, 0.15}, ClipLength{"reveal", 0.02, 0.15},
                                         ClipLength{"unmark", 0.02, 0.15}, ClipLength{"defeat", 0.5, 2.0},
                                         ClipLength{"victory", 0.5, 2.0}),
                         [](const testing::TestParamInfo<ClipLength>& info) { return info.param.name; });

// Share of a window's energy above 8 kHz, in decibels, from a 256-sample Hann-windowed DFT.
// The whole window's energy comes from Parseval's theorem: N times the sum of squares.
double highBandShare(const std::vector<short>& pcm, std::size_t start, int rate) {
    constexpr int size = 256;
    constexpr double pi = 3.14159265358979323846;
    // Built once, on the first call. One turn of 256 steps is enough, because the angle for k * n
    // repeats every 256: k = 100 and n = 3 give 300, the same as entry 44.
    static const auto [cosines, sines] = [] {
        std::array<double, size> c{};
        std::array<double, size> s{};
        for (int n = 0; n < size; ++n) {
            c[n] = std::cos(2.0 * pi * n / size);
            s[n] = std::sin(2.0 * pi * n / size);
        }
        return std::pair{c, s};
    }();
    std::array<double, size> windowed{};
    double total = 0.0;
    for (int n = 0; n < size; ++n) {
        // The caller must leave 256 samples from start on. The Hann weight fades the window's ends
        // towards zero, so cutting it out of the clip does not itself show up as energy in the
        // high bins.
        windowed[n] = pcm[start + n] * (0.5 - 0.5 * cosines[n]);
        total += size * windowed[n] * windowed[n];
    }
    double high = 0.0;
    for (int k = 0; k <= size / 2; ++k) {
        // Bin k lies at k * rate / 256. At 44100 Hz bin 46 is at about 7924 Hz and is skipped, and
        // bin 47 at about 8096 Hz is the first one counted.
        if (static_cast<double>(k) * rate / size <= 8000.0) {
            continue;
        }
        double re = 0.0;
        double im = 0.0;
        for (int n = 0; n < size; ++n) {
            re += windowed[n] * cosines[(k * n) % size];
            im -= windowed[n] * sines[(k * n) % size];
        }
        // For real samples each bin below the middle has a mirror image of equal energy above it,
        // so it counts twice. Bin 128 is its own mirror and counts once.
        high += (re * re + im * im) * (k == size / 2 ? 1.0 : 2.0);
    }
    // The floor of 1e-300 keeps the logarithm away from zero, and a silent window gives -300
    // instead of dividing by zero. A share of 0.0001 comes out as -40 dB.
    return total > 0.0 ? 10.0 * std::log10(std::max(high, 1e-300) / total) : -300.0;
}

class MediaTone : public testing::TestWithParam<const char*> {};

// The tonal clips have no click: once the first 10 ms after the onset are over, no window
// has more than -40 dB of its energy above 8 kHz. (A note cut off between two notes measured
// -33 dB here, so -30 dB would let it pass; the clean clips stay below -46 dB.) Windows more
// than 60 dB below the loudest one are the codec's noise floor in the fading tail and are
// left out.
TEST_P(MediaTone, HasNoBroadbandStepAfterItsOnset) {
    AudioClip clip;
    ASSERT_TRUE(clip.load(resources + GetParam() + ".ogg"));
    const std::vector<short>& pcm = clip.pcm();
    constexpr std::size_t size = 256;
    ASSERT_GT(pcm.size(), size);
    int peak = 0;
    for (const short s : pcm) {
        peak = std::max(peak, std::abs(static_cast<int>(s)));
    }
    std::size_t onset = 0;
    // The onset is the first sample that reaches a hundredth of the peak: with a peak of 10000,
    // the first of at least 100 in size.
    while (onset < pcm.size() && std::abs(static_cast<int>(pcm[onset])) * 100 < peak) {
        ++onset;
    }
    const auto energy = [&](std::size_t start) {
        double sum = 0.0;
        for (std::size_t n = start; n < start + size; ++n) {
            sum += static_cast<double>(pcm[n]) * pcm[n];
        }
        return sum;
    };
    // A hundredth of the rate is 10 ms of samples, 441 at 44100 Hz.
    const std::size_t first = onset + static_cast<std::size_t>(clip.sampleRate() / 100);
    double loudest = 0.0;
    for (std::size_t start = 0; start + size <= pcm.size(); start += 32) {
        loudest = std::max(loudest, energy(start));
    }
    int checked = 0;
    // Steps of 32 make neighbouring windows share 224 samples, so a sudden step also falls near
    // the middle of some window, where the Hann weight does not hide it.
    for (std::size_t start = first; start + size <= pcm.size(); start += 32) {
        // A millionth of the energy is 60 dB down. The loudest window was sought over the whole
        // clip, onset included.
        if (energy(start) < loudest * 1e-6) {
            continue;
        }
        ++checked;
        const double share = highBandShare(pcm, start, clip.sampleRate());
        EXPECT_LE(share, -40.0) << GetParam() << " at " << 1000.0 * start / clip.sampleRate() << " ms";
    }
    // Fails if every window was skipped, when the loop would have proved nothing.
    EXPECT_GT(checked, 0);
}

INSTANTIATE_TEST_SUITE_P(Media, MediaTone, testing::Values("hover", "mark", "unmark", "victory"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

TEST(MediaClips, AreAllDifferent) {
    const char* names[] = {"click", "hover", "mark", "reveal", "unmark", "defeat", "victory"};
    std::vector<std::vector<short>> clips;
    for (const char* name : names) {
        AudioClip clip;
        ASSERT_TRUE(clip.load(resources + name + ".ogg"));
        // Each clip is compared with those before it, so every pair is checked once, 21 for the
        // seven names.
        for (const auto& other : clips) {
            EXPECT_NE(clip.pcm(), other) << name;
        }
        clips.push_back(clip.pcm());
    }
}

} // namespace
