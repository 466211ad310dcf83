// The board as the game draws it, against the same board drawn the plain way: every face of
// every box, one batch and one texture bind per box, in index order, with the render state
// the main loop fixes. The game leaves out what cannot be seen and merges batches; the image
// must stay the same: over named scenes, and over a seeded random table of played ones.
#include "platform/Files.h"
#include "resources/Resources.h"
#include "resources/Texture.h"
#include "resources/TgaImage.h"
#include "support/GameFixture.h"
#include "support/ReadBack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

constexpr int faceCorners[6][4] = {{4, 5, 6, 7}, {5, 1, 2, 6}, {1, 0, 3, 2},
                                   {0, 4, 7, 3}, {7, 6, 2, 3}, {0, 1, 5, 4}};

void plainCube(const Box& box, float r, float g, float b) {
    glBegin(GL_QUADS);
    glColor3f(r, g, b);
    for (const auto& face : faceCorners) {
        for (int k = 0; k < 4; ++k) {
            glTexCoord2f(box.texCoords[k].u, box.texCoords[k].v);
            glVertex3fv(box.cubeCorners[face[k]].data());
        }
    }
    glEnd();
}

void plainLabel(const Box& box, const Camera& camera, unsigned atlas) {
    const float h = box.bomb ? box.size * 0.25f : box.size * 0.5f;
    const Vec3 u = normalized(camera.up);
    const Vec3 l = normalized(cross(camera.eye, camera.up));
    const Vec3 m = box.center;
    const Vec3 corners[4] = {m + h * l - h * u, m - h * l - h * u, m - h * l + h * u, m + h * l + h * u};
    glPolygonMode(GL_FRONT, GL_FILL);
    glBindTexture(GL_TEXTURE_2D, atlas);
    glBegin(GL_QUADS);
    glColor3f(box.color.x, box.color.y, box.color.z);
    for (int k = 0; k < 4; ++k) {
        glTexCoord2f(box.texCoords[k].u, box.texCoords[k].v);
        glVertex3fv(corners[k].data());
    }
    glEnd();
    glBindTexture(GL_TEXTURE_2D, 0);
}

// The board drawn the plain way, step by step: every face of every box, in index order, one
// batch per box.
void plainRender(const Board& board, const Camera& camera, const Settings& settings, int width, int height,
                 unsigned atlas) {
    const float top = static_cast<float>(std::tan(M_PI / 8.0)) * 0.1f;
    const float right = static_cast<float>(width) / static_cast<float>(height) * top;
    const std::array<float, 16> view = camera.viewMatrix();
    glEnable(GL_CULL_FACE);
    glShadeModel(GL_SMOOTH);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-right, right, -top, top, 0.1, 500.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMultMatrixf(view.data());
    for (const Box& box : board.boxes) {
        if (!box.revealed) {
            glPolygonMode(GL_FRONT, GL_FILL);
            glBindTexture(GL_TEXTURE_2D, atlas);
            plainCube(box, box.color.x, box.color.y, box.color.z);
            glBindTexture(GL_TEXTURE_2D, 0);
            continue;
        }
        const bool saturated =
            settings.hideSaturatedIndicators && box.markedNeighbours == box.bombNeighbours && !box.bomb;
        const bool indicator = (box.bombNeighbours > 0 || box.bomb) && !saturated;
        if (settings.wireframeMode == WireframeMode::AllFields ||
            (settings.wireframeMode == WireframeMode::IndicatorFields && indicator)) {
            glPolygonMode(GL_FRONT, GL_LINE);
            plainCube(box, 0.0f, 0.0f, 0.0f);
        }
        if (box.bomb || indicator) {
            plainLabel(box, camera, atlas);
        }
    }
}

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba;

    static Picture read(int width, int height) { return Picture{width, height, readPixels(width, height)}; }
    const unsigned char* at(int x, int y) const {
        return &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
    }
    static bool same(const unsigned char* a, const unsigned char* b) {
        return a[0] == b[0] && a[1] == b[1] && a[2] == b[2] && a[3] == b[3];
    }
};

// The board as the game draws it and as the plain drawing draws it, from the same view.
struct TwoWays {
    Picture fast;
    Picture plain;
};

TwoWays drawBothWays(Board& board, const Camera& camera, const Settings& settings, int width, int height,
                     unsigned atlas) {
    glBindTexture(GL_TEXTURE_2D, 0);
    board.render();
    Picture fast = Picture::read(width, height);
    glBindTexture(GL_TEXTURE_2D, 0);
    plainRender(board, camera, settings, width, height, atlas);
    return {std::move(fast), Picture::read(width, height)};
}

// What the two pictures differ in, judged by the rules for merged batches: few pixels, none
// next to another, each on a colour edge of the plain picture.
struct Difference {
    int pixels = 0;
    int adjacentPairs = 0;
    int offEdge = 0;
    int distinct = 0; // pixels of the plain picture that are not the background
};

