/*
 * Launches the real binary and a reference program to compare start-up and peak memory, and counts
 * heap allocations of the in-process game. The two launch measurements go through Launched, which
 * learns of the first frame from a file that the preloaded probe writes. The allocation count
 * instead draws frames on the game behind app(), so useGame must have run and that game must still
 * exist.
 */
#include "StartupAndMemory.h"

#include "BenchGame.h"
#include "soak/LiveAllocations.h"
#include "support/Process.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <time.h>

namespace Bench {

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// The probe writes the same clock in the same unit, so a time taken here can be subtracted from
// one taken in the child. 2 s and 5 ns become 2000000005.
long long monotonicNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// A program started with the first-frame probe preloaded, no audio device, llvmpipe on one
// thread and a private data folder.
class Launched {
public:
    Launched(const std::vector<std::string>& argv, const fs::path& work, int run)
        : firstFrameFile(work / ("first-frame-" + std::to_string(run))) {
        // A file left under the same name would be read at once as this launch's first frame.
        fs::remove(firstFrameFile);
        // Taken before the process is created, so creating and loading it counts towards start-up.
        started = monotonicNanoseconds();
        process = std::make_unique<Process>(argv, std::map<std::string, std::optional<std::string>>{
                                                      {"LD_PRELOAD", QUORVEL_PROBE},
                                                      {"QUORVEL_FIRST_FRAME_FILE", firstFrameFile.string()},
                                                      {"ALSOFT_DRIVERS", "null"},
                                                      {"LP_NUM_THREADS", "1"},
                                                      {"XDG_DATA_HOME", (work / "data").string()},
                                                  });
    }
    int pid() const { return process->pid(); }
    void stop() { process->kill(); }
    // Nanoseconds from the start to the first frame on the display, or nothing on a timeout.
    std::optional<long long> waitFirstFrame(std::chrono::seconds timeout = std::chrono::seconds(30)) const {
        const auto until = Clock::now() + timeout;
        // Polling does not blur the figure, because the file holds the time of the frame itself. A
        // file that does not exist yet fails the extraction and is tried again, and the probe
        // renames its finished file into place, so half a number is not seen.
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
        std::ifstream status("/proc/" + std::to_string(pid()) + "/status");
        std::string line;
        while (std::getline(status, line)) {
            // The kernel keeps VmHWM as the peak, so one late reading covers the whole run. The
            // label is six characters long; strtol skips the padding after it and stops at the
            // unit, so "VmHWM:   12345 kB" gives 12345.
            if (line.rfind("VmHWM:", 0) == 0) {
                return std::strtol(line.c_str() + 6, nullptr, 10);
            }
        }
        return -1;
    }

private:
    fs::path firstFrameFile;
    long long started = 0;
    std::unique_ptr<Process> process;
};

// Takes a copy because it sorts. An even count averages the middle two (1, 2, 4, 9 gives 3); no
// samples give 0.0, which the table takes as no ratio.
double median(std::vector<double> v) {
    if (v.empty()) {
        return 0.0;
    }
    std::sort(v.begin(), v.end());
    return v.size() % 2 == 1 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2.0;
}

// Runs xdotool with these arguments and returns what it printed, without the trailing newline.
std::string xdotool(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::string out;
    Process::run(argv, &out);
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) {
        out.pop_back();
    }
    return out;
}

long allocationsOver(int frames) {
    Application& a = app();
    // Lets one-off allocations made on entering a screen happen before the count starts.
    for (int i = 0; i < 100; ++i) {
        a.frame();
    }
    const long long before = liveAllocations().made;
    for (int i = 0; i < frames; ++i) {
        a.frame();
    }
    return static_cast<long>(liveAllocations().made - before);
}

} // namespace

