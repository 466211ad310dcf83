/*
 * Draws the board in a real window and judges it by reading the colour buffer back. The fixture
 * swaps the atlas for flat, known colours, so a pixel's expected value is simply tile colour times
 * tint. Tests set options or box fields, refresh the boxes where their appearance depends on them,
 * then draw and look at single pixels, colour counts or the extent of a coloured area. The
 * projection matrix and the board's own flags are checked directly where pixels would say too
 * little.
 */
#include "resources/Texture.h"
#include "support/GameFixture.h"
#include "support/ReadBack.h"

#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

struct Rgb {
    int r;
    int g;
    int b;
};

// Compares channel by channel. The tolerance absorbs rounding when colours are multiplied and
// stored in eight bits.
bool near(Rgb a, Rgb b, int tolerance = 2) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

// The colour buffer as drawn, addressed like the window: x from the left, y from the top.
class Frame {
public:
    // The pixels are copied at construction, so this must come after rendering, and later drawing
    // doesn't change an existing Frame.
    Frame(int width, int height) : width(width), height(height), pixels(readPixels(width, height)) {}
    Rgb at(int x, int y) const {
        // GL stores the bottom row first, so y is turned over: in a 640 high frame, y = 0 is row
        // 639. Coordinates aren't checked and must lie inside the frame.
        const std::size_t i = (static_cast<std::size_t>(height - 1 - y) * width + x) * 4;
        return {pixels[i], pixels[i + 1], pixels[i + 2]};
    }
    template <typename F> int count(F&& f) const {
        int n = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                n += f(at(x, y)) ? 1 : 0;
            }
        }
        return n;
    }
    // An inclusive bounding box with the number of matching pixels. The starting values lie beyond
    // any real coordinate, so the first match sets all four edges. Without a match, width() and
    // height() are negative, so pixels should be checked first.
    struct Region {
        int minX = 1 << 30;
        int minY = 1 << 30;
        int maxX = -1;
        int maxY = -1;
        int pixels = 0;
        int width() const { return maxX - minX + 1; }
        int height() const { return maxY - minY + 1; }
    };
    // Takes in every match in the frame, so separate areas of one colour end up in a single box.
    // Use connected() to measure one of several.
    template <typename F> Region region(F&& f) const {
        Region r;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                if (f(at(x, y))) {
                    r.minX = std::min(r.minX, x);
                    r.minY = std::min(r.minY, y);
                    r.maxX = std::max(r.maxX, x);
                    r.maxY = std::max(r.maxY, y);
                    ++r.pixels;
                }
            }
        }
        return r;
    }
    // The pixels matching f connected to (x, y), four-way.
    template <typename F> Region connected(int x0, int y0, F&& f) const {
        // A flood fill with its own stack, so large areas can't exhaust the call stack. A start
        // that doesn't match f gives an empty region.
        Region r;
        std::vector<char> seen(static_cast<std::size_t>(width) * height, 0);
        std::vector<std::array<int, 2>> todo{{x0, y0}};
        while (!todo.empty()) {
            // Copied out of the vector, as pop_back destroys the element.
            const auto [x, y] = todo.back();
            todo.pop_back();
            // The order matters: the bounds must hold before seen and at() are indexed. A pixel
            // may be pushed by several neighbours, and seen makes it count once.
            if (x < 0 || y < 0 || x >= width || y >= height || seen[y * width + x] || !f(at(x, y))) {
                continue;
            }
            seen[y * width + x] = 1;
            r.minX = std::min(r.minX, x);
            r.minY = std::min(r.minY, y);
            r.maxX = std::max(r.maxX, x);
            r.maxY = std::max(r.maxY, y);
            ++r.pixels;
            todo.push_back({x + 1, y});
            todo.push_back({x - 1, y});
            todo.push_back({x, y + 1});
            todo.push_back({x, y - 1});
        }
        return r;
    }

private:
    int width;
    int height;
    std::vector<unsigned char> pixels;
};

const Rgb background{222, 191, 127};
bool isBackground(Rgb c) {
    return near(c, background, 1);
}
bool isBlack(Rgb c) {
    return near(c, {0, 0, 0});
}
bool isWhite(Rgb c) {
    return near(c, {255, 255, 255});
}

