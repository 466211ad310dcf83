// Plans an opening around a number in a seeded Simple game at 640 x 640, for a script that
// plays it on the real game: the game's own code runs here without a window, fed the same
// cursor positions and clicks through the window callbacks, with the pick rays made from
// the frame the game would draw. Prints one step per line, window pixels from the top left:
//   reveal X Y    a left click
//   mark X Y      a right click
//   open X Y      the middle click on the number
//   check X Y     a pixel that shows one of the number's closed neighbours before the middle
//                 click, and something else after it
// and nothing (exit code 1) when no number of that game can be opened around from this camera.
// Usage: open_around_plan <seed> <resources folder>
#include "app/Application.h"
#include "gui/DifficultyMenuView.h"
#include "support/OpenAround.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int size = 640;

struct Pixel {
    int x = 0;
    int y = 0;
};

class Plan {
public:
    Plan(std::uint32_t seed, const std::string& resources) {
        settings.resetToDefaults();
        settings.resourcesFolder = resources;
        app = std::make_unique<Application>(settings);
        app->framebufferWidth = size;
        app->framebufferHeight = size;
        app->windowWidth = size;
        app->windowHeight = size;
        app->board.randomSource = [seed] { return RandomSource::withSeed(seed); };
        app->difficultyMenu.startGame(0);
        drawFrame();
    }

    Board& board() { return app->board; }

    // What a drawn frame leaves for the pick rays.
    void drawFrame() {
        board().drawnView = DrawnView{Camera::frustumRight(size, size),
                                      Camera::frustumTop(),
                                      Camera::nearPlane,
                                      Camera::farPlane,
                                      app->camera.viewMatrix(),
                                      size,
                                      size};
    }
    void pointAt(Pixel p) {
        Callbacks::cursorPosition(nullptr, p.x, p.y);
        board().refreshRay();
        board().refreshHover();
    }
    void click(Pixel p, int button) {
        pointAt(p);
        Callbacks::mouseButton(nullptr, button, 1, 0);
        Callbacks::mouseButton(nullptr, button, 0, 0);
    }

    // The first pixel, from the middle of the window outward, for which `hit` holds with a
    // margin of 3 pixels on every side.
    template <typename Hit> std::optional<Pixel> find(Hit hit) {
        const int margin = 3;
        std::optional<Pixel> best;
        long bestDistance = 0;
        for (int y = 8; y < size - 8; y += 2) {
            for (int x = 8; x < size - 8; x += 2) {
                const long d = static_cast<long>(x - size / 2) * (x - size / 2) +
                               static_cast<long>(y - size / 2) * (y - size / 2);
                if (best && d >= bestDistance) {
                    continue;
                }
                if (hit({x, y}) && hit({x - margin, y}) && hit({x + margin, y}) && hit({x, y - margin}) &&
                    hit({x, y + margin})) {
                    best = Pixel{x, y};
                    bestDistance = d;
                }
            }
        }
        return best;
    }
    std::optional<Pixel> pixelOf(int index) {
        return find([&](Pixel p) {
            pointAt(p);
            return board().pickBox() == index;
        });
    }
    std::optional<Pixel> targetPixelOf(int index) {
        return find([&](Pixel p) {
            pointAt(p);
            return board().openAroundTarget() == index;
        });
    }

    Settings settings;
    std::unique_ptr<Application> app;
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: open_around_plan <seed> <resources folder>\n");
        return 2;
    }
    Plan plan(static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10)), argv[2]);
    std::vector<std::string> steps;
    const auto step = [&](const char* what, Pixel p) {
        steps.push_back(std::string(what) + " " + std::to_string(p.x) + " " + std::to_string(p.y));
    };

    const Pixel first{size / 2, size / 2};
    plan.click(first, 0);
    step("reveal", first);
    if (plan.app->gameState != Running) {
        return 1;
    }
    for (const OpeningPlan& candidate : openingPlans(plan.board(), OpeningKind::Spreading)) {
        std::vector<Pixel> marks;
        for (const int n : candidate.marks) {
            if (const std::optional<Pixel> p = plan.pixelOf(n)) {
                marks.push_back(*p);
            }
        }
        if (marks.size() != candidate.marks.size() || !plan.targetPixelOf(candidate.number)) {
            continue;
        }
        for (const Pixel& p : marks) {
            plan.click(p, 1);
            step("mark", p);
        }
        const std::optional<Pixel> at = plan.targetPixelOf(candidate.number);
        if (!at) {
            return 1;
        }
        std::vector<std::pair<int, Pixel>> shown;
        for (const int n : closedNeighbours(plan.board(), candidate.number)) {
            if (const std::optional<Pixel> p = plan.pixelOf(n)) {
                shown.emplace_back(n, *p);
            }
        }
        plan.click(*at, 2);
        step("open", *at);
        int checks = 0;
        for (const auto& [n, p] : shown) {
            if (plan.board().boxes[static_cast<std::size_t>(n)].revealed) {
                step("check", p);
                ++checks;
            }
        }
        if (plan.app->gameState != Running || checks == 0) {
            return 1;
        }
        for (const std::string& line : steps) {
            std::printf("%s\n", line.c_str());
        }
        return 0;
    }
    return 1;
}
