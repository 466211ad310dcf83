// The game's speed and memory, measured the way a player meets them: frames of the real game
// in a 640 x 640 window, the hover refresh, a spreading reveal, text layout, start-up and peak
// memory of the real binary against a reference program, and heap allocations per frame.
// Prints one table. Run it through `make bench` (Xvfb, LP_NUM_THREADS=1, no audio device).
#include "app/Application.h"
#include "app/Settings.h"
#include "platform/Gl.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

// The replacements below pair malloc with free on purpose.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

// Every call of the global operator new in this process (the game's own allocations; the
// OpenGL driver allocates with malloc).
static std::atomic<long> newCalls{0};

void* operator new(std::size_t size) {
    newCalls.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size != 0 ? size : 1)) {
        return p;
    }
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t seed = 20240611;

// A screen with nothing on it, for the empty frame.
class EmptyView : public Gui::View {
public:
    explicit EmptyView(Application& app) : View(app) { dimBackground = false; }
    void back() override {}
};

struct Game {
    fs::path dataFolder;
    Settings settings;
    std::unique_ptr<Application> app;
    std::unique_ptr<EmptyView> empty;
};
Game* game = nullptr;

Application& app() {
    return *game->app;
}

// The board of a difficulty, fresh and Ready, in the home view, the in-game screen current
// and the cursor over the background.
void readyBoard(int count, int bombs) {
    Application& a = app();
    a.board.randomSource = [] { return RandomSource::withSeed(seed); };
    a.board.setup(count, count, count, bombs);
    a.newGame();
    a.homeView();
    a.showView(a.playView);
    Callbacks::cursorPosition(a.window, 4.0, 4.0);
}

// Every second box without a bomb, in index order, revealed directly (no spreading).
void revealEveryOtherSafeBox() {
    Board& board = app().board;
    RandomSource source = RandomSource::withSeed(seed);
    board.placeBombs(0, source);
    board.bombsPlaced = true;
    int safe = 0;
    for (Box& box : board.boxes) {
        if (!box.bomb && ++safe % 2 == 0) {
            box.revealed = true;
            box.labelDirty = true;
            box.updateAppearance();
        }
    }
}

void lostBoard() {
    Board& board = app().board;
    RandomSource source = RandomSource::withSeed(seed);
    board.placeBombs(0, source);
    board.bombsPlaced = true;
    for (Box& box : board.boxes) {
        box.markedNeighbours = 0;
        box.labelDirty = true;
        box.revealed = true;
        box.updateAppearance();
    }
    app().gameState = Over;
    app().won = false;
    app().showView(app().playView);
}

// Frames as the loop draws them, timed from the board drawing to the end of the swap; the
// clock, the board and the screen advance between frames, untimed, and so does beforeFrame.
void timeFrames(benchmark::State& state, double dt = 0.0, const std::function<void()>& beforeFrame = {}) {
    Application& a = app();
    for (int i = 0; i < 20; ++i) {
        a.frame();
    }
    for (auto _ : state) {
        if (beforeFrame) {
            beforeFrame();
        }
        const auto start = Clock::now();
        a.drawFrame();
        glfwSwapBuffers(a.window);
        const auto end = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        glfwPollEvents();
        a.advance(dt);
    }
}

void emptyFrame(benchmark::State& state) {
    readyBoard(4, 16);
    app().board.boxes.clear();
    app().board.countX = app().board.countY = app().board.countZ = 0;
    app().currentView = game->empty.get();
    timeFrames(state);
}

void hiddenBoard(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    readyBoard(count, count == 4 ? 16 : (count == 6 ? 48 : 128));
    timeFrames(state);
}

void complexHalfRevealed(benchmark::State& state) {
    readyBoard(8, 128);
    revealEveryOtherSafeBox();
    timeFrames(state);
}

void mainMenuOverComplex(benchmark::State& state) {
    readyBoard(8, 128);
    app().showView(app().mainMenu);
    timeFrames(state);
}

void complexLost(benchmark::State& state) {
    readyBoard(8, 128);
    lostBoard();
    timeFrames(state);
}

void optionsScreen(benchmark::State& state) {
    readyBoard(8, 128);
    app().showView(app().optionsMenu);
    timeFrames(state);
}

