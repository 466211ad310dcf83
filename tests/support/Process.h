#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

// A child process started from the tests: the real game, xdotool, ImageMagick, Xvfb.
class Process {
public:
    // Starts argv[0] (searched in PATH) with the test's environment changed by env: a value
    // sets a variable, std::nullopt removes it. Standard output and standard error go to temporary files.
    Process(const std::vector<std::string>& argv,
            const std::map<std::string, std::optional<std::string>>& env = {},
            const std::string& workingFolder = {});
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

    // Runs to completion and returns the exit code (-1 on timeout) and the output.
    static int run(const std::vector<std::string>& argv, std::string* output = nullptr,
                   const std::map<std::string, std::optional<std::string>>& env = {},
                   std::chrono::milliseconds timeout = std::chrono::seconds(60));

private:
    int child = -1;
    std::optional<int> status;
    std::string outputPath;
    std::string errorsPath;
};

// Polls condition every few milliseconds until it holds or the timeout passes.
bool waitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(20));
