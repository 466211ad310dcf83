// A long game of scripted random input through the real window callbacks, frame after frame
// with a fixed frame time, checking the board after every frame. The seed is printed first
// and on every failure, so a run can be repeated exactly:
//   quorvel_soak --frames N [--seed S] [--checkpoint-every C]
// Without --seed, SOAK_SEED is used if set, else a seed from the random device.
//
// With --checkpoint-every (the leak guard of the build without sanitizers), the soak plays a
// steady game after its first tour, and about every C frames puts the game into one fixed
// state: the main menu over a fresh Simple board, no game running. There it reads what the
// process holds: the live blocks and bytes of operator new (the libraries' included, counted
// by LiveAllocations.cpp), the GL textures and audio buffers on the game's own lists. Every
// checkpoint must hold what the first one held: the textures and buffers exactly, the blocks
// and bytes within the slack named below once their largest single step is set aside. The
// resident size is printed beside them but not judged, since the C libraries' heaps (Mesa's
// above all) grow and shrink it on their own.
#include "app/Application.h"
#include "app/Settings.h"
#include "platform/Gl.h"
#include "support/TempFolder.h"
#ifdef QUORVEL_COUNTED_HEAP
#include "soak/LiveAllocations.h"
#endif

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <malloc.h>
#include <random>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::uint32_t seed = 0;
long frameNumber = 0;

[[noreturn]] void fail(const std::string& what) {
    std::printf("SOAK FAILED at frame %ld (seed %u): %s\n", frameNumber, seed, what.c_str());
    std::fflush(stdout);
    std::_Exit(1);
}

void check(bool condition, const std::string& what) {
    if (!condition) {
        fail(what);
    }
}

long residentBytes() {
    long pages = 0;
    long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) {
            resident = 0;
        }
        std::fclose(statm);
    }
    return resident * sysconf(_SC_PAGESIZE);
}

