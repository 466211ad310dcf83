/*
 * Checks how a label turns text into glyph quads and how the first label loads the shared font. A
 * pen moves along the line in sixteenths of the label's size, and before a glyph it is pulled back
 * by 2.5 sixteenths if it stands beyond 0. The tests choose the advances, call layoutText and
 * compare vertices, texCoords, width, height and rect with values worked out by hand. The font's
 * texture and advances are static, so both fixtures clear them after each test; otherwise the next
 * one would start with a loaded font.
 */
#include "app/Settings.h"
#include "gui/Font.h"
#include "gui/Label.h"
#include "resources/Resources.h"
#include "resources/Texture.h"
#include "support/NamedPipe.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// A font whose advances the test chooses; the resources folder holds no font.bin.
class TextLayoutTest : public ::testing::Test {
protected:
    // The body runs after resources is built but before any label is, and it is the first label
    // that reads the font.
    TextLayoutTest() { settings.resourcesFolder = folder.withSlash(); }
    ~TextLayoutTest() override {
        Font::fontTexture = nullptr;
        Font::glyphAdvances = {};
    }

    static void setAdvance(char ch, int advance) {
        // The table starts at '!', code 33, so ch must not come before it. Advances are signed
        // sixteenths of the label's size. Values set before the first label is made survive its
        // attempt to read the absent font.bin.
        Font::glyphAdvances[static_cast<unsigned char>(ch) - 33] = static_cast<std::int8_t>(advance);
    }

    const Gui::Label& laidOut(const std::string& text, float size = 16.0f,
                              Gui::Alignment alignment = Gui::TopLeft) {
        // Each label has its own allocation, so a returned reference stays valid when the vector
        // grows and a test can compare several labels.
        Gui::Label& label = *made.emplace_back(std::make_unique<Gui::Label>(resources));
        label.text = text;
        label.size = size;
        label.alignment = alignment;
        label.layoutText();
        return label;
    }

    // The order of these members matters: resources takes the address of settings, and the labels
    // in made must be destroyed before the resources they were made with.
    TempFolder folder;
    Settings settings;
    Resources resources{&settings};
    std::vector<std::unique_ptr<Gui::Label>> made;
};

// x of the top-left corner of glyph k (its fourth vertex).
float glyphLeft(const Gui::Label& label, int k) {
    // A glyph takes eight floats, an x and a y for each of four corners, so the left edge of glyph
    // 1 is at index 8 + 6 = 14.
    return label.vertices[8 * k + 6];
}
float glyphTop(const Gui::Label& label, int k) {
    return label.vertices[8 * k + 7];
}

} // namespace

TEST_F(TextLayoutTest, EmptyTextHasNoGlyphsAndOneLineOfHeight) {
    const Gui::Label& label = laidOut("", 32.0f);
    EXPECT_EQ(label.glyphCount, 0);
    EXPECT_EQ(label.width, 0.0f);
    // One line is 13 sixteenths of the size high, and 13 * 32 / 16 = 26.
    EXPECT_EQ(label.height, 26.0f);
    EXPECT_EQ(label.rect.right - label.rect.left, 0.0f);
    EXPECT_EQ(label.rect.bottom - label.rect.top, 26.0f);
    EXPECT_TRUE(label.laidOut);
}

TEST_F(TextLayoutTest, FollowingGlyphsArePulledBackByTwoAndAHalfSixteenths) {
    setAdvance('A', 10);
    setAdvance('B', 12);
    const Gui::Label& label = laidOut("AB");
    ASSERT_EQ(label.glyphCount, 2);
    EXPECT_EQ(glyphLeft(label, 0), 0.0f);
    // The pen is at 10 after A, and 10 - 2.5 = 7.5. The width ends where the pen stands after B,
    // at 7.5 + 12 = 19.5.
    EXPECT_EQ(glyphLeft(label, 1), 7.5f);
    EXPECT_EQ(label.width, 19.5f);
    EXPECT_EQ(label.height, 13.0f);
}

TEST_F(TextLayoutTest, SpaceAdvancesTwoSixteenthsWithoutAGlyph) {
    setAdvance('A', 10);
    setAdvance('B', 12);
    const Gui::Label& label = laidOut("A B");
    ASSERT_EQ(label.glyphCount, 2);
    // The space moves the pen to 12 and B is pulled back once, to 9.5.
    EXPECT_EQ(glyphLeft(label, 1), 9.5f);
    EXPECT_EQ(label.width, 21.5f);
}

