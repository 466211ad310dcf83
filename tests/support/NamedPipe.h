#pragma once

#include <atomic>
#include <string>
#include <thread>
#include <vector>

// A named pipe standing where a game file should be, with a writer that waits for a reader
// and then hands it the given bytes and closes. A reader that opens the pipe thus gets the
// bytes and an end of file instead of hanging; a reader that refuses the pipe never gets them.
// The writer is released when the pipe is destroyed, whether anyone read or not.
class NamedPipe {
public:
    NamedPipe(const std::string& path, std::vector<unsigned char> bytes);
    ~NamedPipe();
    NamedPipe(const NamedPipe&) = delete;
    NamedPipe& operator=(const NamedPipe&) = delete;

    bool ok() const { return created; }

private:
    std::string path;
    bool created = false;
    std::atomic<bool> done{false};
    std::thread writer;
};
