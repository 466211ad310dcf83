// The game's speed and memory, measured the way a player meets them: frames of the real game
// in a 640 x 640 window, the hover refresh, a spreading reveal, text layout (Frames.cpp),
// start-up and peak memory of the real binary against a reference program, and heap
// allocations per frame (StartupAndMemory.cpp), one save of data.bin (Saves.cpp).
// Prints one table. Run it through `make bench` (Xvfb, LP_NUM_THREADS=1, no audio device).
#include "BenchGame.h"
#include "Frames.h"
#include "Saves.h"
#include "StartupAndMemory.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

using namespace Bench;
namespace fs = std::filesystem;

namespace {

// The key has to equal the name MedianCollector builds, the registered name plus "/" and the
// argument if there is one. A mismatch is not an error; the lookup just finds nothing.
struct Row {
    std::string figure;
    std::string key;
    double goalRatio; // 0: reported only
};

// Turns the collected figures, all held in seconds or KiB, into one Markdown table. The empty
// frame is the unit for the frame and hover rows, so those ratios compare times from the same run
// and machine.
void printTable(const MedianCollector& medians, const StartupFigures& startup, const MemoryFigures& memory,
                const std::vector<ScreenAllocations>& allocations, const SaveFigures& save) {
    // A benchmark without a median gives -1, which prints as a negative time and so cannot pass
    // for a very fast one.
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
    // Each difficulty's hidden board (hiddenBoard/<index in the game's table>), then Complex's
    // other screens.
    const double hiddenGoals[] = {3.0, 3.5, 4.0};
    // Goals and difficulties are paired by index: index 2 reads "hiddenBoard/2" against 4.0.
    // Adding a difficulty without a goal stops the build here.
    static_assert(std::size(hiddenGoals) == std::size(Gui::difficulties), "a goal per difficulty");
    std::vector<Row> frames;
    for (std::size_t index = 0; index < std::size(Gui::difficulties); ++index) {
        frames.push_back({std::string(Gui::difficulties[index].name) + ", all hidden, home view",
                          "hiddenBoard/" + std::to_string(index), hiddenGoals[index]});
    }
    const std::string complexName = Gui::difficulties[complex].name;
    frames.insert(
        frames.end(),
        {
            {complexName + ", every other safe box revealed", "complexHalfRevealed", 6.0},
            {"main menu over the hidden " + complexName + " board", "mainMenuOverComplex", 5.0},
            {complexName + " after a loss (every box a label)", "complexLost", 0.0},
            {"options screen over the hidden " + complexName + " board", "optionsScreen", 0.0},
            {complexName + " half revealed, camera turning (labels rebuilt)", "complexTurning", 0.0},
            {"floor, not the game's image: hidden " + complexName +
                 " board untextured, no depth test, empty screen",
             "complexFillFloor", 0.0},
        });
    for (const Row& row : frames) {
        const double t = get(row.key);
        // With an empty frame of 2.0 ms, a 6.0 ms row is 3.00 x and meets a goal of 3.5. Without
        // an empty frame the ratio is 0 instead of a division by zero.
        const double ratio = empty > 0.0 ? t / empty : 0.0;
        const double fastest = best(row.key);
        // Fastest is set against fastest, not against the median, so both sides come from the
        // least disturbed repetitions.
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
        // A fraction, scaled to percent only when printed: 30 us against an empty frame of 2 ms is
        // 0.015, shown as 1.50 % and within the 0.03 limit.
        const double share = empty > 0.0 ? t / empty : 0.0;
        const double fastest = best(hover.key);
        std::printf(
            "| hover refresh, %s, cursor %s | %.2f us | %.2f %% | <= 3 %% | %s | %.2f us, %.2f %% |\n",
            complexName.c_str(), hover.where, t * 1e6, share * 100.0, share <= 0.03 ? "yes" : "NO",
            fastest * 1e6, emptyBest > 0.0 ? fastest / emptyBest * 100.0 : 0.0);
    }
    std::printf("| reveal spreading over the largest empty region (%s, %d bombs) | %.2f us | | reported | "
                "| %.2f us |\n",
                complexName.c_str(), spreadingBombs, get("spreadingReveal") * 1e6,
                best("spreadingReveal") * 1e6);
    std::printf("| layoutText of every label of the options screen | %.2f us | | reported | | %.2f us |\n",
                get("optionsLayoutText") * 1e6, best("optionsLayoutText") * 1e6);
    // A reference without samples has a median of 0 and leaves the ratio at 0. The verdict below
    // also asks for a ratio above 0, as otherwise a missing measurement would count as meeting the
    // goal.
    const double startRatio = startup.reference > 0.0 ? startup.game / startup.reference : 0.0;
    std::printf("| start-up to the first frame, game / reference window (%d runs each) | %.0f ms / %.0f ms | "
                "%.2f x | <= 1.1 x | %s | |\n",
                startup.runs, startup.game * 1e3, startup.reference * 1e3, startRatio,
                startRatio > 0.0 && startRatio <= 1.1 ? "yes" : "NO");
    // Both sizes start at -1 and keep it when no first frame came. A missing reference gives 0 and
    // a missing game a negative ratio, and the test above 0 below turns both into "NO".
    const double memoryRatio =
        memory.reference > 0 ? static_cast<double>(memory.game) / static_cast<double>(memory.reference) : 0.0;
    std::printf("| peak resident memory (VmHWM), %s game / reference window | %.1f MB / %.1f MB | %.2f x | "
                "<= 1.1 x | %s | |\n",
                complexName.c_str(), memory.game / 1024.0, memory.reference / 1024.0, memoryRatio,
                memoryRatio > 0.0 && memoryRatio <= 1.1 ? "yes" : "NO");
    // The goal is exactly zero: a single allocation in the counted frames makes perFrame non-zero
    // and the row a "NO".
    for (const ScreenAllocations& s : allocations) {
        std::printf("| operator new calls per steady frame: %s | %.3f | | 0 | %s | |\n", s.name.c_str(),
                    s.perFrame, s.perFrame == 0.0 ? "yes" : "NO");
    }
    std::printf("| one save of data.bin, the main thread's hand-over (median and worst of %d) | %.2f µs | | "
                "reported | | worst %.2f µs |\n",
                save.saves, save.handOverMedian * 1e6, save.handOverWorst * 1e6);
    std::printf(
        "| one save of data.bin, on the save writer until written (median and worst of %d) | %.3f ms | | "
        "reported | | worst %.3f ms |\n",
        save.saves, save.median * 1e3, save.worst * 1e3);
    // Errors are stored under the benchmark's name without its argument, so both hoverRefresh
    // cases share one entry.
    for (const auto& [name, message] : medians.errors) {
        std::printf("\n%s failed: %s\n", name.c_str(), message.c_str());
    }
    if (!memory.played) {
        std::printf("\nThe game's window was not found; its memory figure is from before any input.\n");
    }
}

} // namespace