Difference compare(const Picture& fast, const Picture& plain, bool countDistinct = true) {
    Difference d;
    if (!countDistinct && fast.rgba == plain.rgba) {
        return d;
    }
    const auto differs = [&](int x, int y) { return !Picture::same(fast.at(x, y), plain.at(x, y)); };
    const unsigned char* clear = plain.at(0, 0);
    for (int y = 0; y < plain.height; ++y) {
        for (int x = 0; x < plain.width; ++x) {
            if (countDistinct) {
                d.distinct += Picture::same(plain.at(x, y), clear) ? 0 : 1;
            }
            if (!differs(x, y)) {
                continue;
            }
            ++d.pixels;
            if ((x + 1 < plain.width && differs(x + 1, y)) || (y + 1 < plain.height && differs(x, y + 1))) {
                ++d.adjacentPairs;
            }
            bool edge = false;
            const int nx[4] = {x - 1, x + 1, x, x};
            const int ny[4] = {y, y, y - 1, y + 1};
            for (int k = 0; k < 4; ++k) {
                if (nx[k] >= 0 && ny[k] >= 0 && nx[k] < plain.width && ny[k] < plain.height &&
                    !Picture::same(plain.at(nx[k], ny[k]), plain.at(x, y))) {
                    edge = true;
                }
            }
            d.offEdge += edge ? 0 : 1;
        }
    }
    return d;
}

// Where the game's drawing may depart from the plain one, decided from the board by the
// rules the game draws by, both only with opaque cube tiles. On a board that draws nothing
// but cubes, runs of hidden boxes of one colour whose channels are all 0 or 1 share a batch,
// but never a box that reaches past the edge of the view. A face lying exactly on a face of
// a touching hidden box may be left out: that must never change a pixel, so it is counted
// only to show that the table reaches it, with the case where a label is drawn between the
// two boxes.
struct Departures {
    bool mergedDraws = false;
    bool leftOutFaces = false;
    bool labelBetweenTouching = false;
};

bool showsLabel(const Box& box, const Settings& settings) {
    const bool saturated =
        settings.hideSaturatedIndicators && box.markedNeighbours == box.bombNeighbours && !box.bomb;
    return box.revealed && (box.bomb || ((box.bombNeighbours > 0 || box.bomb) && !saturated));
}

bool showsOutline(const Box& box, const Settings& settings) {
    const bool saturated =
        settings.hideSaturatedIndicators && box.markedNeighbours == box.bombNeighbours && !box.bomb;
    const bool indicator = (box.bombNeighbours > 0 || box.bomb) && !saturated;
    return box.revealed && (settings.wireframeMode == WireframeMode::AllFields ||
                            (settings.wireframeMode == WireframeMode::IndicatorFields && indicator));
}

// The face of `low` towards +axis is the face of `high` towards -axis, to the last bit.
bool touching(const Box& low, const Box& high, int axis) {
    const Vec3& lowMin = low.cubeCorners[0];
    const Vec3& lowMax = low.cubeCorners[6];
    const Vec3& highMin = high.cubeCorners[0];
    const Vec3& highMax = high.cubeCorners[6];
    bool same = lowMax[axis] == highMin[axis];
    for (int other = 0; other < 3; ++other) {
        if (other != axis) {
            same = same && lowMin[other] == highMin[other] && lowMax[other] == highMax[other];
        }
    }
    return same;
}

// Whether a corner of the box is outside the frustum the frame was drawn with, or within a
// ten-thousandth of its depth of one of its six planes: the boxes the game keeps to draws of
// their own.
bool outsideTheView(const Box& box, const DrawnView& drawn) {
    constexpr float hair = 1e-4f;
    const auto& v = drawn.view;
    for (const Vec3& c : box.cubeCorners) {
        const float x = v[0] * c.x + v[4] * c.y + v[8] * c.z + v[12];
        const float y = v[1] * c.x + v[5] * c.y + v[9] * c.z + v[13];
        const float depth = -(v[2] * c.x + v[6] * c.y + v[10] * c.z + v[14]);
        const float inner = depth * (1.0f - hair);
        const bool inside = depth >= drawn.nearPlane * (1.0f + hair) &&
                            depth <= drawn.farPlane * (1.0f - hair) &&
                            std::abs(x * (drawn.nearPlane / drawn.frustumRight)) <= inner &&
                            std::abs(y * (drawn.nearPlane / drawn.frustumTop)) <= inner;
        if (!inside) {
            return true;
        }
    }
    return false;
}

