/*
 * Runs the game's Application in the test process and answers where things lie on screen by
 * inverting and redoing the camera's projection. Pixel queries and input meet in one shared state,
 * the board's pick ray: aimAt writes it, and the picks and the hover read it. Searching for a
 * pixel therefore moves the ray as a side effect, and moveCursor or refresh has to aim it again
 * before it stands for the cursor. The second half rebuilds the pixels a laid-out label should
 * cover from the glyph atlas and scores a screenshot against them.
 */
#include "support/GameModel.h"

#include "gui/Label.h"
#include "platform/Files.h"
#include "scene/Camera.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace {

// Rows of the camera's rotation and its translation, from the column-major view matrix.
struct View {
    std::array<Vec3, 3> rows;
    Vec3 translation;

    // In column-major order row r is spread over m[r], m[4 + r] and m[8 + r], so row 1 is m[1],
    // m[5], m[9]; the translation is the fourth column.
    explicit View(const Camera& camera) {
        const std::array<float, 16> m = camera.viewMatrix();
        for (int r = 0; r < 3; ++r) {
            rows[static_cast<std::size_t>(r)] = {m[static_cast<std::size_t>(r)],
                                                 m[static_cast<std::size_t>(4 + r)],
                                                 m[static_cast<std::size_t>(8 + r)]};
        }
        translation = {m[12], m[13], m[14]};
    }
    Vec3 toEye(const Vec3& world) const {
        return Vec3{dot(rows[0], world), dot(rows[1], world), dot(rows[2], world)} + translation;
    }
    // Undoes toEye by taking off the translation and multiplying by the transposed rows. That is
    // the inverse only while the rows are perpendicular unit vectors, so a view matrix with
    // scaling would break it.
    Vec3 toWorld(const Vec3& eye) const {
        const Vec3 p = eye - translation;
        return rows[0] * p.x + rows[1] * p.y + rows[2] * p.z;
    }
};

} // namespace

GameModel::GameModel(std::uint32_t seed, int framebufferWidth, int framebufferHeight) {
    // The model never plays a sound anyone hears.
    setenv("ALSOFT_DRIVERS", "null", 0);
    // Built after setenv so that it starts with the driver choice in place; the last argument of 0
    // keeps a value already in the environment.
    game = std::make_unique<WholeGame>();
    application = game->app.get();
    // The seed is captured by value because the lambda outlives this constructor. A call starts
    // again from the seed instead of continuing a sequence.
    application->board.randomSource = [seed] { return RandomSource::withSeed(seed); };
    application->framebufferWidth = framebufferWidth;
    application->framebufferHeight = framebufferHeight;
    // What the start of the main loop does before the first frame.
    application->currentView->layout();
    chooseBoard(0);
    application->newGame();
    // Set after newGame so that it replaces whatever state that call leaves. chooseDifficulty
    // skips this step and keeps the state from newGame.
    application->gameState = NoGame;
}

GameModel::~GameModel() = default;

// The index is not checked, so it must be a valid entry of Gui::difficulties. One edge serves all
// three axes, which makes the board a cube.
void GameModel::chooseBoard(int difficulty) {
    const Gui::Difficulty& choice = Gui::difficulties[difficulty];
    application->difficulty = difficulty;
    application->board.setup(choice.edge, choice.edge, choice.edge, choice.bombs);
}

void GameModel::chooseDifficulty(int difficulty) {
    application->showView(application->playView);
    chooseBoard(difficulty);
    application->newGame();
}

// The spacing has to change first, since the box centres follow from it. The ray is marked dirty
// because the boxes have moved under a still cursor.
void GameModel::spreadBoxes() {
    Board& b = board();
    b.spacing = 2.5f * b.boxSize;
    b.layoutBoxes();
    b.fitCameraRange();
    b.markAllLabelsDirty();
    b.rayDirty = true;
}

void GameModel::resize(int width, int height) {
    application->framebufferWidth = width;
    application->framebufferHeight = height;
    application->currentView->layout();
}

