#include "Frames.h"

#include "BenchGame.h"
#include "platform/Gl.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <iterator>

namespace Bench {

namespace {

using Clock = std::chrono::steady_clock;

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
    readyBoard(simple);
    app().board.boxes.clear();
    app().board.countX = app().board.countY = app().board.countZ = 0;
    app().currentView = benchGame().empty.get();
    timeFrames(state);
}

void hiddenBoard(benchmark::State& state) {
    readyBoard(static_cast<int>(state.range(0)));
    timeFrames(state);
}

void complexHalfRevealed(benchmark::State& state) {
    readyBoard(complex);
    revealEveryOtherSafeBox();
    timeFrames(state);
}

void mainMenuOverComplex(benchmark::State& state) {
    readyBoard(complex);
    app().showView(app().mainMenu);
    timeFrames(state);
}

void complexLost(benchmark::State& state) {
    readyBoard(complex);
    lostBoard();
    timeFrames(state);
}

void optionsScreen(benchmark::State& state) {
    readyBoard(complex);
    app().showView(app().optionsMenu);
    timeFrames(state);
}

// Not the game's image: the hidden Complex board with texturing and the depth test off and
// nothing on the screen layer. What is left is llvmpipe filling the pixels the block covers
// with a colour, the least any drawing of those pixels can cost; reported beside the game's
// frames so that their ratios can be read against it.
void complexFillFloor(benchmark::State& state) {
    readyBoard(complex);
    app().currentView = benchGame().empty.get();
    glDisable(GL_TEXTURE_2D);
    // Each frame turns the depth test back on after its screen layer.
    timeFrames(state, 0.0, [] { glDisable(GL_DEPTH_TEST); });
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_DEPTH_TEST);
}

void complexTurning(benchmark::State& state) {
    readyBoard(complex);
    revealEveryOtherSafeBox();
    app().board.heldYawPlus = true;
    timeFrames(state, 1.0 / 60.0);
    app().board.heldYawPlus = false;
}

// The hover refresh with the ray through the given cursor position, as after a cursor move.
void hoverRefresh(benchmark::State& state) {
    readyBoard(complex);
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

// A reveal spreading over the largest empty region of a Complex board with few bombs.
void spreadingReveal(benchmark::State& state) {
    readyBoard(complex, spreadingBombs);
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
    readyBoard(simple);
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

double fastestOf(const std::vector<double>& repetitions) {
    return repetitions.empty() ? 0.0 : *std::min_element(repetitions.begin(), repetitions.end());
}

} // namespace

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
    frame(benchmark::RegisterBenchmark("hiddenBoard", hiddenBoard)
              ->DenseRange(0, std::size(Gui::difficulties) - 1));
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

} // namespace Bench