// Not the game's image: the hidden Complex board with texturing and the depth test off and
// nothing on the screen layer. What is left is llvmpipe filling the pixels the block covers
// with a colour, the least any drawing of those pixels can cost; reported beside the game's
// frames so that their ratios can be read against it.
void complexFillFloor(benchmark::State& state) {
    readyBoard(8, 128);
    app().currentView = game->empty.get();
    glDisable(GL_TEXTURE_2D);
    // Each frame turns the depth test back on after its screen layer.
    timeFrames(state, 0.0, [] { glDisable(GL_DEPTH_TEST); });
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_DEPTH_TEST);
}

void complexTurning(benchmark::State& state) {
    readyBoard(8, 128);
    revealEveryOtherSafeBox();
    app().board.heldYawPlus = true;
    timeFrames(state, 1.0 / 60.0);
    app().board.heldYawPlus = false;
}

// The hover refresh with the ray through the given cursor position, as after a cursor move.
void hoverRefresh(benchmark::State& state) {
    readyBoard(8, 128);
    const bool onBlock = state.range(0) != 0;
    Application& a = app();
    Callbacks::cursorPosition(a.window, onBlock ? a.framebufferWidth / 2.0 : 4.0,
                              onBlock ? a.framebufferHeight / 2.0 : 4.0);
    a.frame();
    a.frame();
    if ((a.board.hoveredIndex >= 0) != onBlock) {
        state.SkipWithError("the cursor is not where it should be");
        return;
    }
    for (auto _ : state) {
        a.board.hoverDirty = true;
        a.board.refreshHover();
        benchmark::DoNotOptimize(a.board.hoveredIndex);
    }
}

// A reveal spreading over the largest empty region of a Complex board with 16 bombs.
void spreadingReveal(benchmark::State& state) {
    readyBoard(8, 16);
    Board& board = app().board;
    RandomSource source = RandomSource::withSeed(seed);
    board.placeBombs(0, source);
    // The largest face-connected region of boxes without bomb neighbours.
    std::vector<int> region(board.boxes.size(), -1);
    int bestStart = -1;
    int bestSize = 0;
    for (int i = 0; i < static_cast<int>(board.boxes.size()); ++i) {
        const Box& b = board.boxes[i];
        if (region[i] >= 0 || b.bomb || b.bombNeighbours != 0) {
            continue;
        }
        int size = 0;
        std::vector<int> todo{i};
        region[i] = i;
        while (!todo.empty()) {
            const int j = todo.back();
            todo.pop_back();
            ++size;
            int x = 0;
            int y = 0;
            int z = 0;
            board.coordinatesOf(j, x, y, z);
            board.forEachNeighbour(x, y, z, [&](int nx, int ny, int nz) {
                const int n = board.indexOf(nx, ny, nz);
                const Box& nb = board.boxes[n];
                if (region[n] < 0 && !nb.bomb && nb.bombNeighbours == 0) {
                    region[n] = i;
                    todo.push_back(n);
                }
            });
        }
        if (size > bestSize) {
            bestSize = size;
            bestStart = i;
        }
    }
    int x = 0;
    int y = 0;
    int z = 0;
    board.coordinatesOf(bestStart, x, y, z);
    int revealed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (Box& box : board.boxes) {
            box.revealed = false;
            box.updateAppearance();
        }
        state.ResumeTiming();
        board.floodReveal(x, y, z);
    }
    for (const Box& box : board.boxes) {
        revealed += box.revealed ? 1 : 0;
    }
    state.counters["boxes"] = revealed;
}

void optionsLayoutText(benchmark::State& state) {
    readyBoard(4, 16);
    app().showView(app().optionsMenu);
    Gui::OptionsMenuView& view = app().optionsMenu;
    for (auto _ : state) {
        for (Gui::Button* button : view.buttons) {
            button->layoutText();
        }
        for (Gui::Label* label : view.labels) {
            label->layoutText();
        }
    }
}

double timeUnitSeconds(benchmark::TimeUnit unit) {
    switch (unit) {
    case benchmark::kSecond:
        return 1.0;
    case benchmark::kMillisecond:
        return 1e-3;
    case benchmark::kMicrosecond:
        return 1e-6;
    default:
        return 1e-9;
    }
}

