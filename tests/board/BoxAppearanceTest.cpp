/*
 * Calls updateAppearance on single boxes without a board and checks the colour, texture
 * coordinates and cube corners it derives from the box's state and the settings. Each test changes
 * box fields or settings first and then calls updateAppearance, since the results are not
 * refreshed by the assignments themselves. The atlas is reached through the global atlasTexture,
 * which the fixture redirects for the length of each test.
 */
#include "board/Box.h"

#include "app/Settings.h"
#include "resources/Texture.h"

#include <gtest/gtest.h>

namespace {

// Boxes with their own Settings and an atlas of the chosen width in place of the shared one.
class BoxAppearanceTest : public ::testing::Test {
protected:
    // A width of 256 gives 16 columns of 16 texels, and half a texel is 0.5 / 256 = 0.001953125 in
    // texture coordinates.
    void SetUp() override {
        saved = atlasTexture;
        atlas.width = 256;
        atlasTexture = &atlas;
    }
    // The atlas is a member of the fixture and dies with it, so the global has to be put back
    // before that.
    void TearDown() override { atlasTexture = saved; }

    // The centre differs on each axis, and its values plus or minus a half are exact in float,
    // which lets the corner tests compare with EXPECT_EQ.
    Box makeBox() {
        Box box;
        box.settings = &settings;
        box.center = {1.0f, -2.0f, 3.0f};
        box.size = 1.0f;
        return box;
    }

    // Column of the tile the box's texture coordinates show, assuming the inset.
    static int tileOf(const Box& box) { return static_cast<int>(box.texCoords[0].u * 16.0f); }

    Settings settings;
    Texture atlas;
    Texture* saved = nullptr;
};

constexpr Vec3 white{1.0f, 1.0f, 1.0f};
constexpr Vec3 green{0.0f, 0.5f, 0.0f};
constexpr Vec3 red{0.75f, 0.0f, 0.0f};
constexpr Vec3 orange{1.0f, 0.5f, 0.0f};

} // namespace

// With symbols on, the tile is 1 for hovered plus 2 for marked, so both together give 3. With
// colours on, a box that is both gets orange, a colour of its own and not a mix. A mode without
// symbols stays on tile 0, and one without colours stays white.
TEST_F(BoxAppearanceTest, UnrevealedColoursAndTilesFollowTheColourblindMode) {
    using enum ColourblindMode;
    struct Case {
        ColourblindMode mode;
        bool marked;
        bool hovered;
        Vec3 colour;
        int tile;
    };
    const Case cases[] = {
        {UseColours, false, false, white, 0},
        {UseColours, false, true, green, 0},
        {UseColours, true, false, red, 0},
        {UseColours, true, true, orange, 0},
        {UseColoursAndSymbols, false, false, white, 0},
        {UseColoursAndSymbols, false, true, green, 1},
        {UseColoursAndSymbols, true, false, red, 2},
        {UseColoursAndSymbols, true, true, orange, 3},
        {UseSymbols, false, false, white, 0},
        {UseSymbols, false, true, white, 1},
        {UseSymbols, true, false, white, 2},
        {UseSymbols, true, true, white, 3},
        // Values outside the three modes turn colours and symbols off.
        {static_cast<ColourblindMode>(3), true, true, white, 0},
        {static_cast<ColourblindMode>(-1), false, true, white, 0},
    };
    for (const auto& c : cases) {
        settings.colourblindMode = c.mode;
        Box box = makeBox();
        box.marked = c.marked;
        box.hovered = c.hovered;
        box.updateAppearance();
        const int mode = static_cast<int>(c.mode);
        EXPECT_EQ(box.color, c.colour)
            << "mode " << mode << " marked " << c.marked << " hovered " << c.hovered;
        EXPECT_EQ(tileOf(box), c.tile)
            << "mode " << mode << " marked " << c.marked << " hovered " << c.hovered;
    }
}

// The same box is updated twice, so the colour must be worked out afresh and not kept from the
// hovered state.
TEST_F(BoxAppearanceTest, HoverTintComesAndGoes) {
    Box box = makeBox();
    box.hovered = true;
    box.updateAppearance();
    EXPECT_EQ(box.color, green);
    box.hovered = false;
    box.updateAppearance();
    EXPECT_EQ(box.color, white);
}

// A count n shows tile n + 3, so 1 to 6 take tiles 4 to 9. Unlike on unrevealed boxes, the colour
// stays the same in all three modes. Six is the highest count because a box has at most six face
// neighbours.
TEST_F(BoxAppearanceTest, RevealedNumbersUseTheirTileAndColour) {
    const Vec3 colours[] = {{0.5f, 0.0f, 1.0f}, {0.25f, 0.25f, 1.0f}, green, {1.0f, 1.0f, 0.0f}, orange, red};
    for (int n = 1; n <= 6; ++n) {
        for (const ColourblindMode mode : {ColourblindMode::UseColours, ColourblindMode::UseColoursAndSymbols,
                                           ColourblindMode::UseSymbols}) {
            settings.colourblindMode = mode;
            Box box = makeBox();
            box.revealed = true;
            box.bombNeighbours = n;
            box.updateAppearance();
            EXPECT_EQ(tileOf(box), n + 3);
            EXPECT_EQ(box.color, colours[n - 1]);
        }
    }
}