bool finite(const Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// What must hold after every frame, whatever the input was.
void checkInvariants(const Application& app) {
    const Board& board = app.board;
    const std::size_t count = static_cast<std::size_t>(board.countX) * board.countY * board.countZ;
    check(board.boxes.size() == count, "box count matches the grid");
    int hovered = 0;
    int marked = 0;
    int bombs = 0;
    for (const Box& box : board.boxes) {
        hovered += box.hovered ? 1 : 0;
        marked += box.marked ? 1 : 0;
        bombs += box.bomb ? 1 : 0;
    }
    // Hover: -1 is always valid, at most one box shows it, a non-negative index names that box.
    check(hovered <= 1, "at most one box is hovered");
    check(board.hoveredIndex >= -1 && board.hoveredIndex < static_cast<int>(count), "hover index in range");
    if (board.hoveredIndex >= 0) {
        check(board.boxes[static_cast<std::size_t>(board.hoveredIndex)].hovered,
              "the hover index names its box");
    }
    check(board.bombsLeft == board.bombCount - marked, "bombs left = bombs - marks");
    check(bombs == (board.bombsPlaced ? board.bombCount : 0), "bomb count");
    check(app.gameState >= NoGame && app.gameState <= Over, "game state");
    check(board.pressedButton >= -1 && board.pressedButton <= 1, "pressed button");
    check(!board.dragging || board.pressedButton != -1, "a drag has its button");
    const Camera& camera = app.camera;
    check(finite(camera.eye) && finite(camera.up) && std::isfinite(camera.distance), "camera finite");
    check(camera.distance >= camera.minDistance && camera.distance <= camera.maxDistance,
          "camera distance in range");
    check(std::fabs(length(camera.up) - 1.0f) < 1e-3f, "camera up is a unit vector");
    if (camera.gimbalLocked) {
        check(std::fabs(camera.yaw) <= 360.0f && std::fabs(camera.pitch) <= 80.0f, "locked angles in range");
    }
    check(app.elapsedTime >= 0.0 && std::isfinite(app.elapsedTime), "clock");
    const Gui::View* view = app.currentView;
    check(view->selectedIndex >= -1 && view->selectedIndex < static_cast<int>(view->buttons.size()),
          "selection in range");
}

// The keys a player can press: camera keys (held for a while), navigation, F2 and Tab.
constexpr int heldKeys[] = {GLFW_KEY_W, GLFW_KEY_A, GLFW_KEY_S, GLFW_KEY_D, GLFW_KEY_Q, GLFW_KEY_E,
                            GLFW_KEY_R, GLFW_KEY_F, GLFW_KEY_Z, GLFW_KEY_X, GLFW_KEY_1, GLFW_KEY_2,
                            GLFW_KEY_3, GLFW_KEY_4, GLFW_KEY_5, GLFW_KEY_6, GLFW_KEY_7};
constexpr int tappedKeys[] = {GLFW_KEY_UP,    GLFW_KEY_DOWN,    GLFW_KEY_LEFT,   GLFW_KEY_RIGHT,
                              GLFW_KEY_ENTER, GLFW_KEY_SPACE,   GLFW_KEY_ESCAPE, GLFW_KEY_TAB,
                              GLFW_KEY_F2,    GLFW_KEY_KP_ENTER};
// Window sizes the resizes pick from; 0 x 0 is a minimised window.
constexpr std::array<std::array<int, 2>, 7> sizes = {
    {{640, 640}, {800, 600}, {320, 480}, {1, 1}, {0, 0}, {1024, 700}, {200, 1000}}};

class Soak {
public:
    explicit Soak(Application& app) : app(app), random(seed) {
        // The soak's own containers at their largest from the start, so that the counts at
        // the checkpoints see the game and its libraries only.
        script.reserve(8192);
        held.reserve(256);
    }

    // One frame's input: a few random events, or the next step of a scripted tour.
    void input() {
        if (script.empty() && checkpointDue) {
            checkpointDue = false;
            checkpoint();
        }
        if (!script.empty()) {
            script.front()();
            script.erase(script.begin());
            return;
        }
        // Now and then the whole tour again, mid-game or wherever the player is.
        if (!steady && chance(1.0 / 4000.0)) {
            tour();
            return;
        }
        // In a steady game the options stay as the tour left them: no new drawing states.
        if (steady && app.currentView == &app.optionsMenu) {
            tap(GLFW_KEY_ESCAPE);
            return;
        }
        const int events = pick(0, 3);
        for (int i = 0; i < events; ++i) {
            randomEvent();
        }
        releaseExpiredKeys();
    }

    void frame() {
        app.drawFrame();
        glfwSwapBuffers(app.window);
        app.advance(1.0 / 60.0);
        // A quit from the menu ends the real game; the soak plays on.
        if (!app.running) {
            ++quits;
            app.running = true;
            glfwSetWindowShouldClose(app.window, GLFW_FALSE);
        }
        if (app.gameState == Over && previousState != Over) {
            (app.won ? wins : losses) += 1;
        }
        previousState = app.gameState;
    }

    // Visits every screen, every option row in both directions, every window size and every
    // difficulty, then plays each board to its end, winning where the rows allow.
    void tour() {
        for (const auto& size : sizes) {
            then([this, size] { resize(size[0], size[1]); });
        }
        then([this] { resize(640, 640); });
        toMainMenu();
        then([this] { showByKeys(app.mainMenu, 2); }); // Options
        for (int row = 0; row < 9; ++row) {
            then([this, row] { selectRow(row); });
            then([this] { tap(GLFW_KEY_RIGHT); });
            then([this] { tap(GLFW_KEY_LEFT); });
            then([this] { tap(GLFW_KEY_LEFT); });
            then([this] { tap(GLFW_KEY_RIGHT); });
        }
        toMainMenu();
        then([this] { showByKeys(app.mainMenu, 1); }); // Records
        toMainMenu();
        for (int difficulty = 0; difficulty < 3; ++difficulty) {
            toMainMenu();
            then([this] { showByKeys(app.mainMenu, 0); }); // Play
            then([this, difficulty] { showByKeys(app.difficultyMenu, difficulty); });
            // Complex ends in a loss, which shows every box of the largest board at once.
            const bool win = difficulty != 2;
            for (int step = 0; step < (win ? 600 : 300); ++step) {
                then([this, win] { playTowards(win); });
            }
        }
        toMainMenu();
    }

    // Every key and button up, then the main menu over a fresh Simple board with no game
    // running, reached by keys as a player would; two frames drawn there, then onCheckpoint
    // runs before the next frame's input.
    void checkpoint() {
        then([this] {
            for (const auto& [k, release] : held) {
                key(k, GLFW_RELEASE);
            }
            held.clear();
            button(GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE);
            button(GLFW_MOUSE_BUTTON_RIGHT, GLFW_RELEASE);
            moveTo(-10.0, -10.0);
            // Every sound once: the engine copies a clip on its first play, which a steady
            // game may reach long after the first checkpoint.
            for (std::size_t i = 0; i < app.resources.sounds.size(); ++i) {
                app.resources.playSound(static_cast<int>(i));
            }
        });
        toMainMenu();
        then([this] { showByKeys(app.mainMenu, 0); });       // Play
        then([this] { showByKeys(app.difficultyMenu, 0); }); // Simple
        then([this] {
            if (app.currentView == &app.playView) {
                tap(GLFW_KEY_ESCAPE);
            }
        });
        then([] {});
        then([] {});
        then([this] {
            check(app.currentView == &app.mainMenu && app.gameState == Ready && app.difficulty == 0 &&
                      app.board.boxes.size() == 64 && !app.board.bombsPlaced,
                  "the checkpoint shows the main menu over a fresh Simple board");
            onCheckpoint();
        });
    }

    bool idle() const { return script.empty(); }

    // Set when a checkpoint is wanted: it starts once the script in progress has ended.
    bool checkpointDue = false;
    std::function<void()> onCheckpoint;

    // After the first tour, no new window sizes, no new tours and no option changes: what the
    // software renderer sets aside for new sizes and drawing states then stays as it is, and
    // the checkpoints compare like with like.
    bool steady = false;

    int wins = 0;
    int losses = 0;
    int quits = 0;
    std::set<int> difficulties;

private:
    Application& app;
    std::mt19937 random;
    std::vector<std::function<void()>> script;
    std::vector<std::pair<int, long>> held; // key, frame of its release
    int previousState = NoGame;

    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }
    bool chance(double p) { return std::uniform_real_distribution<double>(0.0, 1.0)(random) < p; }

    void then(std::function<void()> step) { script.push_back(std::move(step)); }

    void key(int k, int action) { Callbacks::key(app.window, k, 0, action, 0); }
    void tap(int k) {
        key(k, GLFW_PRESS);
        key(k, GLFW_RELEASE);
    }
    void button(int b, int action) { Callbacks::mouseButton(app.window, b, action, 0); }
    void moveTo(double x, double y) { Callbacks::cursorPosition(app.window, x, y); }
    void resize(int width, int height) {
        Callbacks::framebufferSize(app.window, width, height);
        Callbacks::windowSize(app.window, width, height);
    }

    void toMainMenu() {
        then([this] {
            if (app.currentView != &app.mainMenu) {
                tap(GLFW_KEY_ESCAPE);
            }
        });
        then([this] {
            if (app.currentView != &app.mainMenu) {
                app.showView(app.mainMenu);
            }
        });
    }

    // Selects a menu button with Up and Down and activates it with Enter.
    void showByKeys(Gui::View& view, int index) {
        if (app.currentView != &view) {
            return;
        }
        moveTo(-10.0, -10.0); // off every button, so the keys decide
        while (view.selectedIndex != index) {
            tap(GLFW_KEY_DOWN);
        }
        tap(GLFW_KEY_ENTER);
        if (&view == &app.difficultyMenu) {
            difficulties.insert(index);
        }
    }

    void selectRow(int row) {
        Gui::View& view = *app.currentView;
        if (&view != &app.optionsMenu) {
            return;
        }
        moveTo(-10.0, -10.0);
        while (view.selectedIndex != row) {
            tap(GLFW_KEY_DOWN);
        }
    }

    // One step of deliberate play: aim somewhere over the board, and act on the box the last
    // frame picked there: to win, mark a bomb and reveal anything else; to lose, reveal all.
    void playTowards(bool win) {
        if (app.currentView != &app.playView || app.gameState == Over) {
            return;
        }
        const Board& board = app.board;
        const int index = board.hoveredIndex;
        if (index >= 0) {
            const Box& box = board.boxes[static_cast<std::size_t>(index)];
            if (!box.marked && !box.revealed) {
                const bool mark = win && board.bombsPlaced && box.bomb;
                const int b = mark ? GLFW_MOUSE_BUTTON_RIGHT : GLFW_MOUSE_BUTTON_LEFT;
                button(b, GLFW_PRESS);
                button(b, GLFW_RELEASE);
            }
        }
        if (chance(0.1)) {
            // Turn the board now and then so inner boxes come into view.
            key(GLFW_KEY_D, GLFW_PRESS);
            held.emplace_back(GLFW_KEY_D, frameNumber + pick(3, 20));
        }
        releaseExpiredKeys();
        const float w = static_cast<float>(app.framebufferWidth);
        const float h = static_cast<float>(app.framebufferHeight);
        moveTo(w * (0.2f + 0.6f * static_cast<float>(pick(0, 1000)) / 1000.0f),
               h * (0.2f + 0.6f * static_cast<float>(pick(0, 1000)) / 1000.0f));
    }

    void releaseExpiredKeys() {
        for (auto it = held.begin(); it != held.end();) {
            if (it->second <= frameNumber) {
                key(it->first, GLFW_RELEASE);
                it = held.erase(it);
            } else {
                ++it;
            }
        }
    }

    void randomEvent() {
        const int kind = pick(0, 99);
        const double w = std::max(app.framebufferWidth, 1);
        const double h = std::max(app.framebufferHeight, 1);
        if (kind < 30) {
            // Mostly inside the window, sometimes beyond its edges.
            moveTo(std::uniform_real_distribution<double>(-0.1 * w, 1.1 * w)(random),
                   std::uniform_real_distribution<double>(-0.1 * h, 1.1 * h)(random));
        } else if (kind < 45) {
            const int b = pick(0, 9) == 0 ? GLFW_MOUSE_BUTTON_MIDDLE : pick(0, 1);
            button(b, chance(0.5) ? GLFW_PRESS : GLFW_RELEASE);
        } else if (kind < 52) {
            const int b = pick(0, 1);
            button(b, GLFW_PRESS);
            button(b, GLFW_RELEASE);
        } else if (kind < 62) {
            const int k = heldKeys[pick(0, static_cast<int>(std::size(heldKeys)) - 1)];
            key(k, GLFW_PRESS);
            held.emplace_back(k, frameNumber + pick(1, 90));
        } else if (kind < 82) {
            const int k = tappedKeys[pick(0, static_cast<int>(std::size(tappedKeys)) - 1)];
            if (steady && k == GLFW_KEY_TAB) {
                return;
            }
            key(k, GLFW_PRESS);
            if (chance(0.2)) {
                key(k, GLFW_REPEAT);
            }
            key(k, GLFW_RELEASE);
        } else if (kind < 92) {
            const double steps[] = {-2.0, -1.0, -0.5, 0.5, 1.0, 2.0};
            Callbacks::scroll(app.window, 0.0, steps[pick(0, 5)]);
        } else if (kind < 96 && !steady) {
            const auto& size = sizes[static_cast<std::size_t>(pick(0, static_cast<int>(sizes.size()) - 1))];
            resize(size[0], size[1]);
        } else {
            // A difficulty straight from wherever the player is.
            then([this] {
                if (app.currentView == &app.mainMenu) {
                    showByKeys(app.mainMenu, 0);
                }
            });
            then([this] {
                if (app.currentView == &app.difficultyMenu) {
                    showByKeys(app.difficultyMenu, pick(0, 2));
                }
            });
        }
    }
};