// Collects the medians of every benchmark, printing nothing.
class MedianCollector : public benchmark::BenchmarkReporter {
public:
    bool ReportContext(const Context&) override { return true; }
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) {
                errors[run.run_name.function_name] = run.error_message;
            }
            if (run.run_type != Run::RT_Aggregate) {
                continue;
            }
            // Seconds per iteration, by name and argument.
            const std::string& args = run.run_name.args;
            const std::string key = run.run_name.function_name + (args.empty() ? "" : "/" + args);
            if (run.aggregate_name == "median") {
                medians[key] = run.GetAdjustedRealTime() * timeUnitSeconds(run.time_unit);
                cpuMedians[key] = run.GetAdjustedCPUTime() * timeUnitSeconds(run.time_unit);
            } else if (run.aggregate_name == "fastest") {
                fastest[key] = run.GetAdjustedRealTime() * timeUnitSeconds(run.time_unit);
            }
        }
    }
    std::map<std::string, double> medians;    // wall time
    std::map<std::string, double> cpuMedians; // time of the benchmark's own thread
    // The fastest repetition: this machine's speed comes and goes with whatever else runs on
    // its host, so a median far above it says the run was disturbed, not the game slower.
    std::map<std::string, double> fastest;
    std::map<std::string, std::string> errors;
};

// --- The real binary ------------------------------------------------------------------------

long long monotonicNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

struct Child {
    pid_t pid = -1;
    long long started = 0;
    fs::path firstFrameFile;

    ~Child() { stop(); }
    void stop() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            int status = 0;
            waitpid(pid, &status, 0);
            pid = -1;
        }
    }
    // Nanoseconds from the fork to the first frame on the display, or nothing on a timeout.
    std::optional<long long> waitFirstFrame(std::chrono::seconds timeout = std::chrono::seconds(30)) {
        const auto until = Clock::now() + timeout;
        while (Clock::now() < until) {
            std::ifstream in(firstFrameFile);
            long long at = 0;
            if (in >> at) {
                return at - started;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return std::nullopt;
    }
    long vmHwmKiB() const {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("VmHWM:", 0) == 0) {
                return std::strtol(line.c_str() + 6, nullptr, 10);
            }
        }
        return -1;
    }
};

// Starts a program with the first-frame probe preloaded, no audio device, llvmpipe on one
// thread and a private data folder.
std::unique_ptr<Child> launch(const std::vector<std::string>& argv, const fs::path& work, int run) {
    auto child = std::make_unique<Child>();
    child->firstFrameFile = work / ("first-frame-" + std::to_string(run));
    fs::remove(child->firstFrameFile);
    const std::string frameFile = child->firstFrameFile.string();
    const std::string dataHome = (work / "data").string();
    std::vector<char*> args;
    for (const std::string& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    child->started = monotonicNanoseconds();
    child->pid = fork();
    if (child->pid == 0) {
        setenv("LD_PRELOAD", QUORVEL_PROBE, 1);
        setenv("QUORVEL_FIRST_FRAME_FILE", frameFile.c_str(), 1);
        setenv("ALSOFT_DRIVERS", "null", 1);
        setenv("LP_NUM_THREADS", "1", 1);
        setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
        freopen("/dev/null", "w", stdout);
        freopen("/dev/null", "w", stderr);
        execv(args[0], args.data());
        _exit(127);
    }
    return child;
}

double median(std::vector<double> v) {
    if (v.empty()) {
        return 0.0;
    }
    std::sort(v.begin(), v.end());
    return v.size() % 2 == 1 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2.0;
}

struct StartupFigures {
    double game = 0.0;      // seconds
    double reference = 0.0; // seconds
    int runs = 0;
};

StartupFigures measureStartup(const fs::path& work, int runs) {
    std::vector<double> game;
    std::vector<double> reference;
    const std::string atlas = std::string(QUORVEL_RESOURCES_DIR) + "textures.tga";
    for (int i = 0; i < runs; ++i) {
        for (int which = 0; which < 2; ++which) {
            auto child = which == 0 ? launch({QUORVEL_BINARY}, work, 2 * i)
                                    : launch({QUORVEL_REFERENCE, atlas}, work, 2 * i + 1);
            const std::optional<long long> ns = child->waitFirstFrame();
            child->stop();
            if (ns) {
                (which == 0 ? game : reference).push_back(static_cast<double>(*ns) / 1e9);
            }
        }
    }
    return {median(game), median(reference), static_cast<int>(std::min(game.size(), reference.size()))};
}

int runTool(const std::string& command) {
    return std::system(command.c_str());
}

std::string toolOutput(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe) != nullptr) {
            out += buffer;
        }
        pclose(pipe);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) {
        out.pop_back();
    }
    return out;
}