TEST_F(TextLayoutTest, LeadingSpaceShiftsTheFirstGlyphHalfASixteenthLeft) {
    setAdvance('A', 10);
    // The space leaves the pen at 2, which is beyond 0, so even the first glyph of the text is
    // pulled back.
    const Gui::Label& label = laidOut(" A", 32.0f);
    ASSERT_EQ(label.glyphCount, 1);
    EXPECT_EQ(glyphLeft(label, 0), -1.0f); // -0.5 * 32/16
}

TEST_F(TextLayoutTest, LineFeedStartsANewLineFourteenSixteenthsLower) {
    setAdvance('A', 10);
    setAdvance('B', 12);
    const Gui::Label& label = laidOut("A\nB", 32.0f);
    ASSERT_EQ(label.glyphCount, 2);
    EXPECT_EQ(glyphLeft(label, 0), 0.0f);
    // The line feed returns the pen to 0, so B is not pulled back.
    EXPECT_EQ(glyphLeft(label, 1), 0.0f);
    EXPECT_EQ(glyphTop(label, 1) - glyphTop(label, 0), 28.0f);
    EXPECT_EQ(label.height, 54.0f); // 27 * a
    EXPECT_EQ(label.width, 24.0f);  // the wider line, B
}

TEST_F(TextLayoutTest, TrailingSpaceKeepsTheWidthAndTrailingLineFeedAddsALine) {
    setAdvance('A', 10);
    const Gui::Label& plain = laidOut("A");
    const Gui::Label& spaced = laidOut("A ");
    const Gui::Label& fed = laidOut("A\n");
    // The width is taken at the last glyph, so a space after it moves the pen without widening the
    // box.
    EXPECT_EQ(spaced.width, plain.width);
    EXPECT_EQ(spaced.height, plain.height);
    EXPECT_EQ(fed.width, plain.width);
    EXPECT_EQ(fed.height, plain.height + 14.0f);
}

TEST_F(TextLayoutTest, NegativeAdvanceMovesThePenLeft) {
    setAdvance('A', -4);
    setAdvance('B', 12);
    const Gui::Label& label = laidOut("AB");
    ASSERT_EQ(label.glyphCount, 2);
    // After A the pen is at -4: not beyond 0, so B is not pulled back.
    EXPECT_EQ(glyphLeft(label, 1), -4.0f);
    // The pen ends at -4 + 12 = 8, and the width is measured from 0, not from the leftmost glyph.
    EXPECT_EQ(label.width, 8.0f);
}

TEST_F(TextLayoutTest, BytesOutsideThePrintableRangeLeaveNoTrace) {
    setAdvance('A', 10);
    setAdvance('B', 12);
    std::string text = "A";
    text += '\t';
    text += '\r';
    for (int byte = 127; byte <= 255; ++byte) {
        // Where char is signed, the bytes from 128 up turn negative here, so the loop also covers
        // values below the printable range.
        text += static_cast<char>(byte);
    }
    text += "B";
    const Gui::Label& dirty = laidOut(text);
    const Gui::Label& clean = laidOut("AB");
    EXPECT_EQ(dirty.glyphCount, 2);
    EXPECT_EQ(dirty.vertices, clean.vertices);
    EXPECT_EQ(dirty.texCoords, clean.texCoords);
    EXPECT_EQ(dirty.width, clean.width);
}

TEST_F(TextLayoutTest, ExclamationMarkAndTildeAreTheFirstAndLastGlyphs) {
    EXPECT_EQ(laidOut("!").glyphCount, 1);
    EXPECT_EQ(laidOut("~").glyphCount, 1);
    EXPECT_EQ(laidOut(" ").glyphCount, 0);
}