// What the process holds at a checkpoint.
struct Holdings {
    long frame = 0;
#ifdef QUORVEL_COUNTED_HEAP
    LiveAllocations heap;
#endif
    int textures = 0;             // on the game's list with a live GL texture
    std::size_t audioBuffers = 0; // the audio engine's copies of clips
    long resident = 0;
};

// Growth of a count over the checkpoints, taken as the steps by which it passed its highest
// value so far (a count that falls and comes back has not grown).
struct Growth {
    long long highest = 0;
    long long total = 0;
    long long largestStep = 0;
    bool started = false;

    void add(long long count) {
        if (started && count > highest) {
            total += count - highest;
            largestStep = std::max(largestStep, count - highest);
        }
        highest = started ? std::max(highest, count) : count;
        started = true;
    }
    // A leak grows at every checkpoint; a library's cache grows once, when the game first
    // meets a drawing state that needs a new variant (the software renderer compiles one and
    // keeps it). So the largest single step is forgiven, and the rest must stay within slack.
    long long beyondOneStep() const { return total - largestStep; }
};

// What the counts of operator new may grow at the checkpoints, beyond their largest single
// step, without counting as a leak. Measured (three seeds, 12,000 frames): the game's own
// blocks are the same at every checkpoint, and its bytes grow by up to 192 when a label shows
// a longer text than ever before (a label keeps its largest text array); Mesa's llvmpipe adds
// 3 blocks and about 4 KiB when it compiles a variant for a drawing state first met after the
// first checkpoint, and one run gained 259 blocks and 78 KiB in one step that the same seed
// did not show again. A leak of 1 KiB every 100 frames grows both by 10 at every checkpoint.
constexpr long long heapBlockSlack = 8;
constexpr long long heapByteSlack = 8 * 1024;