StartupFigures measureStartup(const fs::path& work, int runs) {
    std::vector<double> game;
    std::vector<double> reference;
    // Joined without a separator, so QUORVEL_RESOURCES_DIR has to end in a slash.
    const std::string atlas = std::string(QUORVEL_RESOURCES_DIR) + "textures.tga";
    for (int i = 0; i < runs; ++i) {
        // Game and reference take turns, so a slow change in the machine's load falls on both.
        for (int which = 0; which < 2; ++which) {
            // Launch numbers must differ, as each names a first-frame file: i = 3 uses 6 and 7.
            // measureMemory's 1000 and 1001 stay clear of these for up to 500 runs.
            Launched child = which == 0 ? Launched({QUORVEL_BINARY}, work, 2 * i)
                                        : Launched({QUORVEL_REFERENCE, atlas}, work, 2 * i + 1);
            const std::optional<long long> ns = child.waitFirstFrame();
            child.stop();
            if (ns) {
                (which == 0 ? game : reference).push_back(static_cast<double>(*ns) / 1e9);
            }
        }
    }
    // A launch that timed out left no sample, so the smaller count is reported: 11 and 10 samples
    // give 10.
    return {median(game), median(reference), static_cast<int>(std::min(game.size(), reference.size()))};
}

MemoryFigures measureMemory(const fs::path& work) {
    MemoryFigures figures;
    {
        Launched child({QUORVEL_BINARY}, work, 1000);
        if (child.waitFirstFrame()) {
            const std::string window =
                xdotool({"search", "--sync", "--onlyvisible", "--pid", std::to_string(child.pid())});
            // The search may print several windows, one per line. With a single line find returns
            // npos and substr keeps the whole text.
            const std::string first = window.substr(0, window.find('\n'));
            if (!first.empty()) {
                // Keyboard focus follows the pointer on a display without a window manager.
                xdotool({"mousemove", "--window", first, "630", "300"});
                // The key counts depend on the order of the menu entries: one Down on the first
                // screen, three on the next. Reordering either menu changes which game is started.
                // The sleeps give each screen time to react.
                xdotool({"sleep", "0.3", "key", "Down", "sleep", "0.2", "key", "Return", "sleep", "0.5"});
                xdotool({"key", "Down", "sleep", "0.1", "key", "Down", "sleep", "0.1", "key", "Down", "sleep",
                         "0.2", "key", "Return", "sleep", "0.8"});
                // The middle of the 640 x 640 window, where the block is.
                xdotool({"mousemove", "--window", first, "320", "320", "sleep", "0.5", "click", "1", "sleep",
                         "1.5"});
                // The in-game screen of a running game: the dimmed menus are gone and the middle
                // of the window shows the block.
                figures.played = true;
            }
            // Read while the process still runs, since its /proc entry goes with it, and after the
            // input, so the peak includes the play.
            figures.game = child.vmHwmKiB();
        }
    }
    {
        Launched child({QUORVEL_REFERENCE, std::string(QUORVEL_RESOURCES_DIR) + "textures.tga"}, work, 1001);
        if (child.waitFirstFrame()) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            figures.reference = child.vmHwmKiB();
        }
    }
    return figures;
}

std::vector<ScreenAllocations> measureAllocations() {
    constexpr int frames = 1000;
    std::vector<ScreenAllocations> result;
    Application& a = app();
    const auto measure = [&](const std::string& name) {
        // Dividing by 1000 frames makes one stray allocation 0.001, which three decimals still
        // show.
        result.push_back({name, static_cast<double>(allocationsOver(frames)) / frames});
    };
    readyBoard(complex);
    a.showView(a.mainMenu);
    measure("main menu");
    a.showView(a.difficultyMenu);
    measure("difficulty menu");
    a.showView(a.optionsMenu);
    a.optionsMenu.selectedIndex = 1; // a long, two-line tooltip shows
    measure("options, long tooltip shown");
    a.showView(a.recordsView);
    measure("records");
    readyBoard(complex);
    const std::string inGame = std::string("in game, ") + Gui::difficulties[complex].name;
    measure(inGame + ", Ready");
    readyBoard(complex);
    revealEveryOtherSafeBox();
    // Revealing boxes directly leaves gameState as it was, so it is set by hand; lostBoard sets
    // its own.
    a.gameState = Running;
    measure(inGame + ", Running");
    readyBoard(complex);
    lostBoard();
    measure(inGame + ", lost");
    return result;
}

} // namespace Bench
