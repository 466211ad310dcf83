// The board as the game draws it, against the same board drawn the plain way: every face of
// every box, one batch and one texture bind per box, in index order, with the render state
// the main loop fixes. The game leaves out what cannot be seen and merges batches; the image
// must stay the same.
#include "resources/Resources.h"
#include "resources/Texture.h"
#include "resources/TgaImage.h"
#include "scene/GameFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <ostream>
#include <string>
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

// The board drawn as written in the game's design, step by step.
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

    static Picture read(int width, int height) {
        Picture p{width, height, std::vector<unsigned char>(static_cast<std::size_t>(width) * height * 4)};
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, p.rgba.data());
        return p;
    }
    const unsigned char* at(int x, int y) const {
        return &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
    }
    static bool same(const unsigned char* a, const unsigned char* b) {
        return a[0] == b[0] && a[1] == b[1] && a[2] == b[2] && a[3] == b[3];
    }
};

// What the two pictures differ in, judged by the rules for merged batches: few pixels, none
// next to another, each on a colour edge of the plain picture.
struct Difference {
    int pixels = 0;
    int adjacentPairs = 0;
    int offEdge = 0;
    int distinct = 0; // pixels of the plain picture that are not the background
};

Difference compare(const Picture& fast, const Picture& plain) {
    Difference d;
    const auto differs = [&](int x, int y) { return !Picture::same(fast.at(x, y), plain.at(x, y)); };
    const unsigned char* clear = plain.at(0, 0);
    for (int y = 0; y < plain.height; ++y) {
        for (int x = 0; x < plain.width; ++x) {
            d.distinct += Picture::same(plain.at(x, y), clear) ? 0 : 1;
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

// Reads the game's own atlas and uploads it with one texel of the plain box tile made
// transparent: the game must then keep blending and every face.
unsigned seeThroughAtlas(int& width) {
    std::ifstream file(std::string(QUORVEL_RESOURCES_DIR) + "textures.tga", std::ios::binary);
    TgaImage image = decodeTga(file, 1 << 14);
    EXPECT_TRUE(image.ok());
    width = image.width;
    // A hole in the middle of tile column 0, large enough to be seen at any distance.
    const int tile = image.width / 16;
    for (int y = image.height - tile * 3 / 4; y < image.height - tile / 4; ++y) {
        for (int x = tile / 4; x < tile * 3 / 4; ++x) {
            image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4 + 3] = 0;
        }
    }
    EXPECT_EQ(opaqueTopRowTiles(image.rgba.data(), image.width, image.height) & 1u, 0u);
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 image.rgba.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return id;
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
        int width = 0;
        atlasTexture->textureId = seeThroughAtlas(width);
        atlasTexture->opaqueTopRowTiles = 0xFFFEu;
        ASSERT_EQ(width, atlasTexture->width);
    }
    arrange(s);
    const int w = app->framebufferWidth;
    const int h = app->framebufferHeight;

    glBindTexture(GL_TEXTURE_2D, 0);
    board().render();
    const Picture fast = Picture::read(w, h);
    glBindTexture(GL_TEXTURE_2D, 0);
    plainRender(board(), camera(), game->settings, w, h, atlasTexture->textureId);
    const Picture plain = Picture::read(w, h);

    const Difference d = compare(fast, plain);
    EXPECT_GT(d.distinct, w * h / 50) << "the board fills part of the picture";
    // Merged batches may move single pixels on the edge between two colours, nothing more.
    EXPECT_LE(d.pixels, w * h / 10000);
    EXPECT_EQ(d.adjacentPairs, 0);
    EXPECT_EQ(d.offEdge, 0);
    // Nothing is merged where no two hidden boxes are drawn one after the other.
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

} // namespace