// With no bomb and a count of zero, updateAppearance picks tile 3 but does not write the colour,
// so a caller sees whatever was there before.
TEST_F(BoxAppearanceTest, RevealedEmptyBoxKeepsItsColour) {
    Box box = makeBox();
    box.color = {0.1f, 0.2f, 0.3f};
    box.revealed = true;
    box.updateAppearance();
    EXPECT_EQ(box.color, (Vec3{0.1f, 0.2f, 0.3f}));
    EXPECT_EQ(tileOf(box), 3);
}

TEST_F(BoxAppearanceTest, TilesAreInsetByHalfATexel) {
    Box box = makeBox();
    box.updateAppearance();
    // The corners run left-low, right-low, right-high, left-high in u and v. The tiles fill the
    // top sixteenth of v, so v goes from 15 / 16 = 0.9375 to 1, each end moved inwards by
    // 0.001953125.
    const Box::TexCoord expected[4] = {
        {0.001953125f, 0.939453125f},
        {0.060546875f, 0.939453125f},
        {0.060546875f, 0.998046875f},
        {0.001953125f, 0.998046875f},
    };
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(box.texCoords[i].u, expected[i].u) << i;
        EXPECT_FLOAT_EQ(box.texCoords[i].v, expected[i].v) << i;
    }

    box.revealed = true;
    box.bombNeighbours = 6;
    box.updateAppearance();
    EXPECT_FLOAT_EQ(box.texCoords[0].u, 9.0f / 16.0f + 0.001953125f);
    EXPECT_FLOAT_EQ(box.texCoords[1].u, 10.0f / 16.0f - 0.001953125f);
}

// At a width of 16 texels a tile is one texel wide, and half a texel is 1 / 32. Insetting both
// sides by that much makes all four corners meet in the middle of the tile.
TEST_F(BoxAppearanceTest, WithoutAnAtlasTheInsetAssumesSixteenTexels) {
    atlasTexture = nullptr;
    Box box = makeBox();
    box.updateAppearance();
    EXPECT_FLOAT_EQ(box.texCoords[0].u, 1.0f / 32.0f);
    EXPECT_FLOAT_EQ(box.texCoords[2].v, 1.0f - 1.0f / 32.0f);
}

// The bomb takes priority over the count of 2, which alone would show tile 5. It uses tile 10,
// from 10 / 16 = 0.625 to 11 / 16 = 0.6875, and these values are exact in float. Starting from red
// proves that white is written and not merely left over.
TEST_F(BoxAppearanceTest, BombTileHasNoInsetAndIsWhite) {
    Box box = makeBox();
    box.color = red;
    box.revealed = true;
    box.bomb = true;
    box.bombNeighbours = 2;
    box.updateAppearance();
    EXPECT_EQ(box.color, white);
    const Box::TexCoord expected[4] = {
        {0.625f, 0.9375f}, {0.6875f, 0.9375f}, {0.6875f, 1.0f}, {0.625f, 1.0f}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(box.texCoords[i].u, expected[i].u) << i;
        EXPECT_EQ(box.texCoords[i].v, expected[i].v) << i;
    }
}

TEST_F(BoxAppearanceTest, CubeCornersAreNumberedAroundTheCentre) {
    Box box = makeBox();
    box.updateAppearance();
    // Corners 0 to 3 go around the -z face and 4 to 7 repeat the same round at +z, so corner i + 4
    // lies straight across from corner i. Corner 0 is the lowest on all axes and corner 6 the
    // highest.
    const float signs[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                               {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(box.cubeCorners[i], (box.center + Vec3{signs[i][0], signs[i][1], signs[i][2]} * 0.5f)) << i;
    }
}

TEST_F(BoxAppearanceTest, MarkedBoxesShrinkOnlyWhileUnrevealedAndWithTheOptionOn) {
    // half is the share of the size between the centre and a face: 0.5 for a full cube, 0.25 for a
    // shrunken one.
    struct Case {
        bool option;
        bool marked;
        bool revealed;
        float half;
    };
    const Case cases[] = {
        {true, true, false, 0.25f}, {true, false, false, 0.5f}, {false, true, false, 0.5f},
        {true, true, true, 0.5f},   {false, false, true, 0.5f},
    };
    for (const auto& c : cases) {
        settings.shrinkMarkedBoxes = c.option;
        Box box = makeBox();
        // A size other than 1 shows that the shrinking scales with the box: a marked one reaches 2
        // * 0.25 = 0.5 from its centre, a full one 1.0. The size field itself is left alone.
        box.size = 2.0f;
        box.marked = c.marked;
        box.revealed = c.revealed;
        box.updateAppearance();
        const float h = box.size * c.half;
        EXPECT_EQ(box.cubeCorners[0], (box.center - Vec3{h, h, h}));
        EXPECT_EQ(box.cubeCorners[6], (box.center + Vec3{h, h, h}));
    }
}

// Relies on shrinkMarkedBoxes being on in default Settings. The corners are derived from the
// unchanged size on each update, so repeated marking does not make the box ever smaller.
TEST_F(BoxAppearanceTest, UnmarkingRestoresTheFullSize) {
    Box box = makeBox();
    box.marked = true;
    box.updateAppearance();
    EXPECT_EQ(box.cubeCorners[6], (box.center + Vec3{0.25f, 0.25f, 0.25f}));
    box.marked = false;
    box.updateAppearance();
    EXPECT_EQ(box.cubeCorners[6], (box.center + Vec3{0.5f, 0.5f, 0.5f}));
}
