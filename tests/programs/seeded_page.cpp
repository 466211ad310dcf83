// The game exactly as the page plays it, except that every bomb placement uses the seed the
// page's address names (?seed=N), so that a test knows the layout, and that after each frame
// the page's Module.probe tells the tests what the game holds (frames finished, the screen
// and its buttons, the game's state, the camera, the framebuffer, the options and records),
// so that a test can wait for the game to have seen its input and knows where to click.
// The probe also gives the game clock, the camera's up vector, distance and its limits, and
// where the corners of the block (every box's cube) land in the framebuffer, so that a test
// can tell whether the block is whole on the screen.
// When a test sets Module.boxesWanted, the next frame also lists every box with its state and
// a framebuffer pixel that the game's own picking resolves to that box (null when no such
// pixel is found at the box's centre); a revealed number also gets a pixel where the game's
// opening-around target is that number (numberPixel). Built for the tests only; never part of the site or
// its zip.
#include "app/Application.h"
#include "app/GameMain.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace {

const char* screenName(const Application& app) {
    const Gui::View* view = app.currentView;
    if (view == &app.mainMenu) {
        return "main";
    }
    if (view == &app.difficultyMenu) {
        return "difficulty";
    }
    if (view == &app.optionsMenu) {
        return "options";
    }
    if (view == &app.recordsView) {
        return "records";
    }
    return "play";
}

// Where a world point lands in the framebuffer, as the game's projection puts it.
void projectPoint(const Application& app, const Vec3& point, float& x, float& y) {
    const Camera& camera = app.camera;
    const Vec3 back = normalized(camera.eye - camera.target);
    const Vec3 right = normalized(cross(camera.up, back));
    const Vec3 up = cross(back, right);
    const Vec3 toPoint = point - camera.eye;
    const float depth = -dot(toPoint, back);
    const float ndcX = dot(toPoint, right) * Camera::nearPlane / depth /
                       Camera::frustumRight(app.framebufferWidth, app.framebufferHeight);
    const float ndcY = dot(toPoint, up) * Camera::nearPlane / depth / Camera::frustumTop();
    x = (ndcX + 1.0f) * 0.5f * static_cast<float>(app.framebufferWidth);
    y = (1.0f - ndcY) * 0.5f * static_cast<float>(app.framebufferHeight);
}

// The framebuffer rectangle (left, top, right, bottom) that holds the projected corners of
// every box's cube.
std::string blockExtent(const Application& app) {
    float left = 1e9f;
    float top = 1e9f;
    float right = -1e9f;
    float bottom = -1e9f;
    const float half = app.board.boxSize * 0.5f;
    for (const Box& box : app.board.boxes) {
        for (int corner = 0; corner < 8; ++corner) {
            const Vec3 point{box.center.x + ((corner & 1) != 0 ? half : -half),
                             box.center.y + ((corner & 2) != 0 ? half : -half),
                             box.center.z + ((corner & 4) != 0 ? half : -half)};
            float x = 0.0f;
            float y = 0.0f;
            projectPoint(app, point, x, y);
            left = std::min(left, x);
            top = std::min(top, y);
            right = std::max(right, x);
            bottom = std::max(bottom, y);
        }
    }
    return "[" + std::to_string(left) + "," + std::to_string(top) + "," + std::to_string(right) + "," +
           std::to_string(bottom) + "]";
}

void publish(const Application& app, double frames) {
    // clang-format off
    // The object in parentheses: a comma outside them would end the macro's first argument.
    EM_ASM((Module.probe = {
            frames: $0, screen: UTF8ToString($1), gameState: $2, won: $3 !== 0, newRecord: $4 !== 0,
            eye: [$5, $6, $7], framebuffer: [$8, $9], soundVolume: $10, bestSimple: $11,
            pressedButton: $12, dragging: $13 !== 0
        }), frames, screenName(app), static_cast<int>(app.gameState), app.won, app.newRecord,
       app.camera.eye.x, app.camera.eye.y, app.camera.eye.z, app.framebufferWidth, app.framebufferHeight,
       app.settings->soundVolume, app.settings->bestTimes[0], app.board.pressedButton, app.board.dragging);
    // A call takes at most 16 arguments.
    EM_ASM((Object.assign(Module.probe, {
            distance: $0, minDistance: $1, maxDistance: $2, block: JSON.parse(UTF8ToString($3)),
            elapsed: $4, up: [$5, $6, $7], hideSaturated: $8 !== 0
        })), app.camera.distance, app.camera.minDistance, app.camera.maxDistance, blockExtent(app).c_str(),
       app.elapsedTime, app.camera.up.x, app.camera.up.y, app.camera.up.z, app.settings->hideSaturatedIndicators);
    // clang-format on
}