// Unprojects the pixel onto the near and far planes and runs the ray from the first towards the
// second. In a 640 x 640 window pixel (480, 160) gives ndcX = 2 * 480 / 640 - 1 = 0.5 and ndcY = 2
// * 480 / 640 - 1 = 0.5. Both framebuffer sides must be above zero.
void GameModel::aimAt(Pixel pixel) {
    const double width = application->framebufferWidth;
    const double height = application->framebufferHeight;
    const double top = Camera::frustumTop();
    const double right = Camera::frustumRight(application->framebufferWidth, application->framebufferHeight);
    // Normalised device coordinates of the cursor; window y grows upward.
    const double ndcX = 2.0 * pixel.x / width - 1.0;
    const double ndcY = 2.0 * (height - pixel.y) / height - 1.0;
    const double nearZ = Camera::nearPlane;
    const double farScale = Camera::farPlane / Camera::nearPlane;
    const View view(application->camera);
    const Vec3 nearEye{static_cast<float>(ndcX * right), static_cast<float>(ndcY * top),
                       static_cast<float>(-nearZ)};
    // The frustum widens in proportion to depth, so the near-plane offsets grow by far / near; the
    // eye looks along -z, hence the negative depths.
    const Vec3 farEye{static_cast<float>(ndcX * right * farScale), static_cast<float>(ndcY * top * farScale),
                      static_cast<float>(-Camera::farPlane)};
    const Vec3 nearWorld = view.toWorld(nearEye);
    const Vec3 farWorld = view.toWorld(farEye);
    board().rayOrigin = nearWorld;
    board().rayDirection = normalized(farWorld - nearWorld);
}

int GameModel::boxAt(Pixel pixel) {
    aimAt(pixel);
    return board().pickBox();
}

// The reverse of aimAt: ndc (0.5, 0.5) in a 640 x 640 window comes back as pixel (480, 160). The
// point must lie in front of the camera, with eye.z below zero, for the division to make sense.
Pixel GameModel::project(const Vec3& world) const {
    const View view(application->camera);
    const Vec3 eye = view.toEye(world);
    const double top = Camera::frustumTop();
    const double right = Camera::frustumRight(application->framebufferWidth, application->framebufferHeight);
    const double ndcX = (Camera::nearPlane * eye.x / -eye.z) / right;
    const double ndcY = (Camera::nearPlane * eye.y / -eye.z) / top;
    const double width = application->framebufferWidth;
    const double height = application->framebufferHeight;
    return {static_cast<int>(std::lround((ndcX + 1.0) * 0.5 * width)),
            static_cast<int>(std::lround(height - (ndcY + 1.0) * 0.5 * height))};
}

std::optional<Pixel> GameModel::pixelOf(int index) {
    const Box& box = board().boxes[static_cast<std::size_t>(index)];
    if (box.revealed) {
        return std::nullopt;
    }
    // Testing with boxAt makes a nearer box that covers the pixel count as a miss, so a fully
    // hidden box yields nothing.
    return pixelWhere(box.cubeCorners, box.center, [&](Pixel p) { return boxAt(p) == index; });
}

std::optional<Pixel> GameModel::targetPixelOf(int index) {
    const Box& box = board().boxes[static_cast<std::size_t>(index)];
    if (!box.revealed) {
        return std::nullopt;
    }
    return pixelWhere(cornersAround(box.center, box.size * 0.5f), box.center, [&](Pixel p) {
        aimAt(p);
        return board().openAroundTarget() == index;
    });
}

