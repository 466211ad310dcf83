// The real game saving while the player plays: a lock another program holds and a slow disk
// never hold a frame, and what the player set is on disk in the end.
#include "support/GameSession.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Offset of "Show Saturated Indicators" (stored inverted) in data.bin.
constexpr std::size_t hideSaturatedByte = 5;
// The longest a frame may wait while saves happen: well under what a player notices as a
// stall, far over a frame of the menu.
constexpr auto longestAllowedGap = std::chrono::milliseconds(100);

// Tab on the main menu (the pointer is over the game), `times` times, one key event at a time
// as a player types them; the option ends shown when times is odd.
void pressTab(int times) {
    std::vector<std::string> argv = {"xdotool", "key", "--delay", "40"};
    argv.insert(argv.end(), static_cast<std::size_t>(times), "Tab");
    Process::run(argv);
}

bool savedShown(const std::vector<unsigned char>& bytes) {
    return bytes.size() == 53 && bytes[hideSaturatedByte] == 0;
}

// Another program holds data.bin.lock: twenty-one option changes keep the game drawing, and
// the last one is written once the lock is free.
TEST(SavingWhilePlaying, AHeldLockNeverHoldsAFrame) {
    GameSession game(seededEnvironment(1), QUORVEL_SEEDED_BINARY);
    ASSERT_TRUE(game.start());
    ASSERT_TRUE(game.waitFrames(5));
    const std::string lockPath = game.dataFolder() + "data.bin.lock";
    const int lock = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);

    const auto from = std::chrono::steady_clock::now();
    pressTab(21);
    ASSERT_TRUE(game.waitFrames(10));
    const auto to = std::chrono::steady_clock::now();
    EXPECT_LT(game.longestFrameGap(from, to), longestAllowedGap);
    EXPECT_TRUE(game.dataBin().empty()) << "written around a lock another program holds";

    ::close(lock);
    EXPECT_TRUE(waitUntil([&] { return savedShown(game.dataBin()); }, std::chrono::seconds(10)));
    game.requestClose();
    EXPECT_EQ(game.waitForExit(), 0);
    EXPECT_TRUE(savedShown(game.dataBin()));
    EXPECT_EQ(game.process().errors().find("without the lock"), std::string::npos) << game.process().errors();
}

// Every flush to disk takes 0.4 seconds (strace delays the call's return): ten option changes
// in a row keep the game drawing, and the last one is on disk.
TEST(SavingWhilePlaying, ASlowDiskNeverHoldsAFrame) {
    GameSession game(seededEnvironment(1), QUORVEL_SEEDED_BINARY);
    game.launcher = {"strace",    "-f", "--seccomp-bpf",         "-qq", "-o",
                     "/dev/null", "-e", "trace=fsync,fdatasync", "-e",  "inject=fsync:delay_exit=400000"};
    ASSERT_TRUE(game.start());
    ASSERT_TRUE(game.waitFrames(5));
    const auto from = std::chrono::steady_clock::now();
    pressTab(11);
    ASSERT_TRUE(game.waitFrames(10));
    const auto to = std::chrono::steady_clock::now();
    EXPECT_LT(game.longestFrameGap(from, to), longestAllowedGap);
    EXPECT_TRUE(waitUntil([&] { return savedShown(game.dataBin()); }, std::chrono::seconds(10)));
    game.requestClose();
    EXPECT_EQ(game.waitForExit(), 0);
    EXPECT_TRUE(savedShown(game.dataBin()));
}

// A second copy that changed nothing, closing after the first changed an option, leaves
// that change in data.bin.
TEST(SavingWhilePlaying, AnUntouchedCopyClosingWritesNothingBack) {
    GameSession first(seededEnvironment(1), QUORVEL_SEEDED_BINARY);
    ASSERT_TRUE(first.start());
    std::map<std::string, std::optional<std::string>> sameFolder = seededEnvironment(1);
    sameFolder["XDG_DATA_HOME"] = first.home.path().string();
    GameSession second(sameFolder, QUORVEL_SEEDED_BINARY);
    ASSERT_TRUE(second.start());
    // Side by side: without a window manager both windows open at the screen's corner.
    Process::run({"xdotool", "windowmove", second.window(), "800", "0"});
    ASSERT_TRUE(second.waitFrames(3));

    // The newest window has the keyboard focus: given back to the first one.
    first.moveTo(320, 320);
    Process::run({"xdotool", "windowfocus", "--sync", first.window()});
    first.key("Tab");
    ASSERT_TRUE(waitUntil([&] { return savedShown(first.dataBin()); }, std::chrono::seconds(10)));
    first.requestClose();
    EXPECT_EQ(first.waitForExit(), 0);
    second.requestClose();
    EXPECT_EQ(second.waitForExit(), 0) << second.process().errors();
    EXPECT_TRUE(savedShown(first.dataBin()));
}

} // namespace
