// The real game ended from outside its window: signals, a lost display, a data folder
// deleted while it runs. Whatever the player set is on disk afterwards.
#include "support/GameSession.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace {

// Offset of "Show Saturated Indicators" (stored inverted) in data.bin.
constexpr std::size_t hideSaturatedByte = 5;

bool savedWithSaturatedShown(const std::vector<unsigned char>& bytes) {
    return bytes.size() == 53 && bytes[hideSaturatedByte] == 0;
}

struct SignalCase {
    const char* name;
    int signal;
};

class EndSignal : public ::testing::TestWithParam<SignalCase> {};

// An option changed (Tab on the main menu), data.bin then deleted, and the signal sent: the
// game closes as through its close button and writes data.bin again with that option.
TEST_P(EndSignal, ClosesTheGameLikeTheCloseButton) {
    GameSession game;
    ASSERT_TRUE(game.start());
    game.key("Tab");
    EXPECT_TRUE(waitUntil([&] { return savedWithSaturatedShown(game.dataBin()); }, std::chrono::seconds(10)))
        << "the change was not written at once";
    std::filesystem::remove(game.dataFolder() + "data.bin");
    ::kill(game.process().pid(), GetParam().signal);
    EXPECT_EQ(game.waitForExit(), 0);
    EXPECT_TRUE(savedWithSaturatedShown(game.dataBin()));
}

INSTANTIATE_TEST_SUITE_P(Table, EndSignal,
                         ::testing::Values(SignalCase{"Term", SIGTERM}, SignalCase{"Int", SIGINT},
                                           SignalCase{"Hup", SIGHUP}),
                         [](const ::testing::TestParamInfo<SignalCase>& info) {
                             return std::string(info.param.name);
                         });

// The X server killed under a running game after an option changed (Tab on the main menu):
// Xlib ends the process at once, from inside a frame, and the change is on disk afterwards.
// launcher, when given, starts the game under it; afterTab is how long the server lives on.
void loseTheDisplay(const std::vector<std::string>& launcher, std::chrono::milliseconds afterTab) {
    // -noreset: the server must not reset when xdotool, its only other client, leaves.
    Process server({"Xvfb", "-displayfd", "1", "-noreset", "-nolisten", "tcp", "-screen", "0", "800x700x24"});
    std::string display;
    ASSERT_TRUE(waitUntil([&] {
        display = server.output();
        return display.find('\n') != std::string::npos;
    })) << "Xvfb did not start";
    display = ":" + display.substr(0, display.find('\n'));
    const std::map<std::string, std::optional<std::string>> onDisplay = {{"DISPLAY", display}};

    TempFolder home;
    std::vector<std::string> argv = launcher;
    argv.push_back(QUORVEL_BINARY);
    Process game(argv,
                 {{"DISPLAY", display}, {"XDG_DATA_HOME", home.path().string()}, {"ALSOFT_DRIVERS", "null"}});
    std::string window;
    ASSERT_TRUE(waitUntil([&] {
        Process::run({"xdotool", "search", "--onlyvisible", "--name", "^Quorvel$"}, &window, onDisplay);
        return !window.empty() || !game.running();
    }));
    window = window.substr(0, window.find('\n'));
    ASSERT_FALSE(window.empty()) << game.errors();
    Process::run({"xdotool", "mousemove", "--window", window, "320", "320"}, nullptr, onDisplay);
    Process::run({"xdotool", "key", "Tab"}, nullptr, onDisplay);
    const std::string file = home.withSlash() + "Ostrebind/Quorvel/data.bin";
    const auto saved = [&] {
        std::ifstream in(file, std::ios::binary);
        return savedWithSaturatedShown(
            {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
    };
    if (afterTab.count() > 0) {
        std::this_thread::sleep_for(afterTab);
    } else {
        // Waited for a while; an old game that writes only at close never gets there.
        waitUntil(saved, std::chrono::seconds(10));
    }
    server.kill();
    EXPECT_TRUE(game.wait().has_value());
    EXPECT_TRUE(saved()) << game.errors();
}

TEST(LostDisplay, AnOptionChangedBeforeTheXServerDiesIsOnDisk) {
    loseTheDisplay({}, std::chrono::milliseconds(0));
}

// The same while the save is still being written: every flush to disk takes a second (strace
// delays the call's return), and the server dies a moment after the change. The game waits
// for the save before it ends.
TEST(LostDisplay, AnOptionBeingSavedWhenTheXServerDiesIsOnDisk) {
    loseTheDisplay({"strace", "-f", "--seccomp-bpf", "-qq", "-o", "/dev/null", "-e", "trace=fsync", "-e",
                    "inject=fsync:delay_exit=1000000"},
                   std::chrono::milliseconds(300));
}

// The data folder deleted while the game runs: the close makes it again and saves.
TEST(DataFolderGone, IsMadeAgainAtClose) {
    GameSession game;
    ASSERT_TRUE(game.start());
    std::filesystem::remove_all(game.home.path() / "Ostrebind");
    game.requestClose();
    EXPECT_EQ(game.waitForExit(), 0);
    EXPECT_EQ(game.dataBin().size(), 53u);
}

} // namespace