std::optional<Pixel> GameModel::pixelWhere(const std::array<Vec3, 8>& corners, const Vec3& centreOfBox,
                                           const std::function<bool(Pixel)>& hit) {
    // The box's footprint on screen, scanned from its centre outward.
    int left = application->framebufferWidth;
    // The limits start inverted so that the corners can only widen them. A box wholly off screen
    // leaves an empty range after the clamping below, and the search returns nothing.
    int right = 0;
    int top = application->framebufferHeight;
    int bottom = 0;
    for (const Vec3& corner : corners) {
        const Pixel p = project(corner);
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    // Also keeps the probes inside the window: at width 640, x runs from 3 to 636, so x - 3 and x
    // + 3 stay within 0 to 639.
    const int margin = 3;
    left = std::max(left, margin);
    top = std::max(top, margin);
    right = std::min(right, application->framebufferWidth - 1 - margin);
    bottom = std::min(bottom, application->framebufferHeight - 1 - margin);
    const Pixel centre = project(centreOfBox);
    std::vector<Pixel> candidates;
    for (int y = top; y <= bottom; y += 2) {
        for (int x = left; x <= right; x += 2) {
            candidates.push_back({x, y});
        }
    }
    std::sort(candidates.begin(), candidates.end(), [&](const Pixel& a, const Pixel& b) {
        const int da = (a.x - centre.x) * (a.x - centre.x) + (a.y - centre.y) * (a.y - centre.y);
        const int db = (b.x - centre.x) * (b.x - centre.x) + (b.y - centre.y) * (b.y - centre.y);
        return da < db;
    });
    for (const Pixel& p : candidates) {
        // The centre and four points 3 pixels away must all hit; for (100, 50) those are (97, 50),
        // (103, 50), (100, 47) and (100, 53). On success the ray is left at the last of them, not
        // at the returned pixel.
        if (hit(p) && hit({p.x - margin, p.y}) && hit({p.x + margin, p.y}) && hit({p.x, p.y - margin}) &&
            hit({p.x, p.y + margin})) {
            return p;
        }
    }
    return std::nullopt;
}

// The ray is set first so that the callback already finds it on the new pixel.
void GameModel::moveCursor(Pixel pixel) {
    aimAt(pixel);
    Callbacks::cursorPosition(nullptr, pixel.x, pixel.y);
}

// Press and release both act on the ray from moveCursor; the refresh comes last because the click
// may have changed which box lies under the cursor.
void GameModel::click(Pixel pixel, int button) {
    moveCursor(pixel);
    press(button);
    release(button);
    refresh();
}

void GameModel::press(int button) {
    Callbacks::mouseButton(nullptr, button, 1, 0);
}

void GameModel::release(int button) {
    Callbacks::mouseButton(nullptr, button, 0, 0);
}

void GameModel::scroll(double dy) {
    Callbacks::scroll(nullptr, 0.0, dy);
}

// Reads the cursor from the Application, dropping fractions. press, release and scroll do not call
// this, so a test that uses them directly must do so before relying on the hover.
void GameModel::refresh() {
    aimAt({static_cast<int>(application->cursorX), static_cast<int>(application->cursorY)});
    board().refreshHover();
}

TextMatcher::TextMatcher() {
    const Files::InputFile file = Files::openRegularFile(std::string(QUORVEL_RESOURCES_DIR) + "textures.tga");
    if (file) {
        atlas = decodeTga(file.get(), Files::sizeOf(file.get()), 8192);
    }
}

// Without an atlas or an image the default result comes back, for which shown() is false.
TextMatch TextMatcher::match(const Image& image, const Gui::Label& label, const Vec3& colour) const {
    TextMatch result;
    if (!atlas.ok() || image.empty()) {
        return result;
    }
    std::vector<unsigned char> drawable;
    for (const char c : label.text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        // The quads are matched to characters by position, so characters outside this range must
        // be left out: in "A b" the b is quad 1 and starts at vertex value 8.
        if (byte >= 33 && byte <= 126) {
            drawable.push_back(byte);
        }
    }
    // Per screen pixel of the text's area: the most opaque glyph texel drawn there and its colour.
    const int areaLeft = static_cast<int>(std::floor(label.rect.left)) - static_cast<int>(label.size);
    const int areaTop = static_cast<int>(std::floor(label.rect.top)) - static_cast<int>(label.size);
    const int areaWidth =
        static_cast<int>(label.rect.right - label.rect.left) + 3 * static_cast<int>(label.size);
    const int areaHeight =
        static_cast<int>(label.rect.bottom - label.rect.top) + 3 * static_cast<int>(label.size);
    // -1 marks a pixel no glyph covers; it falls below the blank threshold later and loses to even
    // a fully transparent texel.
    std::vector<int> alpha(static_cast<std::size_t>(areaWidth * areaHeight), -1);
    std::vector<Vec3> texel(alpha.size());
    const double d = 0.5 / atlas.width;
    for (std::size_t k = 0; k < drawable.size() && 8 * k + 7 < label.vertices.size(); ++k) {
        // For 'B' the code is 66 - 33 = 33, giving column 1 and, by integer division, row 2. Apart
        // from the inset d, u then runs from 1/16 to 2/16 and v from 0.75 up to 0.8125.
        const int code = drawable[k] - 33;
        const double col = code % 16;
        const double row = code / 16;
        const double u0 = col / 16 + d;
        const double u1 = (col + 1) / 16 - d;
        const double vBottom = 1 - (row + 2) / 16 + d;
        const double vTop = 1 - (row + 1) / 16 - d;
        const double x0 = label.vertices[8 * k];
        const double size = label.vertices[8 * k + 2] - x0;
        const double y0 = label.vertices[8 * k + 7];
        for (int py = static_cast<int>(std::floor(y0)); py <= static_cast<int>(std::ceil(y0 + size)); ++py) {
            for (int px = static_cast<int>(std::floor(x0)); px <= static_cast<int>(std::ceil(x0 + size));
                 ++px) {
                // Samples at the pixel's centre; the loops overshoot the quad by rounding
                // outwards, and the range check drops what falls outside.
                const double fx = (px + 0.5 - x0) / size;
                const double fy = (py + 0.5 - y0) / size;
                const int ax = px - areaLeft;
                const int ay = py - areaTop;
                if (fx < 0 || fx >= 1 || fy < 0 || fy >= 1 || ax < 0 || ay < 0 || ax >= areaWidth ||
                    ay >= areaHeight) {
                    continue;
                }
                const int tx = std::clamp(static_cast<int>(std::floor((u0 + fx * (u1 - u0)) * atlas.width)),
                                          0, atlas.width - 1);
                const int ty =
                    std::clamp(static_cast<int>(std::floor((vTop + fy * (vBottom - vTop)) * atlas.height)), 0,
                               atlas.height - 1);
                const std::size_t t = (static_cast<std::size_t>(ty) * static_cast<std::size_t>(atlas.width) +
                                       static_cast<std::size_t>(tx)) *
                                      4;
                const std::size_t a = static_cast<std::size_t>(ay * areaWidth + ax);
                // Neighbouring quads can overlap, so the more opaque texel wins whatever the
                // drawing order.
                if (atlas.rgba[t + 3] > alpha[a]) {
                    alpha[a] = atlas.rgba[t + 3];
                    texel[a] = {atlas.rgba[t] / 255.0f, atlas.rgba[t + 1] / 255.0f,
                                atlas.rgba[t + 2] / 255.0f};
                }
            }
        }
    }
    // An expected channel of 0.5 becomes 127 and accepts 79 to 175.
    const auto near = [](const std::array<int, 3>& pixel, const Vec3& expected) {
        const int tolerance = 48;
        return std::abs(pixel[0] - static_cast<int>(255 * expected.x)) <= tolerance &&
               std::abs(pixel[1] - static_cast<int>(255 * expected.y)) <= tolerance &&
               std::abs(pixel[2] - static_cast<int>(255 * expected.z)) <= tolerance;
    };
    int matched = 0;
    int blank = 0;
    int stray = 0;
    for (int ay = 0; ay < areaHeight; ++ay) {
        for (int ax = 0; ax < areaWidth; ++ax) {
            const int px = ax + areaLeft;
            const int py = ay + areaTop;
            const std::size_t a = static_cast<std::size_t>(ay * areaWidth + ax);
            const std::array<int, 3> shown = image.at(px, py);
            if (shown[0] < 0) {
                continue;
            }
            // Alpha from 26 to 229 is a blended glyph edge whose colour depends on the background,
            // so it counts neither as ink nor as blank. Blank pixels count only inside the label's
            // box.
            if (alpha[a] >= 230) {
                ++result.inkPixels;
                const Vec3 expected{texel[a].x * colour.x, texel[a].y * colour.y, texel[a].z * colour.z};
                matched += near(shown, expected) ? 1 : 0;
            } else if (alpha[a] < 26 && px >= label.rect.left && px <= label.rect.right &&
                       py >= label.rect.top && py <= label.rect.bottom) {
                ++blank;
                stray += near(shown, colour) ? 1 : 0;
            }
        }
    }
    // With 100 ink pixels, 90 of them matched, and 4 stray ones this is 100 - 90 + 4 = 14.
    result.mismatches = result.inkPixels - matched + stray;
    result.inkMatched = result.inkPixels > 0 ? static_cast<double>(matched) / result.inkPixels : 0.0;
    result.strayInk = blank > 0 ? static_cast<double>(stray) / blank : 0.0;
    return result;
}
