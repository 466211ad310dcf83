// quorvel --help and --version: answered before anything else, with no display at all.
#include "support/Process.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

struct ArgumentsCase {
    const char* name;
    std::vector<std::string> arguments;
    bool help; // else the version line
};

class CommandLine : public ::testing::TestWithParam<ArgumentsCase> {};

TEST_P(CommandLine, PrintsAndExitsWithZeroTouchingNothing) {
    TempFolder home;
    std::vector<std::string> argv = {QUORVEL_BINARY};
    argv.insert(argv.end(), GetParam().arguments.begin(), GetParam().arguments.end());
    std::string output;
    const int code = Process::run(argv, &output,
                                  {{"DISPLAY", std::nullopt},
                                   {"WAYLAND_DISPLAY", std::nullopt},
                                   {"XDG_DATA_HOME", home.path().string()},
                                   {"ALSOFT_DRIVERS", "null"}});
    EXPECT_EQ(code, 0);
    if (GetParam().help) {
        EXPECT_EQ(output.rfind("Usage: quorvel [--help | --version]\n", 0), 0u) << output;
        for (const char* part : {"mine-finding", "man 6 quorvel", "$XDG_DATA_HOME/Ostrebind/Quorvel/data.bin",
                                 "~/.local/share/Ostrebind/Quorvel/data.bin", "Exit status: 0"}) {
            EXPECT_NE(output.find(part), std::string::npos) << part;
        }
    } else {
        EXPECT_EQ(output, "Quorvel 1.0.0\n");
    }
    // No folder made, no data.bin.
    EXPECT_TRUE(std::filesystem::is_empty(home.path()));
}

INSTANTIATE_TEST_SUITE_P(
    Table, CommandLine,
    ::testing::Values(ArgumentsCase{"Help", {"--help"}, true}, ArgumentsCase{"Version", {"--version"}, false},
                      ArgumentsCase{"FirstOfTheTwoWins", {"--version", "--help"}, false},
                      ArgumentsCase{"AfterALaunchersOwn", {"-psn_0_42", "--help"}, true}),
    [](const ::testing::TestParamInfo<ArgumentsCase>& info) { return std::string(info.param.name); });

// Any other argument is a launcher's own: the game starts as without it (here with no display:
// exit code 1, nothing printed).
TEST(CommandLineOther, ArgumentsAreIgnored) {
    TempFolder home;
    std::string output;
    const int code = Process::run({QUORVEL_BINARY, "--fullscreen", "file.txt"}, &output,
                                  {{"DISPLAY", std::nullopt},
                                   {"WAYLAND_DISPLAY", std::nullopt},
                                   {"XDG_DATA_HOME", home.path().string()},
                                   {"ALSOFT_DRIVERS", "null"}});
    EXPECT_EQ(code, 1);
    EXPECT_EQ(output, "");
}

// The answer that cannot be written in full (a full disk, a closed standard output, a pipe
// whose reader has gone) is not a success, and SIGPIPE does not end the program.
TEST(CommandLineOutput, AnAnswerThatCannotBeWrittenExitsWithOne) {
    for (const char* argument : {"--version", "--help"}) {
        for (const char* redirect : {">/dev/full", ">&-"}) {
            const std::string script = std::string("exec \"$0\" ") + argument + " " + redirect;
            EXPECT_EQ(Process::run({"sh", "-c", script, QUORVEL_BINARY}, nullptr,
                                   {{"DISPLAY", std::nullopt}, {"ALSOFT_DRIVERS", "null"}}),
                      1)
                << argument << " " << redirect;
        }
        Process answer({QUORVEL_BINARY, argument}, {{"DISPLAY", std::nullopt}, {"ALSOFT_DRIVERS", "null"}},
                       {}, {false, Process::Stream::BrokenPipe, Process::Stream::File});
        EXPECT_EQ(answer.wait(), 1) << argument << " into a pipe nobody reads";
    }
}

} // namespace
