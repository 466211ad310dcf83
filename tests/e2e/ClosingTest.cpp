// What the real game's close says and leaves with every flush to disk slowed (strace delays
// the return of each fsync): one deadline, about three seconds from the close, for all of its
// waiting; a line exactly when data.bin did not get the player's change, never a promise of a
// next save; no temporary file left behind; and no line at all when nothing was changed.
#include "app/Settings.h"
#include "support/GameSession.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// Offset of "Show Saturated Indicators" (stored inverted) in data.bin.
constexpr std::size_t hideSaturatedByte = 5;
// The game's close is over within this, from the close request to the game's end of its
// process, on a loaded machine.
constexpr auto closeBound = std::chrono::milliseconds(4000);

// Every fsync of the game returns `seconds` late; the game's own end (its exit_group, with
// the moment) is written to trace.
std::vector<std::string> slowFlushes(int seconds, const std::string& trace) {
    return {"strace",
            "-f",
            "--seccomp-bpf",
            "-qq",
            "-ttt",
            "-o",
            trace,
            "-e",
            "trace=fsync,exit_group",
            "-e",
            "inject=fsync:delay_exit=" + std::to_string(seconds * 1000000)};
}

// How long after `from` (the system clock) the game ended its process, from the trace. The
// process itself is gone only once every thread has left the system: a writer still inside a
// slow fsync keeps it until that returns, which no program can shorten.
std::chrono::milliseconds endedAfter(const std::string& trace, std::chrono::system_clock::time_point from) {
    std::ifstream file(trace);
    std::string line;
    while (std::getline(file, line)) {
        const std::size_t call = line.find("exit_group(");
        if (call == std::string::npos) {
            continue;
        }
        const std::size_t end = line.rfind(' ', call - 1);
        const std::size_t start = line.rfind(' ', end - 1);
        const double seconds = std::stod(line.substr(start + 1, end - start - 1));
        const auto at = std::chrono::system_clock::time_point(
            std::chrono::duration_cast<std::chrono::system_clock::duration>(
                std::chrono::duration<double>(seconds)));
        return std::chrono::duration_cast<std::chrono::milliseconds>(at - from);
    }
    return std::chrono::milliseconds::max();
}

int countOf(const std::string& text, const std::string& part) {
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

std::vector<std::string> temporaryFiles(const std::string& folder) {
    std::vector<std::string> found;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
        if (entry.path().extension() == ".tmp") {
            found.push_back(entry.path().filename().string());
        }
    }
    return found;
}

struct SlowClose {
    const char* name;
    int flushSeconds;
    // What the disk's delay leaves, when the machine keeps up: whether data.bin gets the change.
    bool lands;
};

class ClosingWithASlowDisk : public ::testing::TestWithParam<SlowClose> {};

// Tab on the main menu (a stored option changes and is saved at once), then the close.
TEST_P(ClosingWithASlowDisk, SaysALineExactlyWhenTheChangeDidNotLand) {
    const SlowClose& c = GetParam();
    GameSession game(seededEnvironment(1), QUORVEL_SEEDED_BINARY);
    const std::string trace = game.home.path().string() + "/trace";
    game.launcher = slowFlushes(c.flushSeconds, trace);
    ASSERT_TRUE(game.start());
    ASSERT_TRUE(game.waitFrames(5));
    game.moveTo(320, 320);
    game.key("Tab");
    ASSERT_TRUE(game.waitFrames(2));
    const auto closed = std::chrono::system_clock::now();
    game.requestClose();
    EXPECT_EQ(game.waitForExit(), 0);
    const std::chrono::milliseconds took = endedAfter(trace, closed);
    const std::string errors = game.process().errors();
    const std::vector<unsigned char> stored = game.dataBin();
    const bool landed = stored.size() == 53 && stored[hideSaturatedByte] == 0;

    EXPECT_LT(took, closeBound) << took.count() << " ms";
    EXPECT_EQ(countOf(errors, "not saved"), landed ? 0 : 1) << errors;
    EXPECT_EQ(errors.find("may not be saved"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("tried again"), std::string::npos) << errors;
    EXPECT_EQ(landed, c.lands) << errors;
    EXPECT_TRUE(temporaryFiles(game.dataFolder()).empty()) << temporaryFiles(game.dataFolder()).front();
}

INSTANTIATE_TEST_SUITE_P(Table, ClosingWithASlowDisk,
                         ::testing::Values(SlowClose{"TwoSeconds", 2, true},
                                           SlowClose{"FourSeconds", 4, false},
                                           SlowClose{"SixSeconds", 6, false}),
                         [](const ::testing::TestParamInfo<SlowClose>& info) {
                             return std::string(info.param.name);
                         });

// Nothing changed, every flush slowed to 4 seconds: the close hands nothing over, waits for
// nothing and says nothing, with data.bin there from an earlier run (kept byte for byte) and
// without one (the file of defaults the close writes is no change of the player's).
TEST(ClosingWithASlowDisk, NothingChangedSaysNothing) {
    for (const bool fileThere : {true, false}) {
        GameSession game(seededEnvironment(1), QUORVEL_SEEDED_BINARY);
        std::vector<unsigned char> before;
        if (fileThere) {
            Settings earlier;
            earlier.dataFolder = game.dataFolder();
            std::filesystem::create_directories(earlier.dataFolder);
            earlier.soundVolume = 35;
            ASSERT_TRUE(earlier.saveSettings());
            before = game.dataBin();
        }
        const std::string trace = game.home.path().string() + "/trace";
        game.launcher = slowFlushes(4, trace);
        ASSERT_TRUE(game.start());
        ASSERT_TRUE(game.waitFrames(5));
        const auto closed = std::chrono::system_clock::now();
        game.requestClose();
        EXPECT_EQ(game.waitForExit(), 0);
        const std::chrono::milliseconds took = endedAfter(trace, closed);
        const std::string errors = game.process().errors();
        EXPECT_EQ(errors.find("saved"), std::string::npos) << fileThere << ": " << errors;
        EXPECT_LT(took, closeBound) << fileThere << ": " << took.count() << " ms";
        if (fileThere) {
            EXPECT_EQ(game.dataBin(), before);
        }
        EXPECT_TRUE(temporaryFiles(game.dataFolder()).empty()) << fileThere;
    }
}

} // namespace
