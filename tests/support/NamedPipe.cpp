#include "support/NamedPipe.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

NamedPipe::NamedPipe(const std::string& path, std::vector<unsigned char> bytes) : path(path) {
    // A reader that closes early must not kill the test program with SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    created = ::mkfifo(path.c_str(), 0644) == 0;
    if (!created) {
        return;
    }
    writer = std::thread([this, path, bytes = std::move(bytes)] {
        const int fd = ::open(path.c_str(), O_WRONLY); // waits for a reader
        if (fd < 0) {
            done = true;
            return;
        }
        std::size_t written = 0;
        while (written < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
            if (n <= 0) {
                break;
            }
            written += static_cast<std::size_t>(n);
        }
        ::close(fd);
        done = true;
    });
}

NamedPipe::~NamedPipe() {
    if (!created) {
        return;
    }
    // Be the reader a writer still waiting needs, and drain what it writes until it is done.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    while (fd >= 0 && !done) {
        char sink[4096];
        if (::read(fd, sink, sizeof sink) <= 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    writer.join();
    if (fd >= 0) {
        ::close(fd);
    }
    ::unlink(path.c_str());
}