// The framebuffer pixel where a world point is seen, if it lies in the frame, and the game's
// own ray through that pixel (through the camera's frustum).
bool rayThrough(const Application& app, const Vec3& point, float& x, float& y, Vec3& direction) {
    const Camera& camera = app.camera;
    const float width = static_cast<float>(app.framebufferWidth);
    const float height = static_cast<float>(app.framebufferHeight);
    const Vec3 back = normalized(camera.eye - camera.target);
    const Vec3 right = normalized(cross(camera.up, back));
    const Vec3 up = cross(back, right);
    const Vec3 toPoint = point - camera.eye;
    const float depth = -dot(toPoint, back);
    if (depth <= Camera::nearPlane) {
        return false;
    }
    const float ndcX = dot(toPoint, right) * Camera::nearPlane / depth /
                       Camera::frustumRight(app.framebufferWidth, app.framebufferHeight);
    const float ndcY = dot(toPoint, up) * Camera::nearPlane / depth / Camera::frustumTop();
    x = std::round((ndcX + 1.0f) * 0.5f * width);
    y = std::round((1.0f - ndcY) * 0.5f * height);
    if (x < 1.0f || y < 1.0f || x >= width - 1.0f || y >= height - 1.0f) {
        return false;
    }
    const float px =
        (2.0f * x / width - 1.0f) * Camera::frustumRight(app.framebufferWidth, app.framebufferHeight);
    const float py = (1.0f - 2.0f * y / height) * Camera::frustumTop();
    direction = normalized(px * right + py * up - Camera::nearPlane * back);
    return true;
}

// What the board finds along a ray from the eye (pick or opening-around target), with the
// board's own ray put back afterwards.
template <typename Find> int findAlong(Board& board, const Vec3& origin, const Vec3& direction, Find find) {
    const Vec3 savedOrigin = board.rayOrigin;
    const Vec3 savedDirection = board.rayDirection;
    board.rayOrigin = origin;
    board.rayDirection = direction;
    const int found = find(board);
    board.rayOrigin = savedOrigin;
    board.rayDirection = savedDirection;
    return found;
}

// The framebuffer pixel where the box's centre is seen, if the game's pick there finds that
// box.
bool pixelOfBox(Board& board, const Application& app, int index, float& x, float& y) {
    Vec3 direction;
    if (!rayThrough(app, board.boxes[static_cast<std::size_t>(index)].center, x, y, direction)) {
        return false;
    }
    return findAlong(board, app.camera.eye, direction, [](const Board& b) { return b.pickBox(); }) == index;
}

// A framebuffer pixel where the game's opening-around target is this revealed number: its
// centre, or a point of its cube nearer the camera, whichever the target finds first.
bool pixelOfNumber(Board& board, const Application& app, int index, float& x, float& y) {
    const Camera& camera = app.camera;
    const Vec3 back = normalized(camera.eye - camera.target);
    const Vec3 right = normalized(cross(camera.up, back));
    const Vec3 up = cross(back, right);
    const Box& box = board.boxes[static_cast<std::size_t>(index)];
    const float reach = box.size * 0.35f;
    const float offsets[][2] = {{0, 0}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, -1}, {1, 1}, {-1, 1}, {1, -1}};
    for (const auto& offset : offsets) {
        Vec3 direction;
        const Vec3 point = box.center + (offset[0] * reach) * right + (offset[1] * reach) * up + reach * back;
        if (rayThrough(app, point, x, y, direction) &&
            findAlong(board, camera.eye, direction, [](const Board& b) { return b.openAroundTarget(); }) ==
                index) {
            return true;
        }
    }
    return false;
}

void publishBoxes(Application& app) {
    std::string list = "[";
    for (std::size_t i = 0; i < app.board.boxes.size(); ++i) {
        const Box& box = app.board.boxes[i];
        float x = 0.0f;
        float y = 0.0f;
        const bool seen = !box.revealed && pixelOfBox(app.board, app, static_cast<int>(i), x, y);
        float nx = 0.0f;
        float ny = 0.0f;
        const bool number = box.revealed && pixelOfNumber(app.board, app, static_cast<int>(i), nx, ny);
        list += (i == 0 ? "" : ",") + std::string("{\"bomb\":") + (box.bomb ? "true" : "false") +
                ",\"marked\":" + (box.marked ? "true" : "false") +
                ",\"revealed\":" + (box.revealed ? "true" : "false") +
                ",\"bombNeighbours\":" + std::to_string(box.bombNeighbours) +
                ",\"pixel\":" + (seen ? "[" + std::to_string(x) + "," + std::to_string(y) + "]" : "null") +
                ",\"numberPixel\":" +
                (number ? "[" + std::to_string(nx) + "," + std::to_string(ny) + "]" : "null") + "}";
    }
    list += "]";
    EM_ASM(Module.boxes = JSON.parse(UTF8ToString($0)), list.c_str());
}

void publishButtons(const Application& app) {
    std::string list = "[";
    for (const Gui::Button* button : app.currentView->buttons) {
        if (!button->visible) {
            continue;
        }
        const Gui::Rect& r = button->rect;
        list += (list.size() > 1 ? "," : "") + std::string("{\"text\":\"") + button->text + "\",\"rect\":[" +
                std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
                std::to_string(r.bottom) + "]}";
    }
    list += "]";
    EM_ASM(Module.probe.buttons = JSON.parse(UTF8ToString($0)), list.c_str());
}

} // namespace

int main() {
    const auto seed = static_cast<std::uint32_t>(
        EM_ASM_DOUBLE(return Number(new URLSearchParams(location.search).get("seed") || 1)));
    // Outlives main: the page's frames go on after main has handed them to the browser.
    struct Probe {
        Application* game = nullptr;
        double frames = 0.0;
    };
    auto* probe = new Probe;
    return playGame(
        [seed, probe](Application& application) {
            probe->game = &application;
            application.board.randomSource = [seed] { return RandomSource::withSeed(seed); };
        },
        [probe] {
            Application& app = *probe->game;
            publish(app, ++probe->frames);
            publishButtons(app);
            if (EM_ASM_INT(return Module.boxesWanted ? 1 : 0) != 0) {
                publishBoxes(app);
                EM_ASM(Module.boxesWanted = false);
            }
        });
}