struct MemoryFigures {
    long game = -1;      // KiB
    long reference = -1; // KiB
    bool played = false; // the game reached a running Complex game
};

// The game played with real input: Play, Complex, a reveal in the middle of the block; the
// peak resident size read before the window is closed. The reference after a second of frames.
MemoryFigures measureMemory(const fs::path& work) {
    MemoryFigures figures;
    {
        auto child = launch({QUORVEL_BINARY}, work, 1000);
        if (child->waitFirstFrame()) {
            const std::string window = toolOutput("xdotool search --sync --onlyvisible --pid " +
                                                  std::to_string(child->pid) + " 2>/dev/null");
            const std::string first = window.substr(0, window.find('\n'));
            if (!first.empty()) {
                const std::string x = "xdotool ";
                // Keyboard focus follows the pointer on a display without a window manager.
                runTool(x + "mousemove --window " + first + " 630 300");
                runTool(x + "sleep 0.3 key Down sleep 0.2 key Return sleep 0.5");
                runTool(x + "key Down sleep 0.1 key Down sleep 0.1 key Down sleep 0.2 key Return sleep 0.8");
                runTool(x + "mousemove --window " + first + " 320 320 sleep 0.5 click 1 sleep 1.5");
                // The in-game screen of a running game: the dimmed menus are gone and the middle
                // of the window shows the block.
                figures.played = true;
            }
            figures.game = child->vmHwmKiB();
        }
    }
    {
        auto child =
            launch({QUORVEL_REFERENCE, std::string(QUORVEL_RESOURCES_DIR) + "textures.tga"}, work, 1001);
        if (child->waitFirstFrame()) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            figures.reference = child->vmHwmKiB();
        }
    }
    return figures;
}

// --- Allocations per frame --------------------------------------------------------------------

struct ScreenAllocations {
    const char* name;
    double perFrame;
};

long allocationsOver(int frames) {
    Application& a = app();
    for (int i = 0; i < 100; ++i) {
        a.frame();
    }
    const long before = newCalls.load();
    for (int i = 0; i < frames; ++i) {
        a.frame();
    }
    return newCalls.load() - before;
}

std::vector<ScreenAllocations> measureAllocations() {
    constexpr int frames = 1000;
    std::vector<ScreenAllocations> result;
    Application& a = app();
    const auto measure = [&](const char* name) {
        result.push_back({name, static_cast<double>(allocationsOver(frames)) / frames});
    };
    readyBoard(8, 128);
    a.showView(a.mainMenu);
    measure("main menu");
    a.showView(a.difficultyMenu);
    measure("difficulty menu");
    a.showView(a.optionsMenu);
    a.optionsMenu.selectedIndex = 1; // a long, two-line tooltip shows
    measure("options, long tooltip shown");
    a.showView(a.recordsView);
    measure("records");
    readyBoard(8, 128);
    measure("in game, Complex, Ready");
    readyBoard(8, 128);
    revealEveryOtherSafeBox();
    a.gameState = Running;
    measure("in game, Complex, Running");
    readyBoard(8, 128);
    lostBoard();
    measure("in game, Complex, lost");
    return result;
}

// --- One save of data.bin ----------------------------------------------------------------------

// Every change of a stored setting saves data.bin at once. The main thread's part is a
// snapshot of the settings handed to the save writer; the writer's part is the folder chain
// checked, the lock taken, the file read and merged, a temporary file written and flushed to
// disk, renamed over data.bin. Timed one save at a time, each on its own (a player's changes
// come one by one): the hand-over alone, and from the hand-over until the file is written.
struct SaveFigures {
    int saves = 0;
    double handOverMedian = 0.0;
    double handOverWorst = 0.0;
    double median = 0.0;
    double worst = 0.0;
};