TEST_F(TextLayoutTest, GlyphQuadCornersAndTexCoordsFollowTheAtlasGrid) {
    laidOut(""); // loads the font
    // The folder holds no atlas file, so the width is set by hand. This must happen before the
    // next layout, because the inset d is half a texel of that width.
    Font::fontTexture->width = 256;
    const Gui::Label& label = laidOut("~", 16.0f); // 126: column 13, glyph row 5
    const float d = 0.5f / 256.0f;
    // The corners run bottom left, bottom right, top right, top left, with y growing downwards.
    // The quad is a full 16 x 16 cell although the line is 13 high, so it hangs 3 pixels below the
    // text box.
    const std::vector<float> vertices = {0, 16, 16, 16, 16, 0, 0, 0};
    EXPECT_EQ(label.vertices, vertices);
    const float u0 = 13.0f / 16.0f + d;
    const float u1 = 14.0f / 16.0f - d;
    // 126 - 33 = 93 = 5 * 16 + 13 gives the row and column. v falls from 1 at the top, and glyph
    // row 0 starts one cell below it, so row 5 spans 6/16 to 7/16 from the top. Moving each edge
    // inwards by d keeps filtering from picking up neighbouring cells.
    const float vB = 1.0f - 7.0f / 16.0f + d;
    const float vT = 1.0f - 6.0f / 16.0f - d;
    const std::vector<float> texCoords = {u0, vB, u1, vB, u1, vT, u0, vT};
    ASSERT_EQ(label.texCoords.size(), 8u);
    for (int i = 0; i < 8; ++i) {
        EXPECT_FLOAT_EQ(label.texCoords[i], texCoords[i]) << i;
    }
}

struct AlignmentCase {
    Gui::Alignment alignment;
    float left; // for a 40 x 26 box anchored at (320, 320)
    float top;
};

// TextLayoutTest already derives from testing::Test, so the parameter comes from
// WithParamInterface; TestWithParam would add a second Test base.
class TextAlignmentTest : public TextLayoutTest, public ::testing::WithParamInterface<AlignmentCase> {};

TEST_P(TextAlignmentTest, AnchorsTheChosenPointOfTheTextBox) {
    setAdvance('A', 20);
    // "A" at size 32: width 40, height 26.
    Gui::Label label(resources);
    label.text = "A";
    label.size = 32.0f;
    label.alignment = GetParam().alignment;
    label.position = {320.0f, 320.0f};
    label.layoutText();
    EXPECT_EQ(label.rect.left, GetParam().left);
    EXPECT_EQ(label.rect.top, GetParam().top);
    EXPECT_EQ(label.rect.right, GetParam().left + 40.0f);
    EXPECT_EQ(label.rect.bottom, GetParam().top + 26.0f);
    EXPECT_EQ(glyphLeft(label, 0), GetParam().left);
    EXPECT_EQ(glyphTop(label, 0), GetParam().top);
}

// For the 40 x 26 box, Center gives 320 - 20 = 300 and 320 - 13 = 307. The last two cases cast 9
// and -1 to the enum, and such values must act like TopLeft.
INSTANTIATE_TEST_SUITE_P(
    AllCodes, TextAlignmentTest,
    ::testing::Values(AlignmentCase{Gui::BottomCenter, 300, 294}, AlignmentCase{Gui::BottomLeft, 320, 294},
                      AlignmentCase{Gui::BottomRight, 280, 294}, AlignmentCase{Gui::Center, 300, 307},
                      AlignmentCase{Gui::CenterLeft, 320, 307}, AlignmentCase{Gui::CenterRight, 280, 307},
                      AlignmentCase{Gui::TopCenter, 300, 320}, AlignmentCase{Gui::TopLeft, 320, 320},
                      AlignmentCase{Gui::TopRight, 280, 320},
                      AlignmentCase{static_cast<Gui::Alignment>(9), 320, 320},
                      AlignmentCase{static_cast<Gui::Alignment>(-1), 320, 320}));

TEST_F(TextLayoutTest, SetTextSkipsAnUnchangedString) {
    setAdvance('A', 10);
    Gui::Label label(resources);
    label.size = 16.0f;
    label.setText("A");
    const float width = label.width;
    label.size = 32.0f;
    // The string is the same, so the new size has no effect yet. Code that changes only the size
    // has to call layoutText itself.
    label.setText("A");
    EXPECT_EQ(label.width, width); // not laid out again
    label.setText("AA");
    // At size 32 each A advances 20 and the second is pulled back by 2.5 * 2 = 5, which gives 35.
    EXPECT_EQ(label.width, 20.0f + 20.0f - 5.0f);
}