Departures departuresOf(const Board& board, const Settings& settings, bool opaqueCubeTiles) {
    Departures d;
    const int n = static_cast<int>(board.boxes.size());
    const int stride[3] = {1, board.countX, board.countX * board.countY};
    for (int i = 0; i < n; ++i) {
        int p[3] = {0, 0, 0};
        board.coordinatesOf(i, p[0], p[1], p[2]);
        const int count[3] = {board.countX, board.countY, board.countZ};
        for (int axis = 0; axis < 3; ++axis) {
            const int j = i + stride[axis];
            if (p[axis] + 1 >= count[axis]) {
                continue;
            }
            const Box& low = board.boxes[static_cast<std::size_t>(i)];
            const Box& high = board.boxes[static_cast<std::size_t>(j)];
            if (low.revealed || high.revealed || !touching(low, high, axis)) {
                continue;
            }
            bool labelBetween = false;
            for (int k = i + 1; k < j; ++k) {
                labelBetween = labelBetween || showsLabel(board.boxes[static_cast<std::size_t>(k)], settings);
            }
            d.labelBetweenTouching = d.labelBetweenTouching || labelBetween;
            d.leftOutFaces = d.leftOutFaces || opaqueCubeTiles;
        }
    }
    const auto mergeable = [](const Vec3& c) {
        const auto exact = [](float v) { return v == 0.0f || v == 1.0f; };
        return exact(c.x) && exact(c.y) && exact(c.z);
    };
    bool onlyCubes = true;
    for (const Box& box : board.boxes) {
        onlyCubes = onlyCubes && !showsLabel(box, settings) && !showsOutline(box, settings);
    }
    // Every hidden box counts as drawn here, also one whose faces were all left out: a run
    // the game joins across such a box is then seen as joined at the box, as its neighbours
    // about it look the same as it does.
    const Box* runBox = nullptr; // the last hidden box, while nothing else was drawn since
    bool runBoxOutside = false;
    for (int i = 0; i < n; ++i) {
        const Box& box = board.boxes[static_cast<std::size_t>(i)];
        if (box.revealed) {
            if (showsLabel(box, settings) || showsOutline(box, settings)) {
                runBox = nullptr;
            }
            continue;
        }
        const bool outside = outsideTheView(box, board.drawnView);
        if (opaqueCubeTiles && onlyCubes && runBox != nullptr && !runBoxOutside && !outside &&
            runBox->color == box.color && mergeable(box.color)) {
            d.mergedDraws = true;
        }
        runBox = &box;
        runBoxOutside = outside;
    }
    return d;
}

// Whether the game's picture keeps the plain one: the same bytes where no draws were merged,
// faces left out or not; where draws were merged, only isolated pixels (no two 4-adjacent),
// each on a colour edge of the plain picture, at most 0.02 % of it.
bool keepsThePicture(const Difference& d, const Departures& departures, int width, int height) {
    if (!departures.mergedDraws) {
        return d.pixels == 0;
    }
    return d.adjacentPairs == 0 && d.offEdge == 0 && d.pixels * 5000 <= width * height;
}

enum class Boxes { Hidden, ShrunkMarks, FullSizeMarks, EveryOtherSafeRevealed, Lost };

struct Scene {
    const char* name;
    int count;
    int bombs;
    float yaw;   // degrees turned from the front view; the home view is 30, -30
    float pitch; // degrees
    float spacing;
    Boxes boxes;
    WireframeMode wireframeMode;
    bool seeThroughAtlas; // a hole of transparent texels in the plain box tile
};

void PrintTo(const Scene& s, std::ostream* os) {
    *os << s.name;
}

// Reads the game's own atlas and uploads it with a hole of transparent texels in each of the
// four cube tiles: the game must then keep blending and every face.
struct SeeThroughAtlas {
    unsigned id = 0;
    int width = 0;
    std::uint16_t opaqueTopRowTiles = 0;
};

SeeThroughAtlas seeThroughAtlas() {
    const Files::InputFile file = Files::openRegularFile(std::string(QUORVEL_RESOURCES_DIR) + "textures.tga");
    TgaImage image = file ? decodeTga(file.get(), Files::sizeOf(file.get()), 1 << 14) : TgaImage{};
    EXPECT_TRUE(image.ok());
    // A hole in the middle of tile columns 0 to 3, large enough to be seen at any distance.
    const int tile = image.width / 16;
    for (int column = 0; column < 4; ++column) {
        for (int y = image.height - tile * 3 / 4; y < image.height - tile / 4; ++y) {
            for (int x = column * tile + tile / 4; x < column * tile + tile * 3 / 4; ++x) {
                image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4 + 3] = 0;
            }
        }
    }
    SeeThroughAtlas atlas;
    atlas.width = image.width;
    atlas.opaqueTopRowTiles = opaqueTopRowTiles(image.rgba.data(), image.width, image.height);
    EXPECT_EQ(atlas.opaqueTopRowTiles & 0xFu, 0u);
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 image.rgba.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    atlas.id = id;
    return atlas;
}