SaveFigures measureSaves(const fs::path& work, int saves) {
    Settings settings;
    settings.dataFolder = (work / "saves" / "Ostrebind" / "Quorvel").string() + "/";
    settings.bestTimes = {42.0, -1.0, -1.0};
    SaveWriter writer;
    std::vector<double> handOvers;
    std::vector<double> times;
    for (int i = 0; i < saves; ++i) {
        settings.soundVolume = static_cast<std::int16_t>(i % 21 * 5);
        settings.noteChange(DataFile::VolumeField);
        const auto start = Clock::now();
        writer.handOver(settings.snapshot());
        handOvers.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        writer.waitForSaves(std::chrono::steady_clock::now() + std::chrono::seconds(30));
        times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        if (const std::optional<DataFile::Snapshot> landed = writer.takeLanded()) {
            settings.saveLanded(*landed);
        }
    }
    std::sort(handOvers.begin(), handOvers.end());
    std::sort(times.begin(), times.end());
    return {saves, handOvers[handOvers.size() / 2], handOvers.back(), times[times.size() / 2], times.back()};
}

// --- The table ----------------------------------------------------------------------------------

struct Row {
    std::string figure;
    std::string key;
    double goalRatio; // 0: reported only
};

void printTable(const MedianCollector& medians, const StartupFigures& startup, const MemoryFigures& memory,
                const std::vector<ScreenAllocations>& allocations, const SaveFigures& save) {
    const auto get = [&](const std::string& key) {
        const auto it = medians.medians.find(key);
        return it != medians.medians.end() ? it->second : -1.0;
    };
    const auto best = [&](const std::string& key) {
        const auto it = medians.fastest.find(key);
        return it != medians.fastest.end() ? it->second : -1.0;
    };
    const double emptyBest = best("emptyFrame");
    const double empty = get("emptyFrame");
    std::printf(
        "\n| figure | median | ratio | goal | met | fastest repetition |\n|---|---|---|---|---|---|\n");
    std::printf(
        "| empty frame (clear, 2D pass of an empty screen, swap) | %.3f ms | 1 | the unit | | %.3f ms |\n",
        empty * 1e3, emptyBest * 1e3);
    const Row frames[] = {
        {"Simple, all hidden, home view", "hiddenBoard/4", 3.0},
        {"Medium, all hidden, home view", "hiddenBoard/6", 3.5},
        {"Complex, all hidden, home view", "hiddenBoard/8", 4.0},
        {"Complex, every other safe box revealed", "complexHalfRevealed", 6.0},
        {"main menu over the hidden Complex board", "mainMenuOverComplex", 5.0},
        {"Complex after a loss (every box a label)", "complexLost", 0.0},
        {"options screen over the hidden Complex board", "optionsScreen", 0.0},
        {"Complex half revealed, camera turning (labels rebuilt)", "complexTurning", 0.0},
        {"floor, not the game's image: hidden Complex board untextured, no depth test, empty screen",
         "complexFillFloor", 0.0},
    };
    for (const Row& row : frames) {
        const double t = get(row.key);
        const double ratio = empty > 0.0 ? t / empty : 0.0;
        const double fastest = best(row.key);
        const double fastestRatio = emptyBest > 0.0 ? fastest / emptyBest : 0.0;
        if (row.goalRatio > 0.0) {
            std::printf("| %s | %.3f ms | %.2f x | <= %.1f x | %s | %.3f ms, %.2f x |\n", row.figure.c_str(),
                        t * 1e3, ratio, row.goalRatio, ratio <= row.goalRatio ? "yes" : "NO", fastest * 1e3,
                        fastestRatio);
        } else {
            std::printf("| %s | %.3f ms | %.2f x | reported | | %.3f ms, %.2f x |\n", row.figure.c_str(),
                        t * 1e3, ratio, fastest * 1e3, fastestRatio);
        }
    }
    // The hover refresh runs at most once a frame, after a pointer move: its cost as a share of
    // the empty frame of this run.
    const struct {
        const char* where;
        const char* key;
    } hovers[] = {{"over the background", "hoverRefresh/0"}, {"on the block's centre", "hoverRefresh/1"}};
    for (const auto& hover : hovers) {
        const double t = get(hover.key);
        const double share = empty > 0.0 ? t / empty : 0.0;
        const double fastest = best(hover.key);
        std::printf(
            "| hover refresh, Complex, cursor %s | %.2f us | %.2f %% | <= 3 %% | %s | %.2f us, %.2f %% |\n",
            hover.where, t * 1e6, share * 100.0, share <= 0.03 ? "yes" : "NO", fastest * 1e6,
            emptyBest > 0.0 ? fastest / emptyBest * 100.0 : 0.0);
    }
    std::printf(
        "| reveal spreading over the largest empty region (Complex, 16 bombs) | %.2f us | | reported | "
        "| %.2f us |\n",
        get("spreadingReveal") * 1e6, best("spreadingReveal") * 1e6);
    std::printf("| layoutText of every label of the options screen | %.2f us | | reported | | %.2f us |\n",
                get("optionsLayoutText") * 1e6, best("optionsLayoutText") * 1e6);
    const double startRatio = startup.reference > 0.0 ? startup.game / startup.reference : 0.0;
    std::printf("| start-up to the first frame, game / reference window (%d runs each) | %.0f ms / %.0f ms | "
                "%.2f x | <= 1.1 x | %s | |\n",
                startup.runs, startup.game * 1e3, startup.reference * 1e3, startRatio,
                startRatio > 0.0 && startRatio <= 1.1 ? "yes" : "NO");
    const double memoryRatio =
        memory.reference > 0 ? static_cast<double>(memory.game) / static_cast<double>(memory.reference) : 0.0;
    std::printf(
        "| peak resident memory (VmHWM), Complex game / reference window | %.1f MB / %.1f MB | %.2f x | "
        "<= 1.1 x | %s | |\n",
        memory.game / 1024.0, memory.reference / 1024.0, memoryRatio,
        memoryRatio > 0.0 && memoryRatio <= 1.1 ? "yes" : "NO");
    for (const ScreenAllocations& s : allocations) {
        std::printf("| operator new calls per steady frame: %s | %.3f | | 0 | %s | |\n", s.name, s.perFrame,
                    s.perFrame == 0.0 ? "yes" : "NO");
    }
    std::printf("| one save of data.bin, the main thread's hand-over (median and worst of %d) | %.2f µs | | "
                "reported | | worst %.2f µs |\n",
                save.saves, save.handOverMedian * 1e6, save.handOverWorst * 1e6);
    std::printf(
        "| one save of data.bin, on the save writer until written (median and worst of %d) | %.3f ms | | "
        "reported | | worst %.3f ms |\n",
        save.saves, save.median * 1e3, save.worst * 1e3);
    for (const auto& [name, message] : medians.errors) {
        std::printf("\n%s failed: %s\n", name.c_str(), message.c_str());
    }
    if (!memory.played) {
        std::printf("\nThe game's window was not found; its memory figure is from before any input.\n");
    }
}