// Known tiles instead of the game's art: opaque greys and greens for the four box faces,
// opaque white numbers and bomb (tinted by the label colour), transparent elsewhere.
constexpr int atlasSize = 256;
const std::array<Rgb, 4> faceTiles{{{200, 200, 200}, {100, 200, 100}, {200, 100, 100}, {100, 100, 200}}};

// Builds the atlas image and returns a new texture name, leaving no texture bound. Areas outside
// the filled tiles stay fully transparent.
unsigned makeTestAtlas() {
    std::vector<unsigned char> rgba(atlasSize * atlasSize * 4, 0);
    const auto fillTile = [&](int column, Rgb c) {
        // The box row is the top one of the image, v from 15/16 to 1: the last 16 rows.
        for (int y = atlasSize - 16; y < atlasSize; ++y) {
            for (int x = column * 16; x < column * 16 + 16; ++x) {
                unsigned char* p = &rgba[(static_cast<std::size_t>(y) * atlasSize + x) * 4];
                p[0] = static_cast<unsigned char>(c.r);
                p[1] = static_cast<unsigned char>(c.g);
                p[2] = static_cast<unsigned char>(c.b);
                p[3] = 255;
            }
        }
    };
    // Tiles 0 to 3 get the face colours. The seven after them are white, so that a label shows
    // exactly its tint.
    for (int t = 0; t < 4; ++t) {
        fillTile(t, faceTiles[t]);
    }
    for (int t = 4; t <= 10; ++t) {
        fillTile(t, {255, 255, 255});
    }
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    // Both filters are needed. The default minifying filter expects mipmaps, and with level 0
    // alone the texture would be incomplete; nearest sampling also keeps neighbouring tiles from
    // blending at their edges.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, atlasSize, atlasSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return id;
}

class BoardRenderer : public GameFixture {
protected:
    // The base class has to run first, since it provides the atlas texture and the board. The
    // texture object is changed in place, so whatever points to it sees the test tiles.
    void SetUp() override {
        GameFixture::SetUp();
        ASSERT_NE(atlasTexture, nullptr);
        atlasTexture->textureId = makeTestAtlas();
        atlasTexture->width = atlasSize;
        atlasTexture->height = atlasSize;
        refreshBoxes();
    }

    // Needed after changing a setting or box field that updateAppearance turns into a tile or
    // colour.
    void refreshBoxes() {
        for (Box& box : board().boxes) {
            box.updateAppearance();
        }
    }

    // Key 1 is held for one frame and turns the view straight onto the layer with the highest z.
    void frontView() {
        press(GLFW_KEY_1);
        frame();
        release(GLFW_KEY_1);
    }

    // Every box revealed with nothing to show, but the one given.
    void revealAllEmpty() {
        for (Box& box : board().boxes) {
            box.revealed = true;
            box.bomb = false;
            box.bombNeighbours = 0;
            box.markedNeighbours = 0;
            // Marks the label as not yet laid out. Rendering is expected to clear this for the
            // labels it draws, which the test of a lost game relies on.
            box.labelDirty = true;
            box.updateAppearance();
        }
    }
    // Changes only the two counts, so the box must already be revealed, as it is after
    // revealAllEmpty.
    Box& showNumber(int index, int bombNeighbours, int markedNeighbours) {
        Box& box = board().boxes[index];
        box.bombNeighbours = bombNeighbours;
        box.markedNeighbours = markedNeighbours;
        box.updateAppearance();
        return box;
    }

    // Renders the board without running a game frame, then copies the buffer at the current
    // framebuffer size.
    Frame draw() {
        board().render();
        return Frame(app->framebufferWidth, app->framebufferHeight);
    }

    // Draws anew on each call, so it shows the state of that moment. The point must be visible
    // from the current camera, or the pixel belongs to something in front of it.
    Rgb pixelOver(Vec3 p) {
        const ScreenPoint at = screenOf(p);
        return draw().at(static_cast<int>(at.x), static_cast<int>(at.y));
    }
};

