#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

// What a child's standard output or error is.
enum class ChildStream {
    File,       // a temporary file, read back by Process::output() and errors()
    Closed,     // no descriptor at all, as after `>&-`
    BrokenPipe, // a pipe whose reader is gone before the child starts
};
struct ChildStreams {
    // Standard input is the null device, or closed.
    bool inputClosed = false;
    ChildStream output = ChildStream::File;
    ChildStream errors = ChildStream::File;
};

// A child process started from the tests: the real game, xdotool, ImageMagick, Xvfb.
class Process {
public:
    using Stream = ChildStream;
    using Streams = ChildStreams;

    // Starts argv[0] (searched in PATH) with the test's environment changed by env: a value
    // sets a variable, std::nullopt removes it; in workingFolder when one is given.
    Process(const std::vector<std::string>& argv,
            const std::map<std::string, std::optional<std::string>>& env = {},
            const std::string& workingFolder = {}, Streams streams = {});
    // A copy of the game reports its end (evidence()) into the test's output on the way when
    // the test has failed or the game dumped a core, unless evidence() was taken already.
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // Waits for the exit; returns the exit code, 128 + signal when killed by a signal, or
    // std::nullopt when it is still running after the timeout.
    std::optional<int> wait(std::chrono::milliseconds timeout = std::chrono::seconds(30));
    bool running();
    void kill();
    int pid() const { return child; }
    std::string output() const;
    // What it wrote to standard error (kept in a temporary file too).
    std::string errors() const;
    // How a copy of the game ended and what it left: its exit, its standard error and, when
    // it dumped a core where the system lets the test find one, the backtrace of every
    // thread (gdb). Empty for processes that are not the game (see game()).
    std::string evidence();
    // The game's own executable among the arguments (the game itself, its seeded test build,
    // an installed copy, or either under a launcher such as strace or setpriv), or empty.
    const std::string& game() const { return gameBinary; }

    // Runs to completion and returns the exit code (-1 on timeout) and the output.
    static int run(const std::vector<std::string>& argv, std::string* output = nullptr,
                   const std::map<std::string, std::optional<std::string>>& env = {},
                   std::chrono::milliseconds timeout = std::chrono::seconds(60));

private:
    int child = -1;
    std::optional<int> status;
    bool coreDumped = false;
    std::string outputPath;
    std::string errorsPath;
    std::string workingFolder;
    std::string gameBinary;
    bool reported = false;
};

// Polls condition every few milliseconds until it holds or the timeout passes.
bool waitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(20));
