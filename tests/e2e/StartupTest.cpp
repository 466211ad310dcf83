/*
 * Runs the built game as a child process and judges it from outside: by window title, size and
 * pixels, exit code, printed output and the bytes of data.bin. The tests that need a normal start
 * go through GameSession, while the failure tests launch the binary through Process with an
 * altered environment. Those that read data.bin after a close first wait for the process to end.
 * Exit codes tell the outcomes apart: 0 after a close, 1 without a display, 2 when the window
 * cannot be created.
 */
#include "support/GameSession.h"
#include "support/Screens.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const std::vector<unsigned char> versionOne = {0x01, 0x00, 0x00, 0x00};

// Copies the eight bytes out instead of casting the pointer, because the offsets used here (29,
// 37, 45) are not multiples of eight and a double read in place would be misaligned. The caller
// must have checked that offset + 8 fits in the data.
double timeAt(const std::vector<unsigned char>& bytes, std::size_t offset) {
    double value;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

TEST(Startup, OpensA640WindowTitledQuorvelOverTheClearColour) {
    GameSession game;
    ASSERT_TRUE(game.start()) << game.process().output();
    EXPECT_EQ(runText({"xdotool", "getwindowname", game.window()}), "Quorvel");
    EXPECT_EQ(game.windowSize(), (std::array<int, 2>{640, 640}));
    // The main menu dims the clear colour (0.87, 0.75, 0.5) with half-black; away from the
    // cube and the texts the background shows through.
    bool seen = waitUntil([&] {
        // Each poll takes a new capture, since the window can exist before its first frame is
        // drawn. Half-black over the clear colour gives about 111, 96, 64 out of 255, and the
        // tolerance absorbs rounding.
        return Screens::near(game.capture("start").at(Screens::emptyX, Screens::emptyY),
                             Screens::dimmedBackground, 4);
    });
    EXPECT_TRUE(seen) << "pixel " << game.capture("last").at(Screens::emptyX, Screens::emptyY)[0];
}

TEST(Startup, AWindowManagerCloseEndsWithCodeZeroAndWritesDataBin) {
    GameSession game;
    ASSERT_TRUE(game.start());
    EXPECT_TRUE(game.dataBin().empty()); // nothing written before the exit
    game.requestClose();
    const std::optional<int> code = game.waitForExit();
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0);
    const std::vector<unsigned char> bytes = game.dataBin();
    // The size must be asserted before the reads below: the last time starts at 45 and takes eight
    // bytes, ending exactly at 53.
    ASSERT_EQ(bytes.size(), 53u);
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.begin() + 4), versionOne);
    // The three best times lie back to back, and -1.0 stands for no record yet.
    for (std::size_t offset : {29u, 37u, 45u}) {
        EXPECT_EQ(timeAt(bytes, offset), -1.0);
    }
}

TEST(Startup, StoredOptionsAreKeptThroughARun) {
    GameSession game;
    // The folder has to exist first, as an ofstream creates a file but not its parent folders.
    std::filesystem::create_directories(game.dataFolder());
    std::vector<unsigned char> stored(53, 0);
    stored[0] = 1;
    stored[4] = 0;   // free camera
    stored[23] = 30; // volume 30
    const double best = 75.5;
    // Offset 37 is the middle of the three times, so a mix-up of the slots would show in the final
    // comparison.
    std::memcpy(stored.data() + 37, &best, 8);
    for (std::size_t offset : {29u, 45u}) {
        const double none = -1.0;
        std::memcpy(stored.data() + offset, &none, 8);
    }
    {
        // The enclosing block closes the stream, which flushes the bytes to disk before the game
        // starts and reads them.
        std::ofstream file(game.dataFolder() + "data.bin", std::ios::binary);
        file.write(reinterpret_cast<const char*>(stored.data()), 53);
    }
    ASSERT_TRUE(game.start());
    game.requestClose();
    // A missing exit code becomes -1, so a game that does not end fails here as well.
    ASSERT_EQ(game.waitForExit().value_or(-1), 0);
    EXPECT_EQ(game.dataBin(), stored);
}

TEST(Startup, WithoutADisplayItExitsWithOneAndPrintsNothing) {
    TempFolder home;
    std::string output;
    const int code = Process::run({QUORVEL_BINARY}, &output,
                                  {{"DISPLAY", std::nullopt},
                                   {"WAYLAND_DISPLAY", std::nullopt},
                                   {"XDG_DATA_HOME", home.path().string()},
                                   {"ALSOFT_DRIVERS", "null"}});
    EXPECT_EQ(code, 1);
    EXPECT_EQ(output, "");
}