// Builds the shared game, then either runs the one group of figures a filter asks for or measures
// everything and prints the table. Whatever needs the live game runs before teardown; launches of
// the real binary and the save timing come after it.
int main(int argc, char** argv) {
    // The process id keeps benches running at the same time out of each other's folders.
    const fs::path work = fs::temp_directory_path() / ("quorvel-bench-" + std::to_string(getpid()));
    // Also creates the work folder above it. The launched programs get this same path as
    // XDG_DATA_HOME.
    fs::create_directories(work / "data");

    Game shared;
    shared.dataFolder = work / "data";
    // Starts from defaults, so the figures do not depend on settings a player has stored.
    shared.settings.resetToDefaults();
    shared.settings.dataFolder = shared.dataFolder.string() + "/";
    shared.settings.resourcesFolder = QUORVEL_RESOURCES_DIR;
    shared.app = std::make_unique<Application>(shared.settings);
    // Here -1 is the value that lets the bench go on; any other result ends it.
    if (shared.app->start() != -1) {
        std::fprintf(stderr, "no window: run under an X display (make bench)\n");
        return 1;
    }
    shared.empty = std::make_unique<EmptyView>(*shared.app);
    // From here app() and benchGame() work. The view for the empty frame is built just before,
    // because emptyFrame and complexFillFloor take it from this game.
    useGame(shared);

    // A run of chosen benchmarks (--benchmark_filter, for profiling) prints them alone; the
    // filters "startup", "allocations" and "save" choose those figures of the table.
    bool chosen = false;
    std::string filter;
    // Has to come before benchmark::Initialize, which removes the flags it recognises from argv.
    // "--benchmark_filter=save" leaves "save" as the filter.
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
            // The in-process game is not needed for this: measureSaves makes its own Settings and
            // SaveWriter.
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
            // Allocations are counted on the live game, so this must stay ahead of the teardown,
            // while start-up is measured after it.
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
        // Any other filter is left to Google Benchmark, which matches it against the registered
        // names and prints through its own reporter.
        registerBenchmarks();
        benchmark::RunSpecifiedBenchmarks();
        shared.app->teardown();
        return 0;
    }
    registerBenchmarks();
    std::printf("Frames at %d x %d; medians of 9 repetitions; other programs share this machine, so read the "
                "ratios.\n",
                shared.app->framebufferWidth, shared.app->framebufferHeight);
    // The collector prints nothing while the benchmarks run, so without the flush a redirected
    // output could stay blank until the table.
    std::fflush(stdout);
    MedianCollector medians;
    benchmark::RunSpecifiedBenchmarks(&medians);
    const std::vector<ScreenAllocations> allocations = measureAllocations();
    // Nothing after this may call app(): the shared game is gone, and the remaining measurements
    // start their own processes or use their own settings.
    shared.app->teardown();
    shared.app.reset();

    const StartupFigures startup = measureStartup(work, 11);
    const MemoryFigures memory = measureMemory(work);
    const SaveFigures save = measureSaves(work, 100);
    printTable(medians, startup, memory, allocations, save);
    // The error_code overload does not throw on a file system error, so a failed clean-up does not
    // end the bench after its table is printed.
    std::error_code ignored;
    fs::remove_all(work, ignored);
    // Missed goals show only as "NO" in the table; the exit code stays 0.
    return 0;
}