TEST_F(TextLayoutTest, ButtonsStartOrangeWithAYellowHighlight) {
    const Gui::Label label(resources);
    const Gui::Button button(resources);
    EXPECT_EQ(label.color, (Vec3{1.0f, 0.0f, 0.0f}));
    EXPECT_EQ(button.color, (Vec3{1.0f, 0.5f, 0.0f}));
    EXPECT_EQ(button.highlightColor, (Vec3{1.0f, 1.0f, 0.0f}));
    EXPECT_FALSE(button.selected);
    EXPECT_FALSE(button.onActivate);
    EXPECT_FALSE(button.onSecondaryActivate);
    EXPECT_FALSE(label.laidOut);
    EXPECT_EQ(label.size, 128.0f);
    EXPECT_EQ(label.alignment, Gui::BottomCenter);
}

// The font file, read by the first label.
class FontLoadTest : public ::testing::Test {
protected:
    ~FontLoadTest() override {
        Font::fontTexture = nullptr;
        Font::glyphAdvances = {};
    }
    void writeFont(const std::vector<signed char>& bytes) {
        std::ofstream out(folder.path() / "font.bin", std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // There is no Resources member here, so that each test can set the folder before it builds
    // one.
    TempFolder folder;
    Settings settings;
};

TEST_F(FontLoadTest, FirstLabelReadsTheAdvancesAndTheAtlas) {
    // Seven bytes more than the 103 compared below, so a longer file must load as well.
    std::vector<signed char> bytes(110);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Gives 0, -1, 2, -3 and so on; the negative entries show that the bytes are read as
        // signed.
        bytes[i] = static_cast<signed char>(i % 2 == 0 ? i : -static_cast<int>(i));
    }
    writeFont(bytes);
    settings.resourcesFolder = folder.withSlash();
    Resources resources(&settings);
    const Gui::Label first(resources);
    ASSERT_NE(Font::fontTexture, nullptr);
    EXPECT_EQ(Font::fontTexture->path, folder.withSlash() + "textures.tga");
    for (std::size_t i = 0; i < 103; ++i) {
        EXPECT_EQ(Font::glyphAdvances[i], bytes[i]) << i;
    }
    // Only the first label loads: a changed file is not read again.
    writeFont(std::vector<signed char>(103, 7));
    const Gui::Label second(resources);
    EXPECT_EQ(Font::glyphAdvances[0], 0);
    EXPECT_EQ(Font::glyphAdvances[1], -1);
}

TEST_F(FontLoadTest, ShortFileLeavesTheMissingEntriesAtZero) {
    writeFont(std::vector<signed char>(40, 9));
    settings.resourcesFolder = folder.withSlash();
    Resources resources(&settings);
    const Gui::Label label(resources);
    EXPECT_EQ(Font::glyphAdvances[39], 9);
    for (std::size_t i = 40; i < 103; ++i) {
        EXPECT_EQ(Font::glyphAdvances[i], 0) << i;
    }
}

TEST_F(FontLoadTest, MissingFileLeavesAllAdvancesZeroAndSpacesStillAdvance) {
    settings.resourcesFolder = folder.withSlash();
    Resources resources(&settings);
    Gui::Label label(resources);
    for (const std::int8_t advance : Font::glyphAdvances) {
        EXPECT_EQ(advance, 0);
    }
    label.size = 16.0f;
    label.alignment = Gui::TopLeft;
    label.text = "AB C";
    label.layoutText();
    ASSERT_EQ(label.glyphCount, 3);
    EXPECT_EQ(glyphLeft(label, 0), 0.0f);
    EXPECT_EQ(glyphLeft(label, 1), 0.0f);
    // The pen is still at 0 after A and B, the space moves it to 2, and 2 - 2.5 = -0.5.
    EXPECT_EQ(glyphLeft(label, 2), -0.5f);
}

namespace {

// Windows has no named pipes of this kind; its file code checks the handle's type instead.
#ifndef _WIN32
// A named pipe as font.bin would hang the start; it is unreadable, like a missing file.
TEST_F(FontLoadTest, APipeAsTheFontFileIsNotRead) {
    // If the pipe were read, its 9s would show up in the advances checked below.
    const NamedPipe pipe(folder.withSlash() + "font.bin", std::vector<unsigned char>(103, 9));
    ASSERT_TRUE(pipe.ok());
    settings.resourcesFolder = folder.withSlash();
    Resources resources(&settings);
    const Gui::Label label(resources);
    for (const std::int8_t advance : Font::glyphAdvances) {
        EXPECT_EQ(advance, 0);
    }
}
#endif

} // namespace