TEST(Startup, WithoutGlxTheWindowCannotBeCreatedAndItExitsWithTwo) {
    // A display of our own without the GLX extension.
    Process server(
        {"Xvfb", "-displayfd", "1", "-extension", "GLX", "-nolisten", "tcp", "-screen", "0", "640x480x24"});
    std::string display;
    // Xvfb picks a free display number and writes it with a newline once it is ready. Waiting for
    // the newline avoids taking half a number; "99\n" then becomes ":99".
    ASSERT_TRUE(waitUntil([&] {
        display = server.output();
        return display.find('\n') != std::string::npos;
    })) << "Xvfb did not start";
    display = ":" + display.substr(0, display.find('\n'));

    TempFolder home;
    std::string output;
    const int code = Process::run(
        {QUORVEL_BINARY}, &output,
        {{"DISPLAY", display}, {"XDG_DATA_HOME", home.path().string()}, {"ALSOFT_DRIVERS", "null"}});
    EXPECT_EQ(code, 2);
    // GLFW's own description of the failure, one line on standard output.
    EXPECT_NE(output, "");
    EXPECT_EQ(output.back(), '\n');
    // The settings are still saved after a failed start.
    EXPECT_EQ(std::filesystem::file_size(home.path() / "Ostrebind/Quorvel/data.bin"), 53u);
}

// A user id without a passwd entry and a HOME that is unset, empty or relative: no absolute
// base folder exists, so the game plays without a data file and says so, and writes nothing
// in the folder it was started from (not even with an option changed).
TEST(Startup, WithoutAnAbsoluteHomeNothingIsWrittenInTheWorkingFolder) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to run the game as a user id without a passwd entry";
    }
    // The display's cookie, readable by that user.
    TempFolder auth;
    // The game will run as another user, who needs to pass through this folder to reach the cookie
    // file.
    chmod(auth.path().c_str(), 0755);
    const std::string cookie = auth.withSlash() + "Xauthority";
    const char* display = std::getenv("DISPLAY");
    ASSERT_NE(display, nullptr);
    const char* authority = std::getenv("XAUTHORITY");
    Process::run({"sh", "-c",
                  std::string("xauth ") +
                      (authority != nullptr ? std::string("-f '") + authority + "' " : "") + "nlist '" +
                      display + "' | xauth -f '" + cookie + "' nmerge -"});
    chmod(cookie.c_str(), 0644);

    for (const std::optional<std::string>& home :
         {std::optional<std::string>{}, std::optional<std::string>{""},
          std::optional<std::string>{"relhome"}}) {
        TempFolder working;
        // The folder is writable by everyone, so finding it empty afterwards means the game chose
        // not to write, not that it was refused.
        chmod(working.path().c_str(), 0777);
        Process game({"setpriv", "--reuid=54321", "--regid=54321", "--clear-groups", QUORVEL_BINARY},
                     {{"HOME", home},
                      {"XDG_DATA_HOME", std::nullopt},
                      {"XAUTHORITY", cookie},
                      {"ALSOFT_DRIVERS", "null"},
                      {"MESA_SHADER_CACHE_DISABLE", "true"}},
                     working.path().string());
        std::string window;
        // The wait also ends when the game dies, so a failed start is reported at once with its
        // error output.
        ASSERT_TRUE(waitUntil([&] {
            window = runText({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(game.pid()),
                              "--name", "^Quorvel$"});
            return !window.empty() || !game.running();
        }));
        ASSERT_FALSE(window.empty()) << game.errors();
        window = window.substr(0, window.find('\n'));
        Process::run({"xdotool", "mousemove", "--window", window, "320", "320"});
        // Tab flips a stored option, which would normally be saved straight away.
        Process::run({"xdotool", "key", "Tab"});
        Process::run({QUORVEL_WM_CLOSE, window});
        EXPECT_EQ(game.wait(), 0);
        EXPECT_TRUE(std::filesystem::is_empty(working.path())) << "HOME " << home.value_or("unset");
        EXPECT_NE(game.errors().find("quorvel: no absolute"), std::string::npos) << game.errors();
    }
}

} // namespace
