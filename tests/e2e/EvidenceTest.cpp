// What the end-to-end harness keeps of a copy of the game that aborts: its exit, its standard
// error and, where the system writes cores to files, the backtrace of its core. The aborting
// program is the system's shell under a name of the game's, since the game itself has no way
// to be made to abort.
#include "support/Process.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/resource.h>

namespace {

bool coresAreFiles() {
    std::ifstream file("/proc/sys/kernel/core_pattern");
    std::string pattern;
    std::getline(file, pattern);
    return !pattern.empty() && pattern[0] != '|';
}

TEST(Evidence, AnAbortedGameLeavesItsStandardErrorAndTheBacktraceOfItsCore) {
    TempFolder folder;
    const std::filesystem::path game = folder.path() / "quorvel_aborting";
    std::filesystem::copy_file("/bin/sh", game);
    std::filesystem::permissions(game, std::filesystem::perms::owner_all);
    // As large a core as the system allows, for this child only.
    rlimit before{};
    getrlimit(RLIMIT_CORE, &before);
    rlimit raised = before;
    raised.rlim_cur = before.rlim_max;
    setrlimit(RLIMIT_CORE, &raised);
    std::string evidence;
    {
        Process aborting({game.string(), "-c", "echo 'the last word before the abort' >&2; kill -ABRT $$"},
                         {}, folder.path().string());
        ASSERT_EQ(aborting.wait(), 128 + SIGABRT);
        EXPECT_EQ(aborting.game(), game.string());
        evidence = aborting.evidence();
    }
    setrlimit(RLIMIT_CORE, &before);

    EXPECT_NE(evidence.find("ended by signal 6"), std::string::npos) << evidence;
    EXPECT_NE(evidence.find("the last word before the abort"), std::string::npos) << evidence;
    if (coresAreFiles() && before.rlim_max != 0) {
        EXPECT_NE(evidence.find("core dumped"), std::string::npos) << evidence;
        EXPECT_NE(evidence.find("backtrace of every thread"), std::string::npos) << evidence;
        // gdb's innermost frame of the one thread.
        EXPECT_NE(evidence.find("\n#0 "), std::string::npos) << evidence;
    }
}

// Tools the tests start beside the game report nothing of their own.
TEST(Evidence, OtherProgramsLeaveNone) {
    Process tool({"sh", "-c", "echo noise >&2; exit 3"});
    ASSERT_EQ(tool.wait(), 3);
    EXPECT_EQ(tool.game(), "");
    EXPECT_EQ(tool.evidence(), "");
}

} // namespace