class DrawingExactness : public GameFixture, public ::testing::WithParamInterface<Scene> {
protected:
    void arrange(const Scene& s) {
        game->settings.wireframeMode = s.wireframeMode;
        game->settings.shrinkMarkedBoxes = s.boxes == Boxes::ShrunkMarks;
        board().setup(s.count, s.count, s.count, s.bombs);
        app->newGame();
        board().clearHover();
        board().spacing = s.spacing;
        board().layoutBoxes();
        board().fitCameraRange();
        camera().reset();
        camera().yawBy(s.yaw);
        camera().pitchBy(s.pitch);
        if (s.boxes != Boxes::Hidden) {
            RandomSource source = RandomSource::withSeed(97531);
            board().placeBombs(board().indexOf(0, 0, 0), source);
        }
        int safe = 0;
        for (Box& box : board().boxes) {
            switch (s.boxes) {
            case Boxes::ShrunkMarks:
            case Boxes::FullSizeMarks:
                box.marked = box.bomb;
                break;
            case Boxes::EveryOtherSafeRevealed:
                if (!box.bomb) {
                    box.revealed = ++safe % 2 == 0;
                }
                break;
            case Boxes::Lost:
                box.revealed = true;
                box.markedNeighbours = 0;
                break;
            case Boxes::Hidden:
                break;
            }
            box.labelDirty = true;
            box.updateAppearance();
        }
    }
};

TEST_P(DrawingExactness, TheGameDrawsWhatThePlainDrawingDraws) {
    const Scene& s = GetParam();
    ASSERT_NE(atlasTexture, nullptr);
    EXPECT_EQ(atlasTexture->opaqueTopRowTiles & 0xFu, 0xFu) << "the game's cube tiles are opaque";
    if (s.seeThroughAtlas) {
        const SeeThroughAtlas atlas = seeThroughAtlas();
        atlasTexture->textureId = atlas.id;
        atlasTexture->opaqueTopRowTiles = atlas.opaqueTopRowTiles;
        ASSERT_EQ(atlas.width, atlasTexture->width);
    }
    arrange(s);
    const int w = app->framebufferWidth;
    const int h = app->framebufferHeight;

    const auto [fast, plain] = drawBothWays(board(), camera(), game->settings, w, h, atlasTexture->textureId);

    const Difference d = compare(fast, plain);
    EXPECT_GT(d.distinct, w * h / 50) << "the board fills part of the picture";
    const Departures departures =
        departuresOf(board(), game->settings, (atlasTexture->opaqueTopRowTiles & 0xFu) == 0xFu);
    // Merged batches may move single pixels on the edge between two colours, nothing more;
    // where none are, not a pixel, faces left out or not.
    EXPECT_TRUE(keepsThePicture(d, departures, w, h))
        << d.pixels << " differing pixels, " << d.adjacentPairs << " next to another, " << d.offEdge
        << " off a colour edge; merged draws " << departures.mergedDraws << ", left-out faces "
        << departures.leftOutFaces;
    // Nothing is merged or left out where no two hidden boxes are drawn.
    if (s.boxes == Boxes::Lost) {
        EXPECT_EQ(d.pixels, 0);
    }
    RecordProperty("differingPixels", d.pixels);
}

// The screen's own layer as the game first drew it: the depth buffer cleared after the board
// and every quad depth-tested against it.
void plainScreenLayer(Application& app) {
    app.board.render();
    glClear(GL_DEPTH_BUFFER_BIT);
    glDisable(GL_CULL_FACE);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, app.framebufferWidth, app.framebufferHeight, 0.0, 0.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glPolygonMode(GL_FRONT, GL_FILL);
    Gui::View* view = app.currentView;
    if (view->dimBackground) {
        glBegin(GL_QUADS);
        glColor4f(0.0f, 0.0f, 0.0f, 0.5f);
        glVertex2i(0, app.framebufferHeight);
        glVertex2i(app.framebufferWidth, app.framebufferHeight);
        glVertex2i(app.framebufferWidth, 0);
        glVertex2i(0, 0);
        glEnd();
    }
    for (Gui::Button* button : view->buttons) {
        if (button->visible) {
            button->draw();
        }
    }
    for (Gui::Label* label : view->labels) {
        if (label->visible) {
            label->draw();
        }
    }
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
}

// Every screen over a board with numbers and outlines, in a view where the board reaches
// under the widgets: the same pixels as the plain layer, none moved.
class ScreenLayerExactness : public GameFixture {};

TEST_F(ScreenLayerExactness, EveryScreenDrawsOverTheBoardAsWithADepthClear) {
    game->settings.wireframeMode = WireframeMode::AllFields;
    board().setup(8, 8, 8, 128);
    app->newGame();
    RandomSource source = RandomSource::withSeed(97531);
    board().placeBombs(board().indexOf(0, 0, 0), source);
    int safe = 0;
    for (Box& box : board().boxes) {
        box.revealed = !box.bomb && ++safe % 2 == 0;
        box.labelDirty = true;
        box.updateAppearance();
    }
    camera().reset();
    camera().zoomBy(-camera().distance / 2.0f);
    const std::pair<const char*, Gui::View*> screens[] = {{"main menu", &app->mainMenu},
                                                          {"difficulty menu", &app->difficultyMenu},
                                                          {"options", &app->optionsMenu},
                                                          {"records", &app->recordsView},
                                                          {"in game", &app->playView}};
    for (const auto& [name, screen] : screens) {
        app->showView(*screen);
        const int w = app->framebufferWidth;
        const int h = app->framebufferHeight;
        // The second frame shows what one frame leaves set for the next.
        app->drawFrame();
        app->drawFrame();
        const Picture fast = Picture::read(w, h);
        glEnable(GL_DEPTH_TEST);
        plainScreenLayer(*app);
        const Picture plain = Picture::read(w, h);
        glEnable(GL_DEPTH_TEST);
        EXPECT_EQ(compare(fast, plain).pixels, 0) << name;
    }
}