TEST_F(BoardRenderer, A640By640FramebufferGivesASymmetricFrustum) {
    board().render();
    std::array<float, 16> m{};
    glGetFloatv(GL_PROJECTION_MATRIX, m.data());
    // Elements 0 and 5 are near / right and near / top, equal when the view is square. Elements 8
    // and 9 are zero only if left and right, and bottom and top, mirror each other. Near is 0.1,
    // so 0.1 / m[5] gives top back.
    EXPECT_FLOAT_EQ(m[0], m[5]);
    EXPECT_FLOAT_EQ(m[8], 0.0f);
    EXPECT_FLOAT_EQ(m[9], 0.0f);
    EXPECT_NEAR(0.1f / m[5], 0.0414214f, 1e-6f); // top = tan(pi/8) x near

    Callbacks::framebufferSize(app->window, 1280, 640);
    board().render();
    glGetFloatv(GL_PROJECTION_MATRIX, m.data());
    // Twice the width at the same height doubles right and leaves top alone, so near / right is
    // half of near / top.
    EXPECT_FLOAT_EQ(m[5], 2.0f * m[0]) << "right = 2 x top";
    EXPECT_FLOAT_EQ(m[8], 0.0f);
}

struct TintCase {
    const char* name;
    ColourblindMode colourblindMode;
    Rgb plain;
    Rgb hovered;
};

// GoogleTest finds this by argument lookup and prints the name in its messages instead of the raw
// bytes of the struct.
void PrintTo(const TintCase& c, std::ostream* os) {
    *os << c.name;
}

class TileTint : public BoardRenderer, public ::testing::WithParamInterface<TintCase> {};

TEST_P(TileTint, AnUnrevealedBoxShowsItsTileTintedByItsColour) {
    const TintCase& c = GetParam();
    // Set before the refresh, because the boxes were last updated in SetUp under the earlier mode.
    app->settings->colourblindMode = c.colourblindMode;
    refreshBoxes();
    frontView();
    // Box (1, 1, 3) faces the camera; its neighbour (2, 1, 3) stays plain.
    const int index = board().indexOf(1, 1, 3);
    // Boxes have edges of length 1, so half a unit towards the camera is the middle of the front
    // face.
    const Vec3 face = board().boxes[index].center + Vec3{0.0f, 0.0f, 0.5f};
    const Vec3 otherFace = board().boxes[board().indexOf(2, 1, 3)].center + Vec3{0.0f, 0.0f, 0.5f};
    ASSERT_TRUE(hover(index));
    const Rgb hovered = pixelOver(face);
    const Rgb plain = pixelOver(otherFace);
    EXPECT_TRUE(near(hovered, c.hovered)) << hovered.r << " " << hovered.g << " " << hovered.b;
    EXPECT_TRUE(near(plain, c.plain)) << plain.r << " " << plain.g << " " << plain.b;
}

