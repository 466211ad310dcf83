#include "platform/EndRequest.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// In a child process of its own: the handlers and the flag are the whole process's, and
// the test programs keep running other tests (and must still die of ctest's SIGTERM).
int inChild(int (*body)()) {
    const pid_t child = fork();
    if (child == 0) {
        _exit(body());
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(EndRequest, EachSignalOnlySetsTheFlag) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        static int chosen;
        chosen = signal;
        const int code = inChild(+[] {
            EndRequest::install();
            if (EndRequest::requested()) {
                return 1;
            }
            std::raise(chosen);
            return EndRequest::requested() ? 0 : 2;
        });
        EXPECT_EQ(code, 0) << strsignal(signal);
    }
}

// SA_RESETHAND: the first signal of a kind is the game's, a second one takes the default
// action, so a game stuck in a frame can still be ended.
TEST(EndRequest, ASecondSignalOfTheSameKindEndsTheProcess) {
    const int code = inChild(+[] {
        EndRequest::install();
        std::raise(SIGTERM);
        std::raise(SIGTERM);
        return 0;
    });
    EXPECT_EQ(code, 128 + SIGTERM);
}

} // namespace