Holdings holdings(const Application& app) {
    Holdings now;
    now.frame = frameNumber;
#ifdef QUORVEL_COUNTED_HEAP
    now.heap = liveAllocations();
#endif
    for (const auto& texture : app.resources.textures) {
        now.textures += texture->textureId != 0 && glIsTexture(texture->textureId) == GL_TRUE ? 1 : 0;
    }
    now.audioBuffers = app.resources.engine.bufferCount();
    now.resident = residentBytes();
    return now;
}

void print(const Holdings& h) {
    std::printf("soak: checkpoint at frame %ld:", h.frame);
#ifdef QUORVEL_COUNTED_HEAP
    std::printf(" operator new %lld blocks, %lld bytes;", h.heap.blocks, h.heap.bytes);
#endif
    std::printf(" %d textures, %zu audio buffers; resident %.2f MiB\n", h.textures, h.audioBuffers,
                h.resident / 1048576.0);
    std::fflush(stdout);
}

#ifdef QUORVEL_COUNTED_HEAP
Growth heapBlocks;
Growth heapBytes;
#endif

// The heap's growth within its slack; textures and audio buffers exactly as at the first
// checkpoint.
void judge(const Holdings& first, const Holdings& now) {
#ifdef QUORVEL_COUNTED_HEAP
    heapBlocks.add(now.heap.blocks);
    heapBytes.add(now.heap.bytes);
    check(heapBlocks.beyondOneStep() <= heapBlockSlack && heapBytes.beyondOneStep() <= heapByteSlack,
          "operator new grew by " + std::to_string(heapBlocks.total) + " blocks and " +
              std::to_string(heapBytes.total) + " bytes since frame " + std::to_string(first.frame) +
              ", by " + std::to_string(heapBlocks.beyondOneStep()) + " blocks and " +
              std::to_string(heapBytes.beyondOneStep()) + " bytes beyond its largest step (slack " +
              std::to_string(heapBlockSlack) + " blocks, " + std::to_string(heapByteSlack) + " bytes)");
#endif
    check(now.textures == first.textures,
          "GL textures: " + std::to_string(now.textures) + ", were " + std::to_string(first.textures));
    check(now.audioBuffers == first.audioBuffers, "audio buffers: " + std::to_string(now.audioBuffers) +
                                                      ", were " + std::to_string(first.audioBuffers));
}

} // namespace