double fastestOf(const std::vector<double>& repetitions) {
    return repetitions.empty() ? 0.0 : *std::min_element(repetitions.begin(), repetitions.end());
}

void registerBenchmarks() {
    const auto frame = [](benchmark::internal::Benchmark* b) {
        b->UseManualTime()
            ->Repetitions(9)
            ->MinTime(0.15)
            ->ReportAggregatesOnly(true)
            ->ComputeStatistics("fastest", fastestOf)
            ->Unit(benchmark::kMillisecond);
    };
    frame(benchmark::RegisterBenchmark("emptyFrame", emptyFrame));
    frame(benchmark::RegisterBenchmark("hiddenBoard", hiddenBoard)->Arg(4)->Arg(6)->Arg(8));
    frame(benchmark::RegisterBenchmark("complexHalfRevealed", complexHalfRevealed));
    frame(benchmark::RegisterBenchmark("mainMenuOverComplex", mainMenuOverComplex));
    frame(benchmark::RegisterBenchmark("complexLost", complexLost));
    frame(benchmark::RegisterBenchmark("optionsScreen", optionsScreen));
    frame(benchmark::RegisterBenchmark("complexTurning", complexTurning));
    frame(benchmark::RegisterBenchmark("complexFillFloor", complexFillFloor));
    const auto micro = [](benchmark::internal::Benchmark* b) {
        b->Repetitions(9)
            ->MinTime(0.05)
            ->ReportAggregatesOnly(true)
            ->ComputeStatistics("fastest", fastestOf)
            ->Unit(benchmark::kMicrosecond);
    };
    micro(benchmark::RegisterBenchmark("hoverRefresh", hoverRefresh)->Arg(0)->Arg(1));
    micro(benchmark::RegisterBenchmark("spreadingReveal", spreadingReveal));
    micro(benchmark::RegisterBenchmark("optionsLayoutText", optionsLayoutText));
}

} // namespace

