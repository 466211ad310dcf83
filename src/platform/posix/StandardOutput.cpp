#include "platform/StandardOutput.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace StandardOutput {

void ignoreBrokenPipes() {
    // Without this, the first line to a pipe nobody reads ends the game with SIGPIPE; ignored,
    // the write fails with EPIPE and the game carries on.
    std::signal(SIGPIPE, SIG_IGN);
}

void openClosedStreams() {
    // A closed descriptor 0, 1 or 2 would be the number the next open file or socket gets
    // (the X connection, a save's temporary file), and the lines written to standard output or
    // error would go into it.
    for (const int descriptor : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) {
            continue;
        }
        const int opened = open("/dev/null", descriptor == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (opened != -1 && opened != descriptor) {
            dup2(opened, descriptor);
            close(opened);
        }
    }
}

bool write(const std::string& text) {
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    return (std::fflush(stdout) == 0) && written && std::ferror(stdout) == 0;
}

} // namespace StandardOutput