int main(int argc, char** argv) {
    long frames = 20000;
    long checkpointEvery = 0;
    bool seedGiven = false;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--frames") {
            frames = std::strtol(argv[i + 1], nullptr, 10);
        } else if (option == "--seed") {
            seed = static_cast<std::uint32_t>(std::strtoul(argv[i + 1], nullptr, 10));
            seedGiven = true;
        } else if (option == "--checkpoint-every") {
            checkpointEvery = std::strtol(argv[i + 1], nullptr, 10);
        }
    }
    if (!seedGiven) {
        const char* fromEnvironment = std::getenv("SOAK_SEED");
        seed = fromEnvironment != nullptr && fromEnvironment[0] != '\0'
                   ? static_cast<std::uint32_t>(std::strtoul(fromEnvironment, nullptr, 10))
                   : std::random_device{}();
    }
    std::printf("soak: %ld frames, seed %u (repeat with --seed %u)\n", frames, seed, seed);
    std::fflush(stdout);
    // No sound anyone hears; the engine still runs.
    setenv("ALSOFT_DRIVERS", "null", 0);

    TempFolder data;
    Settings settings;
    settings.dataFolder = data.withSlash();
    settings.resourcesFolder = QUORVEL_RESOURCES_DIR;
    std::vector<Holdings> checkpoints;
    checkpoints.reserve(64);
    {
        Application app(settings);
        if (app.start() != -1) {
            fail("the window did not open");
        }
        // The real window is kept small, so the software renderer fills few pixels; the game
        // hears of sizes only through the callbacks the soak makes (events are never polled).
        glfwSetWindowSize(app.window, 96, 96);
        std::mt19937 bombSeeds(seed ^ 0x9E3779B9u);
        app.board.randomSource = [&bombSeeds] { return RandomSource::withSeed(bombSeeds()); };
        Soak soak(app);
        soak.steady = checkpointEvery > 0;
        soak.onCheckpoint = [&app, &checkpoints] {
            checkpoints.push_back(holdings(app));
            print(checkpoints.back());

            judge(checkpoints.front(), checkpoints.back());
        };
        soak.tour();
        for (frameNumber = 1; frameNumber <= frames; ++frameNumber) {
            soak.input();
            soak.frame();
            checkInvariants(app);
            if (checkpointEvery > 0 && frameNumber % checkpointEvery == 0) {
                soak.checkpointDue = true;
            }
            if (frameNumber % 2000 == 0) {
                std::printf("soak: frame %ld, resident %.2f MiB, heap in use %.2f MiB\n", frameNumber,
                            residentBytes() / 1048576.0,
                            static_cast<double>(mallinfo2().uordblks) / 1048576.0);
                std::fflush(stdout);
            }
        }
        std::printf("soak: %ld frames done; wins %d, losses %d, quits %d, difficulties played %zu\n", frames,
                    soak.wins, soak.losses, soak.quits, soak.difficulties.size());
        check(soak.wins > 0 && soak.losses > 0 && soak.difficulties.size() == 3,
              "every difficulty played, a win and a loss");
        if (checkpointEvery > 0) {
            check(checkpoints.size() >= 3, "at least three checkpoints reached");
        }
        app.teardown();
    }
    std::fflush(stdout);
    return 0;
}