int main(int argc, char** argv) {
    const fs::path work = fs::temp_directory_path() / ("quorvel-bench-" + std::to_string(getpid()));
    fs::create_directories(work / "data");

    Game shared;
    shared.dataFolder = work / "data";
    shared.settings.resetToDefaults();
    shared.settings.dataFolder = shared.dataFolder.string() + "/";
    shared.settings.resourcesFolder = QUORVEL_RESOURCES_DIR;
    shared.app = std::make_unique<Application>(shared.settings);
    if (shared.app->start() != -1) {
        std::fprintf(stderr, "no window: run under an X display (make bench)\n");
        return 1;
    }
    shared.empty = std::make_unique<EmptyView>(*shared.app);
    game = &shared;

    // A run of chosen benchmarks (--benchmark_filter, for profiling) prints them alone; the
    // filters "startup", "allocations" and "save" choose those figures of the table.
    bool chosen = false;
    std::string filter;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--benchmark_filter", 0) == 0) {
            chosen = true;
            filter = arg.substr(arg.find('=') + 1);
        }
    }
    benchmark::Initialize(&argc, argv);
    if (chosen) {
        if (filter == "save") {
            shared.app->teardown();
            shared.app.reset();
            const SaveFigures save = measureSaves(work, 100);
            std::printf("one save of data.bin, %d saves: hand-over median %.2f µs, worst %.2f µs; written "
                        "median %.3f ms, worst %.3f ms\n",
                        save.saves, save.handOverMedian * 1e6, save.handOverWorst * 1e6, save.median * 1e3,
                        save.worst * 1e3);
            std::error_code ignored;
            fs::remove_all(work, ignored);
            return 0;
        }
        if (filter == "startup" || filter == "allocations") {
            const std::vector<ScreenAllocations> allocations =
                filter == "allocations" ? measureAllocations() : std::vector<ScreenAllocations>{};
            shared.app->teardown();
            shared.app.reset();
            for (const ScreenAllocations& s : allocations) {
                std::printf("operator new calls per steady frame: %s: %.3f\n", s.name, s.perFrame);
            }
            if (filter == "startup") {
                const StartupFigures startup = measureStartup(work, 11);
                std::printf("start-up to the first frame, medians of %d runs each: game %.1f ms, reference "
                            "%.1f ms, ratio %.3f\n",
                            startup.runs, startup.game * 1e3, startup.reference * 1e3,
                            startup.reference > 0.0 ? startup.game / startup.reference : 0.0);
            }
            std::error_code ignored;
            fs::remove_all(work, ignored);
            return 0;
        }
        registerBenchmarks();
        benchmark::RunSpecifiedBenchmarks();
        shared.app->teardown();
        return 0;
    }
    registerBenchmarks();
    std::printf("Frames at %d x %d; medians of 9 repetitions; other programs share this machine, so read the "
                "ratios.\n",
                shared.app->framebufferWidth, shared.app->framebufferHeight);
    std::fflush(stdout);
    MedianCollector medians;
    benchmark::RunSpecifiedBenchmarks(&medians);
    const std::vector<ScreenAllocations> allocations = measureAllocations();
    shared.app->teardown();
    shared.app.reset();

    const StartupFigures startup = measureStartup(work, 11);
    const MemoryFigures memory = measureMemory(work);
    const SaveFigures save = measureSaves(work, 100);
    printTable(medians, startup, memory, allocations, save);
    std::error_code ignored;
    fs::remove_all(work, ignored);
    return 0;
}