// Tile 0 (200, 200, 200) times green (0, 0.5, 0); tile 1 (100, 200, 100) times white.
INSTANTIATE_TEST_SUITE_P(
    Modes, TileTint,
    ::testing::Values(
        TintCase{"UseColours", ColourblindMode::UseColours, {200, 200, 200}, {0, 100, 0}},
        TintCase{"UseColoursAndSymbols", ColourblindMode::UseColoursAndSymbols, {200, 200, 200}, {0, 100, 0}},
        TintCase{"UseSymbols", ColourblindMode::UseSymbols, {200, 200, 200}, {100, 200, 100}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BoardRenderer, AnyBoxColourTintsTheTile) {
    frontView();
    Box& box = board().boxes[board().indexOf(2, 2, 3)];
    // Written straight to the box with no refresh after it, so rendering must use the field as it
    // stands. Tile 0 is 200 in each channel, which gives 200, 100 and 50.
    box.color = {1.0f, 0.5f, 0.25f};
    const Rgb c = pixelOver(box.center + Vec3{0.0f, 0.0f, 0.5f});
    EXPECT_TRUE(near(c, {200, 100, 50})) << c.r << " " << c.g << " " << c.b;
}

struct OutlineCase {
    const char* name;
    WireframeMode wireframeMode;
    bool outlined;
};

void PrintTo(const OutlineCase& c, std::ostream* os) {
    *os << c.name;
}

class EmptyRevealedBoxes : public BoardRenderer, public ::testing::WithParamInterface<OutlineCase> {};

TEST_P(EmptyRevealedBoxes, LetTheBackgroundThroughAndAreOutlinedOnlyInAllFields) {
    app->settings->wireframeMode = GetParam().wireframeMode;
    revealAllEmpty();
    const Frame shot = draw();
    const int black = shot.count(isBlack);
    // Any colour besides background and black would mean that a tile or label was drawn for an
    // empty box.
    const int other = shot.count([](Rgb c) { return !isBackground(c) && !isBlack(c); });
    EXPECT_EQ(other, 0);
    if (GetParam().outlined) {
        // Only a floor, to tell real outlines from a few stray pixels; the exact number depends on
        // how lines are rasterised.
        EXPECT_GT(black, 1000);
    } else {
        EXPECT_EQ(black, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(WireframingModes, EmptyRevealedBoxes,
                         ::testing::Values(OutlineCase{"None", WireframeMode::None, false},
                                           OutlineCase{"IndicatorFields", WireframeMode::IndicatorFields,
                                                       false},
                                           OutlineCase{"AllFields", WireframeMode::AllFields, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The label of a number seen from any side: a filled square with screen-aligned edges.
void expectScreenAlignedSquare(const Frame::Region& label) {
    // Guards the checks below against an empty region. A fatal failure here leaves only this
    // helper, and the calling test goes on.
    ASSERT_GT(label.pixels, 400);
    EXPECT_NEAR(label.width(), label.height(), 2);
    // Tells an upright square from a tilted one: turned by 45 degrees, a square fills just half of
    // its bounding box.
    EXPECT_GE(label.pixels, 0.95 * label.width() * label.height());
}

TEST_F(BoardRenderer, ANumberLabelFacesTheCameraAfterItTurns) {
    app->settings->wireframeMode = WireframeMode::None;
    revealAllEmpty();
    showNumber(board().indexOf(3, 0, 2), 2, 0); // off centre, so perspective would show
    // The tint of the number 2. The label tile is white, so this is also the colour on screen.
    const auto blue = [](Rgb c) { return near(c, {64, 64, 255}); };
    expectScreenAlignedSquare(draw().region(blue));

    // Both keys are held over the same four frames, so the camera turns about two axes and a label
    // fixed to its box would look skewed.
    press(GLFW_KEY_A);
    press(GLFW_KEY_W);
    frames(4, 0.05);
    release(GLFW_KEY_A);
    release(GLFW_KEY_W);
    expectScreenAlignedSquare(draw().region(blue));

    // Straight on, the label is as large as a face of the box.
    frontView();
    const Box& box = board().boxes[board().indexOf(3, 0, 2)];
    const Frame::Region label = draw().region(blue);
    // Measured through the centre of the box, at the depth of the label. The front face is nearer
    // to the camera and would look wider.
    const double faceWidth =
        screenOf(box.center + Vec3{0.5f, 0.0f, 0.0f}).x - screenOf(box.center - Vec3{0.5f, 0.0f, 0.0f}).x;
    EXPECT_NEAR(label.width(), faceWidth, 2.0);
}

struct SaturatedCase {
    const char* name;
    bool hideSaturated;
    WireframeMode wireframeMode;
    bool label;
    bool outline;
};

void PrintTo(const SaturatedCase& c, std::ostream* os) {
    *os << c.name;
}

class SaturatedNumber : public BoardRenderer, public ::testing::WithParamInterface<SaturatedCase> {};

TEST_P(SaturatedNumber, DisappearsOnlyWhileHidden) {
    const SaturatedCase& c = GetParam();
    app->settings->hideSaturatedIndicators = c.hideSaturated;
    app->settings->wireframeMode = c.wireframeMode;
    revealAllEmpty();
    // Two bombs and two marks around the box: the number is saturated.
    showNumber(board().indexOf(1, 2, 2), 2, 2);
    const Frame shot = draw();
    EXPECT_EQ(shot.count([](Rgb c) { return near(c, {64, 64, 255}); }) > 0, c.label);
    EXPECT_EQ(shot.count(isBlack) > 0, c.outline);
}

// A hidden number is treated like an empty box: IndicatorFields draws no outline for it, AllFields
// still does. When it is shown, IndicatorFields outlines it too.
INSTANTIATE_TEST_SUITE_P(
    Options, SaturatedNumber,
    ::testing::Values(
        SaturatedCase{"HiddenIndicatorFields", true, WireframeMode::IndicatorFields, false, false},
        SaturatedCase{"HiddenAllFields", true, WireframeMode::AllFields, false, true},
        SaturatedCase{"ShownIndicatorFields", false, WireframeMode::IndicatorFields, true, true},
        SaturatedCase{"ShownNoWireframe", false, WireframeMode::None, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BoardRenderer, AnUnsaturatedNumberIsDrawnWhileSaturatedOnesAreHidden) {
    app->settings->wireframeMode = WireframeMode::None;
    revealAllEmpty();
    // Three bombs but two marks, so one is still to be found and the number isn't saturated. The
    // green is the tint of the number 3.
    showNumber(board().indexOf(1, 2, 2), 3, 2);
    EXPECT_GT(draw().count([](Rgb c) { return near(c, {0, 128, 0}); }), 0);
}

TEST_F(BoardRenderer, AfterALossEveryBombShowsAHalfSizeBombLabel) {
    moveCursor(320, 320);
    // Runs a frame so that the box under the moved cursor is found before the click acts on it.
    frame();
    click(GLFW_MOUSE_BUTTON_LEFT);
    ASSERT_EQ(app->gameState, Running);
    frame();
    const int marked = hoverAnyUnrevealed();
    ASSERT_GE(marked, 0);
    click(GLFW_MOUSE_BUTTON_RIGHT);
    frame();

    int bomb = -1;
    // Looks for a bomb the cursor can reach that doesn't carry the mark just set. hover comes last
    // in the condition because it acts on the game, and only suitable boxes should be tried.
    for (int i = static_cast<int>(board().boxes.size()) - 1; i >= 0 && bomb < 0; --i) {
        if (board().boxes[i].bomb && !board().boxes[i].marked && hover(i)) {
            bomb = i;
        }
    }
    ASSERT_GE(bomb, 0);
    click(GLFW_MOUSE_BUTTON_LEFT);
    ASSERT_EQ(app->gameState, Over);

    frontView();
    board().render();
    for (const Box& box : board().boxes) {
        ASSERT_TRUE(box.revealed);
        if (box.bomb) {
            EXPECT_FALSE(box.labelDirty) << "every bomb is drawn";
            // The label is a square of side 0.5 around the centre, so each half side is 0.25 and a
            // corner lies 0.25 x sqrt(2), about 0.354, away.
            EXPECT_NEAR(length(box.labelCorners[0] - box.center), 0.25f * std::sqrt(2.0f), 1e-5f);
        } else {
            // Nothing is drawn for a box without bomb neighbours, so its flag must still be set.
            EXPECT_EQ(box.labelDirty, box.bombNeighbours == 0) << "every number is drawn";
        }
    }

    // A bomb of the front layer, straight on: a white square half as wide as a face.
    int front = -1;
    // Goes through all boxes and keeps the last match. The front layer is used because no other
    // box can cover its label in this view.
    for (int i = 0; i < static_cast<int>(board().boxes.size()); ++i) {
        int x = 0;
        int y = 0;
        int z = 0;
        board().coordinatesOf(i, x, y, z);
        if (board().boxes[i].bomb && z == board().countZ - 1) {
            front = i;
        }
    }
    ASSERT_GE(front, 0) << "no bomb in the front layer with this seed";
    const Vec3 c = board().boxes[front].center;
    const ScreenPoint middle = screenOf(c);
    // The projected width of half a unit at the depth of the centre, where the label lies.
    const double halfFace = screenOf(c + Vec3{0.25f, 0.0f, 0.0f}).x - screenOf(c - Vec3{0.25f, 0.0f, 0.0f}).x;
    const Frame shot = draw();
    // Other bombs show white labels too, so only the area joined to this one's centre is measured.
    const Frame::Region label =
        shot.connected(static_cast<int>(middle.x), static_cast<int>(middle.y), isWhite);
    EXPECT_NEAR(label.width(), halfFace, 2.0);
    EXPECT_NEAR(label.height(), halfFace, 2.0);
}

TEST_F(BoardRenderer, AnEmptyFramebufferKeepsTheRayRequestForLater) {
    // No ray can be cast through a framebuffer without pixels. The request must survive the frame
    // instead of being dropped, so that the next usable size answers it without another cursor
    // movement.
    Callbacks::framebufferSize(app->window, 0, 0);
    Callbacks::cursorPosition(nullptr, 320, 320);
    frame();
    EXPECT_TRUE(board().rayDirty);
    Callbacks::framebufferSize(app->window, 640, 640);
    frame();
    EXPECT_FALSE(board().rayDirty);
    EXPECT_GE(board().hoveredIndex, 0);
}

} // namespace