using enum WireframeMode;

INSTANTIATE_TEST_SUITE_P(
    Scenes, DrawingExactness,
    ::testing::Values(
        Scene{"SimpleHome", 4, 16, 30.0f, -30.0f, 1.0f, Boxes::Hidden, IndicatorFields, false},
        Scene{"MediumHome", 6, 48, 30.0f, -30.0f, 1.0f, Boxes::Hidden, IndicatorFields, false},
        Scene{"ComplexHome", 8, 128, 30.0f, -30.0f, 1.0f, Boxes::Hidden, IndicatorFields, false},
        Scene{"SimpleFromBelowBehind", 4, 16, 200.0f, 70.0f, 1.0f, Boxes::Hidden, IndicatorFields, false},
        Scene{"MediumFront", 6, 48, 0.0f, 0.0f, 1.0f, Boxes::Hidden, IndicatorFields, false},
        Scene{"ComplexFromAboveLeft", 8, 128, -110.0f, -65.0f, 1.0f, Boxes::Hidden, IndicatorFields, false},
        Scene{"SimpleSpacedApart", 4, 16, 30.0f, -30.0f, 2.5f, Boxes::Hidden, IndicatorFields, false},
        Scene{"ComplexSpacedApartTurned", 8, 128, 145.0f, 20.0f, 2.5f, Boxes::Hidden, IndicatorFields, false},
        Scene{"ComplexShrunkMarks", 8, 128, 30.0f, -30.0f, 1.0f, Boxes::ShrunkMarks, IndicatorFields, false},
        Scene{"MediumFullSizeMarks", 6, 48, 60.0f, 40.0f, 1.0f, Boxes::FullSizeMarks, IndicatorFields, false},
        Scene{"ComplexNumbersNoWireframe", 8, 128, 30.0f, -30.0f, 1.0f, Boxes::EveryOtherSafeRevealed, None,
              false},
        Scene{"ComplexNumbersIndicatorFields", 8, 128, 30.0f, -30.0f, 1.0f, Boxes::EveryOtherSafeRevealed,
              IndicatorFields, false},
        Scene{"MediumNumbersAllFieldsSpaced", 6, 48, -40.0f, 25.0f, 2.5f, Boxes::EveryOtherSafeRevealed,
              AllFields, false},
        Scene{"ComplexLost", 8, 128, 30.0f, -30.0f, 1.0f, Boxes::Lost, IndicatorFields, false},
        Scene{"SimpleLostAllFields", 4, 16, 75.0f, -10.0f, 1.0f, Boxes::Lost, AllFields, false},
        Scene{"ComplexSeeThroughTile", 8, 128, 30.0f, -30.0f, 1.0f, Boxes::Hidden, IndicatorFields, true},
        Scene{"MediumSeeThroughTileNumbers", 6, 48, 30.0f, -30.0f, 1.0f, Boxes::EveryOtherSafeRevealed,
              IndicatorFields, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Views that graze the block: the eye a hair off the plane of a layer of faces, so that those
// faces are slivers, on the Complex board with one number (every box a draw of its own and
// nothing merged), zoomed anywhere from the nearest distance out, some boxes past the view's
// edge. Seeded, as the table below.
class GrazingViews : public GameFixture {};

TEST_F(GrazingViews, DrawWhatThePlainDrawingDraws) {
    ASSERT_NE(atlasTexture, nullptr);
    std::mt19937 engine(24681357);
    const auto real = [&](float lo, float hi) {
        return std::uniform_real_distribution<float>(lo, hi)(engine);
    };
    int grazing = 0;
    for (int s = 0; s < 300; ++s) {
        game->settings.wireframeMode = WireframeMode::None;
        game->settings.colourblindMode = static_cast<ColourblindMode>(s % 3);
        board().setup(8, 8, 8, 128);
        app->newGame();
        board().clearHover();
        board().fitCameraRange();
        Box& number = board().boxes[static_cast<std::size_t>((s * 37) % 512)];
        number.revealed = true;
        number.bombNeighbours = 1;
        number.labelDirty = true;
        number.updateAppearance();
        // The eye: a hair off one of the planes x, y or z = -4 to 4, at a distance the camera
        // allows, looking at the centre with any roll.
        const int axis = s % 3;
        const float plane = static_cast<float>(static_cast<int>(real(0.0f, 9.0f)) - 4);
        const float distance = real(camera().minDistance, camera().maxDistance);
        Vec3 eye{real(-1.0f, 1.0f), real(-1.0f, 1.0f), real(-1.0f, 1.0f)};
        eye = normalized(eye) * distance;
        const float along = std::sqrt(std::max(0.0f, distance * distance - plane * plane));
        Vec3 across = eye;
        across[axis] = 0.0f;
        across = normalized(across) * along;
        across[axis] = plane + real(-0.03f, 0.03f);
        camera().eye = across;
        const Vec3 towards = normalized(Vec3{} - camera().eye);
        const Vec3 any = normalized(Vec3{real(-1.0f, 1.0f), real(-1.0f, 1.0f), real(-1.0f, 1.0f)});
        camera().up = normalized(cross(cross(towards, any), towards));
        board().markAllLabelsDirty();
        const auto [fast, plain] =
            drawBothWays(board(), camera(), game->settings, 640, 640, atlasTexture->textureId);
        const Difference d = compare(fast, plain, false);
        grazing += std::abs(camera().eye[axis] - plane) < 0.03f ? 1 : 0;
        EXPECT_EQ(d.pixels, 0) << "view " << s << ": eye " << camera().eye.x << ", " << camera().eye.y << ", "
                               << camera().eye.z;
    }
    EXPECT_EQ(grazing, 300);
}

// --- A seeded random table of played scenes ----------------------------------------------------

// The scenes' seeds follow each other from the table's first seed. The suite runs the table
// from four first seeds, fixed here. QUORVEL_EXACTNESS_SEED=<seed> runs it once from that
// seed instead (given the printed seed of a failing scene, the table's first scene is that
// scene again), and QUORVEL_EXACTNESS_SEED=random from a seed of the random device, printed
// (the soak runs it so).
constexpr std::uint32_t suiteTableSeeds[] = {20261216, 7, 158, 999};
constexpr int tableParts = 8;
constexpr int scenesPerPart = 50;

// The first seed chosen from outside, if any; the same for every part of the run.
std::optional<std::uint32_t> chosenTableSeed() {
    static const std::optional<std::uint32_t> chosen = []() -> std::optional<std::uint32_t> {
        const char* text = std::getenv("QUORVEL_EXACTNESS_SEED");
        if (text == nullptr || *text == '\0') {
            return std::nullopt;
        }
        if (std::strcmp(text, "random") == 0) {
            const std::uint32_t seed = std::random_device{}();
            std::printf("the drawing table from first seed %u; QUORVEL_EXACTNESS_SEED=%u runs it again\n",
                        seed, seed);
            return seed;
        }
        return static_cast<std::uint32_t>(std::strtoul(text, nullptr, 10));
    }();
    return chosen;
}

struct WindowShape {
    int width;
    int height;
};
// Drawn into the lower-left corner of the 640 x 640 window, with the viewport and aspect
// ratio a window of that size gets.
constexpr WindowShape windowShapes[] = {{640, 640}, {640, 360}, {360, 640}};

class SceneDice {
public:
    explicit SceneDice(std::uint32_t seed) : engine(seed) {}
    int between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(engine); }
    float real(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(engine); }
    bool chance(double p) { return std::uniform_real_distribution<double>(0.0, 1.0)(engine) < p; }
    std::uint32_t seed() { return static_cast<std::uint32_t>(engine()); }

private:
    std::mt19937 engine;
};

// Points the board's ray from the centre of box `index` towards larger x, y and z, where a
// tie with a touching box goes to this one, as the search meets it first. False when the
// ray still picks another box.
bool aimAt(Board& board, int index) {
    const Vec3 directions[] = {normalized(Vec3{1.0f, 0.37f, 0.21f}), normalized(Vec3{0.23f, 1.0f, 0.41f}),
                               normalized(Vec3{0.31f, 0.17f, 1.0f})};
    for (const Vec3& direction : directions) {
        board.rayOrigin = board.boxes[static_cast<std::size_t>(index)].center;
        board.rayDirection = direction;
        if (board.pickBox() == index) {
            return true;
        }
    }
    return false;
}

struct PlayedScene {
    std::string description;
    WindowShape shape;
    bool seeThroughAtlas;
};

class SeededScenes : public GameFixture,
                     public ::testing::WithParamInterface<std::tuple<std::uint32_t, int>> {
protected:
    // Reveals and marks by the game's rules, on boxes the dice choose: reveals spread, marks
    // are mostly right and sometimes wrong; bombs are left alone here.
    void play(SceneDice& dice, int actions) {
        Board& b = board();
        const int n = static_cast<int>(b.boxes.size());
        for (int a = 0; a < actions && app->gameState != Over; ++a) {
            const int i = dice.between(0, n - 1);
            const Box& box = b.boxes[static_cast<std::size_t>(i)];
            if (box.revealed) {
                continue;
            }
            if (dice.chance(0.65)) {
                if (!(b.bombsPlaced && box.bomb) && !box.marked && aimAt(b, i)) {
                    b.reveal();
                }
            } else if (app->gameState == Running && (box.bomb || box.marked || dice.chance(0.3)) &&
                       aimAt(b, i)) {
                b.toggleMark();
            }
        }
    }

    // Reveals a bomb, if one is hidden and unmarked: the game is lost.
    void lose(SceneDice& dice) {
        Board& b = board();
        std::vector<int> bombs;
        for (int i = 0; i < static_cast<int>(b.boxes.size()); ++i) {
            const Box& box = b.boxes[static_cast<std::size_t>(i)];
            if (box.bomb && !box.marked && !box.revealed) {
                bombs.push_back(i);
            }
        }
        if (!bombs.empty()) {
            const int i =
                bombs[static_cast<std::size_t>(dice.between(0, static_cast<int>(bombs.size()) - 1))];
            if (aimAt(b, i)) {
                b.reveal();
            }
        }
    }

    // Flags set by hand, past what the rules would give: any box revealed or hidden, marked,
    // a bomb, with any neighbour counts.
    void setFlags(SceneDice& dice, int changes) {
        Board& b = board();
        for (int c = 0; c < changes; ++c) {
            Box& box =
                b.boxes[static_cast<std::size_t>(dice.between(0, static_cast<int>(b.boxes.size()) - 1))];
            switch (dice.between(0, 4)) {
            case 0:
                box.revealed = !box.revealed;
                break;
            case 1:
                box.marked = !box.marked;
                break;
            case 2:
                box.bomb = !box.bomb;
                break;
            case 3:
                box.bombNeighbours = dice.between(0, 6);
                break;
            default:
                box.markedNeighbours = dice.between(0, 6);
                break;
            }
            box.labelDirty = true;
            box.updateAppearance();
        }
    }

    // The hover as the game finds it: a ray from the eye towards a point of the block.
    void hoverSomewhere(SceneDice& dice) {
        Board& b = board();
        const float reach = static_cast<float>(b.countX) * b.spacing * 0.5f;
        const Vec3 point{dice.real(-reach, reach), dice.real(-reach, reach), dice.real(-reach, reach)};
        b.rayOrigin = camera().eye;
        b.rayDirection = normalized(point - camera().eye);
        b.hoverEnabled = true;
        b.refreshHover();
    }

    PlayedScene arrange(std::uint32_t seed) {
        SceneDice dice(seed);
        Settings& settings = game->settings;
        const Gui::Difficulty& difficulty = Gui::difficulties[dice.between(0, 2)];
        settings.wireframeMode = static_cast<WireframeMode>(dice.between(0, 2));
        settings.hideSaturatedIndicators = dice.chance(0.5);
        settings.shrinkMarkedBoxes = dice.chance(0.5);
        settings.colourblindMode = static_cast<ColourblindMode>(dice.between(0, 2));
        settings.gimbalLocked = dice.chance(0.5);
        camera().gimbalLocked = settings.gimbalLocked;
        board().setup(difficulty.edge, difficulty.edge, difficulty.edge, difficulty.bombs);
        // Touching boxes most of the time, then a hair apart or anywhere up to the widest.
        const float spacing = dice.chance(0.6) ? 1.0f : (dice.chance(0.2) ? 1.0001f : dice.real(1.0f, 2.5f));
        board().spacing = spacing;
        const std::uint32_t bombSeed = dice.seed();
        board().randomSource = [bombSeed] { return RandomSource::withSeed(bombSeed); };
        app->newGame();
        board().fitCameraRange();

        const int boxes = static_cast<int>(board().boxes.size());
        // Some boards stay as a new game leaves them: nothing but hidden boxes.
        const bool untouched = dice.chance(0.15);
        const bool newGame = dice.chance(0.1);
        play(dice, untouched ? 0 : dice.between(0, boxes / 2));
        if (newGame) {
            app->newGame();
            play(dice, dice.between(0, boxes / 2));
        }
        const bool lost = dice.chance(0.12);
        if (lost) {
            lose(dice);
        }
        const bool handSet = dice.chance(0.3);
        if (handSet) {
            setFlags(dice, dice.between(1, boxes / 8));
        }

        camera().reset();
        camera().yawBy(dice.real(-180.0f, 180.0f));
        camera().pitchBy(dice.real(-90.0f, 90.0f));
        camera().rollBy(dice.real(-180.0f, 180.0f));
        camera().zoomBy(dice.real(-camera().maxDistance, camera().maxDistance));
        if (dice.chance(0.5)) {
            hoverSomewhere(dice);
        }
        app->refreshAllBoxes();
        board().markAllLabelsDirty();

        PlayedScene scene;
        scene.shape = windowShapes[dice.between(0, 2)];
        scene.seeThroughAtlas = dice.chance(0.25);
        int revealed = 0;
        int marked = 0;
        for (const Box& box : board().boxes) {
            revealed += box.revealed ? 1 : 0;
            marked += box.marked ? 1 : 0;
        }
        std::ostringstream text;
        text << difficulty.edge << "^3, spacing " << spacing << ", wireframing "
             << static_cast<int>(settings.wireframeMode) << ", saturated "
             << (settings.hideSaturatedIndicators ? "hidden" : "shown") << ", shrink "
             << settings.shrinkMarkedBoxes << ", colourblind " << static_cast<int>(settings.colourblindMode)
             << ", " << (settings.gimbalLocked ? "gimbal locked" : "free") << " camera, " << scene.shape.width
             << " x " << scene.shape.height << ", " << (scene.seeThroughAtlas ? "see-through" : "shipped")
             << " atlas; " << revealed << " revealed, " << marked << " marked"
             << (newGame ? ", new game" : "") << (lost ? ", lost" : "")
             << (handSet ? ", flags set by hand" : "") << ", hovered " << board().hoveredIndex;
        scene.description = text.str();
        return scene;
    }
};

TEST_P(SeededScenes, TheGameDrawsWhatThePlainDrawingDraws) {
    ASSERT_NE(atlasTexture, nullptr);
    const unsigned shippedId = atlasTexture->textureId;
    const std::uint16_t shippedOpaque = atlasTexture->opaqueTopRowTiles;
    ASSERT_EQ(shippedOpaque & 0xFu, 0xFu) << "the game's cube tiles are opaque";
    ASSERT_EQ(atlasTexture->uniformRimTopRowTiles & 0xFu, 0xFu)
        << "the game's cube tiles have one rim colour";
    const SeeThroughAtlas seeThrough = seeThroughAtlas();
    ASSERT_EQ(seeThrough.width, atlasTexture->width);

    const auto [suiteSeed, part] = GetParam();
    const std::optional<std::uint32_t> chosen = chosenTableSeed();
    if (chosen && suiteSeed != suiteTableSeeds[0]) {
        GTEST_SKIP() << "the table runs once, from the chosen first seed";
    }
    const std::uint32_t first = chosen.value_or(suiteSeed) + static_cast<std::uint32_t>(part * scenesPerPart);
    int merged = 0;
    int leftOut = 0;
    int labelBetween = 0;
    int worstPixels = 0;
    std::uint32_t worstSeed = first;
    for (int k = 0; k < scenesPerPart; ++k) {
        const std::uint32_t seed = first + static_cast<std::uint32_t>(k);
        const PlayedScene scene = arrange(seed);
        atlasTexture->textureId = scene.seeThroughAtlas ? seeThrough.id : shippedId;
        atlasTexture->opaqueTopRowTiles =
            scene.seeThroughAtlas ? seeThrough.opaqueTopRowTiles : shippedOpaque;
        const int w = scene.shape.width;
        const int h = scene.shape.height;
        Callbacks::framebufferSize(app->window, w, h);

        const auto [fast, plain] =
            drawBothWays(board(), camera(), game->settings, w, h, atlasTexture->textureId);

        const Difference d = compare(fast, plain, false);
        const Departures departures =
            departuresOf(board(), game->settings, (atlasTexture->opaqueTopRowTiles & 0xFu) == 0xFu);
        merged += departures.mergedDraws ? 1 : 0;
        leftOut += departures.leftOutFaces ? 1 : 0;
        labelBetween += departures.labelBetweenTouching ? 1 : 0;
        if (d.pixels > worstPixels) {
            worstPixels = d.pixels;
            worstSeed = seed;
        }
        if (!keepsThePicture(d, departures, w, h)) {
            ADD_FAILURE() << "scene seed " << seed << " (" << scene.description << "): " << d.pixels
                          << " differing pixels, " << d.adjacentPairs << " next to another, " << d.offEdge
                          << " off a colour edge; merged draws " << departures.mergedDraws
                          << ", left-out faces " << departures.leftOutFaces
                          << ", a label between touching boxes " << departures.labelBetweenTouching;
        }
    }
    std::printf("seeds %u to %u: %d scenes with merged draws, %d with left-out faces, %d with a label drawn "
                "between touching hidden boxes; most differing pixels %d (scene seed %u)\n",
                first, first + scenesPerPart - 1, merged, leftOut, labelBetween, worstPixels, worstSeed);
    RecordProperty("mostDifferingPixels", worstPixels);
    RecordProperty("worstSceneSeed", std::to_string(worstSeed));

    atlasTexture->textureId = shippedId;
    atlasTexture->opaqueTopRowTiles = shippedOpaque;
    GLuint id = seeThrough.id;
    glDeleteTextures(1, &id);
    Callbacks::framebufferSize(app->window, 640, 640);
}

INSTANTIATE_TEST_SUITE_P(Table, SeededScenes,
                         ::testing::Combine(::testing::ValuesIn(suiteTableSeeds),
                                            ::testing::Range(0, tableParts)),
                         [](const auto& info) {
                             return "FirstSeed" + std::to_string(std::get<0>(info.param)) + "Part" +
                                    std::to_string(std::get<1>(info.param));
                         });

} // namespace
