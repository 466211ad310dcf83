/*
 * Starts the game as a child process inside temporary folders, sends it input through xdotool and
 * reads back what it draws and writes. start() comes first, since it creates the process and finds
 * the window id that pointer moves, resizing, captures and the close request are addressed to.
 * Input calls do not wait for the game to react; waitFrames() does that by polling a counter file.
 * Screenshots pass through files into an Image, whose pixels can then be compared.
 */
#include "support/GameSession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <thread>

namespace {

// Strips only the end of the text, so output of several lines keeps its inner newlines and start()
// has to cut out the first line itself.
std::string trim(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

} // namespace

// The result of the run is not looked at: a command that fails without printing gives an empty
// string, which start() takes as "no window yet".
std::string runText(const std::vector<std::string>& argv) {
    std::string output;
    Process::run(argv, &output);
    return trim(output);
}

GameSession::GameSession(std::map<std::string, std::optional<std::string>> env, const std::string& binary)
    : environment(std::move(env)), binaryPath(binary) {
    // emplace adds a variable only when its key is absent, so an entry passed in by the test wins
    // over these defaults.
    environment.emplace("XDG_DATA_HOME", home.path().string());
    // Silent and free of ALSA messages unless a test chooses its own audio set-up.
    environment.emplace("ALSOFT_DRIVERS", "null");
    // Only the seeded test binary reads this.
    environment.emplace("QUORVEL_TEST_FRAMES", framesFile());
    environment.emplace("QUORVEL_TEST_FRAME_TIMES", home.path().string() + "/frame-times");
}

GameSession::~GameSession() {
    if (game && game->running()) {
        game->kill();
    }
    // Keep the screenshots of a failed test (or of every test, with QUORVEL_E2E_KEEP_SHOTS
    // set) for a look afterwards.
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const bool failed = test != nullptr && ::testing::Test::HasFailure();
    if (test != nullptr && (failed || std::getenv("QUORVEL_E2E_KEEP_SHOTS") != nullptr)) {
        const std::filesystem::path kept = std::filesystem::path(QUORVEL_BUILD_DIR) / "e2e-shots" /
                                           (std::string(test->test_suite_name()) + "." + test->name());
        // Errors in creating the folder and copying are dropped, because an exception leaving a
        // destructor would end the whole test program.
        std::error_code ignored;
        std::filesystem::create_directories(kept, ignored);
        if (game) {
            // Several games in one test each keep their own file, by process id.
            const std::string evidence = game->evidence();
            std::ofstream(kept / ("game-" + std::to_string(game->pid()) + ".txt")) << evidence;
            if (failed) {
                std::cerr << evidence << std::flush;
            }
        }
        for (const auto& entry : std::filesystem::directory_iterator(shots.path(), ignored)) {
            if (entry.path().extension() == ".png") {
                std::filesystem::copy_file(entry.path(), kept / entry.path().filename(),
                                           std::filesystem::copy_options::overwrite_existing, ignored);
            }
        }
    }
}

std::map<std::string, std::optional<std::string>> seededEnvironment(std::uint32_t seed) {
    return {{"QUORVEL_TEST_SEED", std::to_string(seed)}};
}

bool GameSession::start() {
    std::vector<std::string> argv = launcher;
    argv.push_back(binaryPath);
    // The folder has to exist before the process is created, as the game is started inside it.
    std::filesystem::create_directories(workingFolder());
    game = std::make_unique<Process>(argv, environment, workingFolder(), streams);
    std::vector<std::string> search = {"xdotool", "search", "--onlyvisible", "--name", "^Quorvel$"};
    // Under a launcher the process id is the launcher's and not the game's, so the search is
    // narrowed by process id only without one.
    if (launcher.empty()) {
        // --all: the window must match the process and the title, not either of them.
        search.insert(search.begin() + 3, {"--all", "--pid", std::to_string(game->pid())});
    }
    const bool shown = waitUntil([&] {
        // A game that has already exited ends the wait at once instead of using up the timeout;
        // windowId is then still empty, which the check after the wait turns into false.
        if (!game->running()) {
            return true;
        }
        std::string found = runText(search);
        if (found.empty()) {
            return false;
        }
        windowId = found.substr(0, found.find('\n'));
        return true;
    });
    if (!shown || windowId.empty()) {
        return false;
    }
    // Keyboard focus follows the pointer on a display without a window manager.
    moveTo(320, 320);
    return true;
}

// The file is a run of 8-byte nanosecond counts. A last record only partly written makes read()
// fail and is left out, and a missing file gives an empty list. The times can be compared with the
// test's own steady clock readings because on Linux that clock is shared by all processes.
std::vector<std::chrono::steady_clock::time_point> GameSession::frameTimes() const {
    std::ifstream file(home.path().string() + "/frame-times", std::ios::binary);
    std::vector<std::chrono::steady_clock::time_point> times;
    std::int64_t nanoseconds = 0;
    while (file.read(reinterpret_cast<char*>(&nanoseconds), sizeof nanoseconds)) {
        times.emplace_back(std::chrono::nanoseconds(nanoseconds));
    }
    return times;
}

std::chrono::milliseconds GameSession::longestFrameGap(std::chrono::steady_clock::time_point from,
                                                       std::chrono::steady_clock::time_point to) const {
    const std::vector<std::chrono::steady_clock::time_point> times = frameTimes();
    std::chrono::steady_clock::duration longest{};
    for (std::size_t i = 1; i < times.size(); ++i) {
        // A gap counts in full as soon as it overlaps the range, even if it starts before or ends
        // after it. With frames at 0, 10, 50 and 60 ms and a range of 20 to 30 ms, the gap from 10
        // to 50 gives 40 ms. A stall after the last recorded frame is not seen.
        if (times[i] >= from && times[i - 1] <= to) {
            longest = std::max(longest, times[i] - times[i - 1]);
        }
    }
    return std::chrono::duration_cast<std::chrono::milliseconds>(longest);
}

std::string GameSession::dataFolder() const {
    return home.path().string() + "/Ostrebind/Quorvel/";
}

// A missing file gives an empty vector, just as an empty file does.
std::vector<unsigned char> GameSession::dataBin() const {
    std::ifstream file(dataFolder() + "data.bin", std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void GameSession::moveTo(int x, int y) {
    Process::run({"xdotool", "mousemove", "--window", windowId, std::to_string(x), std::to_string(y)});
}

// The click names no window and lands wherever the pointer is, so the pointer must be moved first.
void GameSession::click(int button) {
    Process::run({"xdotool", "click", std::to_string(button)});
}

void GameSession::clickAt(int x, int y, int button) {
    moveTo(x, y);
    click(button);
}

void GameSession::key(const std::string& keys) {
    Process::run({"xdotool", "key", keys});
}

void GameSession::keyDown(const std::string& keys) {
    Process::run({"xdotool", "keydown", keys});
}

void GameSession::keyUp(const std::string& keys) {
    Process::run({"xdotool", "keyup", keys});
}

void GameSession::mouseDown(int button) {
    Process::run({"xdotool", "mousedown", std::to_string(button)});
}

void GameSession::mouseUp(int button) {
    Process::run({"xdotool", "mouseup", std::to_string(button)});
}

void GameSession::moveAndClick(int x, int y, int button) {
    Process::run({"xdotool", "mousemove", "--window", windowId, std::to_string(x), std::to_string(y),
                  "mousedown", std::to_string(button), "mouseup", std::to_string(button)});
}

// One click is sent per notch: 3 gives three clicks of button 4, -2 gives two of button 5, and 0
// sends nothing.
void GameSession::wheel(int notches) {
    const std::string button = notches > 0 ? "4" : "5";
    const int count = notches > 0 ? notches : -notches;
    for (int i = 0; i < count; ++i) {
        Process::run({"xdotool", "click", button});
    }
}

void GameSession::resize(int width, int height) {
    Process::run({"xdotool", "windowsize", windowId, std::to_string(width), std::to_string(height)});
}

std::int64_t GameSession::framesSoFar() const {
    std::FILE* file = std::fopen(framesFile().c_str(), "rb");
    if (file == nullptr) {
        return -1;
    }
    std::uint64_t frames = 0;
    const bool read = std::fread(&frames, sizeof frames, 1, file) == 1;
    std::fclose(file);
    // A file that exists but does not yet hold a full 8-byte count means 0 frames, unlike the -1
    // for a file that cannot be opened.
    return read ? static_cast<std::int64_t>(frames) : 0;
}

bool GameSession::waitFrames(int frames, std::chrono::milliseconds timeout) {
    const std::int64_t start = framesSoFar();
    if (start < 0) {
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The target is relative to the count at the call: from 120, waiting for 3 frames ends at 123.
    // A game that exits ends the wait early with false.
    while (framesSoFar() < start + frames) {
        if (std::chrono::steady_clock::now() > deadline || !game->running()) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// The PPM is only a step on the way to memory and is removed; the PNG stays for the destructor to
// copy. Reusing a name within one session overwrites the earlier PNG.
Image GameSession::capture(const std::string& name) {
    const std::string base = shots.path().string() + "/" + name;
    Process::run({"import", "-window", windowId, "-depth", "8", "ppm:" + base + ".ppm"});
    Image image = Image::readPpm(base + ".ppm");
    Process::run({"convert", base + ".ppm", base + ".png"});
    std::filesystem::remove(base + ".ppm");
    return image;
}

std::array<int, 3> Image::at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) {
        return {-1, -1, -1};
    }
    // Rows are stored one after another with three bytes per pixel: at width 640, pixel (2, 1)
    // starts at (640 + 2) * 3 = 1926.
    const std::size_t i =
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
}

Image Image::readPpm(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    Image image;
    file >> magic >> image.width >> image.height >> maxValue;
    file.get(); // the one whitespace byte before the pixels
    if (!file || magic != "P6" || maxValue != 255 || image.width <= 0 || image.height <= 0) {
        return {};
    }
    image.rgb.resize(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 3);
    file.read(reinterpret_cast<char*>(image.rgb.data()), static_cast<std::streamsize>(image.rgb.size()));
    // Fewer pixel bytes than the header promises set the fail state, so a cut-off file yields an
    // empty image and not a partly filled one.
    return file ? image : Image{};
}

int Image::countDifferences(const Image& other, int left, int top, int right, int bottom,
                            int tolerance) const {
    int count = 0;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            const std::array<int, 3> a = at(x, y);
            const std::array<int, 3> b = other.at(x, y);
            for (int c = 0; c < 3; ++c) {
                // The difference must exceed the tolerance: with 24, channel values 100 and 124
                // count as equal, 100 and 125 do not. The break counts a pixel once however many
                // channels differ.
                if (std::abs(a[c] - b[c]) > tolerance) {
                    ++count;
                    break;
                }
            }
        }
    }
    return count;
}

std::array<int, 2> GameSession::windowSize() {
    const std::string text = runText({"xdotool", "getwindowgeometry", "--shell", windowId});
    std::array<int, 2> size{0, 0};
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // rfind from position 0 tests for a prefix, and substr skips its 6 or 7 characters. A size
        // whose line is absent stays 0.
        if (line.rfind("WIDTH=", 0) == 0) {
            size[0] = std::stoi(line.substr(6));
        } else if (line.rfind("HEIGHT=", 0) == 0) {
            size[1] = std::stoi(line.substr(7));
        }
    }
    return size;
}

void GameSession::requestClose() {
    Process::run({QUORVEL_WM_CLOSE, windowId});
}

// Needs an earlier start(), which creates the process even when it returns false, so the exit of a
// game that never showed its window can still be read.
std::optional<int> GameSession::waitForExit(std::chrono::milliseconds timeout) {
    return game->wait(timeout);
}
