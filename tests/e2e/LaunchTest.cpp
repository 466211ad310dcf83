// The real game started as a careless launcher starts it: standard error a pipe nobody reads,
// standard streams closed. It plays, saves and closes as usual; a line it has to say is lost,
// never the game.
#include "support/GameSession.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>

namespace {

// Offset of "Show Saturated Indicators" (stored inverted) in data.bin; Tab on the main menu
// switches it on.
constexpr std::size_t hideSaturatedByte = 5;

bool savedWithSaturatedShown(const std::vector<unsigned char>& bytes) {
    return bytes.size() == 53 && bytes[hideSaturatedByte] == 0;
}

// What makes the game say a line, and when.
enum class Trouble {
    // data.bin a link to itself: it cannot be read at the start, nor by the close's save.
    UnreadableFile,
    // data.bin a folder: the close's save cannot write it.
    FolderForTheFile,
    // data.bin.lock a folder: every save lands without the lock and says so, the first time.
    FolderForTheLock,
};

struct LineCase {
    const char* name;
    Trouble trouble;
    // An option changed during play (saved at once), or nothing changed before the close.
    bool changeAnOption;
    const char* line;
};

const LineCase lineCases[] = {
    {"AtStart", Trouble::UnreadableFile, false, "cannot read"},
    {"AtASaveDuringPlay", Trouble::FolderForTheLock, true, "without the lock"},
    {"AfterTheSaveAtTheClose", Trouble::FolderForTheLock, false, "without the lock"},
    // The change's save fails during play, and the close, with the change still to be saved,
    // fails again.
    {"AtAFailedSaveAtTheClose", Trouble::FolderForTheFile, true, "cannot write"},
};

void PrintTo(const LineCase& lines, std::ostream* out) {
    *out << lines.name;
}

// Plays the case: starts, looks at the running game if asked, changes the option if asked,
// closes as a window manager would. Returns the exit code (-1 when the game did not answer
// the close).
int play(GameSession& game, const LineCase& lines, const std::function<void()>& look = {}) {
    const std::filesystem::path folder = game.dataFolder();
    std::filesystem::create_directories(folder);
    if (lines.trouble == Trouble::UnreadableFile) {
        std::filesystem::create_symlink("data.bin", folder / "data.bin");
    } else if (lines.trouble == Trouble::FolderForTheFile) {
        std::filesystem::create_directory(folder / "data.bin");
    } else {
        std::filesystem::create_directory(folder / "data.bin.lock");
    }
    if (!game.start()) {
        ADD_FAILURE() << "no window; the game ended with " << game.waitForExit().value_or(-1);
        return -1;
    }
    if (look) {
        look();
    }
    if (lines.changeAnOption) {
        game.key("Tab");
        if (lines.trouble == Trouble::FolderForTheFile) {
            // Nothing can land; the change waits for the close, which tries it again. With
            // standard error a file, the failure during play is seen there; into a broken pipe
            // nothing shows, and a moment is enough for the key to be taken.
            waitUntil([&] { return game.process().errors().find(lines.line) != std::string::npos; },
                      std::chrono::seconds(2));
        } else {
            EXPECT_TRUE(
                waitUntil([&] { return savedWithSaturatedShown(game.dataBin()); }, std::chrono::seconds(10)))
                << "the change was not saved during play";
        }
    }
    game.requestClose();
    return game.waitForExit().value_or(-1);
}

void expectOnDisk(const GameSession& game, const LineCase& lines) {
    const std::filesystem::path file = game.dataFolder() + "data.bin";
    if (lines.trouble == Trouble::UnreadableFile) {
        EXPECT_TRUE(std::filesystem::is_symlink(file));
    } else if (lines.trouble == Trouble::FolderForTheFile) {
        EXPECT_TRUE(std::filesystem::is_directory(file));
    } else if (lines.changeAnOption) {
        EXPECT_TRUE(savedWithSaturatedShown(game.dataBin()));
    } else {
        EXPECT_EQ(game.dataBin().size(), 53u);
    }
}

class LineToABrokenPipe : public ::testing::TestWithParam<LineCase> {};

// First with standard error a file, which shows that the game does say a line in this case;
// then with standard error a pipe whose reader has gone: the line fails to be written, the
// game carries on and closes with 0 (not 141, killed by SIGPIPE).
TEST_P(LineToABrokenPipe, IsLostAndTheGameClosesNormally) {
    {
        GameSession heard;
        EXPECT_EQ(play(heard, GetParam()), 0);
        EXPECT_NE(heard.process().errors().find(GetParam().line), std::string::npos)
            << heard.process().errors();
    }
    GameSession game;
    game.streams.errors = Process::Stream::BrokenPipe;
    EXPECT_EQ(play(game, GetParam()), 0);
    expectOnDisk(game, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Table, LineToABrokenPipe, ::testing::ValuesIn(lineCases),
                         [](const ::testing::TestParamInfo<LineCase>& info) {
                             return std::string(info.param.name);
                         });

struct ClosedCase {
    const char* name;
    bool inputClosed;
};

void PrintTo(const ClosedCase& closed, std::ostream* out) {
    *out << closed.name;
}

class ClosedStreams : public ::testing::TestWithParam<ClosedCase> {};

// `quorvel >&- 2>&-` (and with `<&-` too): no file or connection the game opens may take the
// place of a closed standard stream. Descriptor 2 taken by the X connection would get the line
// said at a save during play, into the X protocol, and hang the game; descriptor 1 would get
// the windowing library's errors. So while the game plays, each closed one is the null device;
// and the game saves, answers the close and exits with 0.
TEST_P(ClosedStreams, AreTheNullDeviceAndTheGamePlaysSavesAndAnswersTheClose) {
    GameSession game;
    game.streams = {GetParam().inputClosed, Process::Stream::Closed, Process::Stream::Closed};
    const LineCase& duringPlay = lineCases[1];
    std::vector<int> closed = {1, 2};
    if (GetParam().inputClosed) {
        closed.insert(closed.begin(), 0);
    }
    bool looked = false;
    const auto look = [&] {
        looked = true;
        for (const int descriptor : closed) {
            const std::filesystem::path link =
                "/proc/" + std::to_string(game.process().pid()) + "/fd/" + std::to_string(descriptor);
            std::error_code error;
            EXPECT_EQ(std::filesystem::read_symlink(link, error), std::filesystem::path("/dev/null"))
                << "descriptor " << descriptor;
        }
    };
    EXPECT_EQ(play(game, duringPlay, look), 0);
    EXPECT_TRUE(looked);
    expectOnDisk(game, duringPlay);
}

INSTANTIATE_TEST_SUITE_P(Table, ClosedStreams,
                         ::testing::Values(ClosedCase{"OutputAndError", false},
                                           ClosedCase{"InputOutputAndError", true}),
                         [](const ::testing::TestParamInfo<ClosedCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
