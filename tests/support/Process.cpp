/*
 * Runs a child program with its standard output and error sent to temporary files, which output()
 * and errors() can read while it runs or after it ends. Exit is noticed by polling: wait() calls
 * running() through waitUntil, and the first successful waitpid stores the result in status, which
 * later calls use instead of reaping again. The destructor kills a child still running, then
 * removes both files.
 */
#include "support/Process.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

Process::Process(const std::vector<std::string>& argv,
                 const std::map<std::string, std::optional<std::string>>& env,
                 const std::string& workingFolder) {
    char pattern[] = "/tmp/quorvel-output-XXXXXX";
    const int outFd = mkstemp(pattern);
    outputPath = pattern;
    char errorPattern[] = "/tmp/quorvel-errors-XXXXXX";
    const int errFd = mkstemp(errorPattern);
    errorsPath = errorPattern;
    child = fork();
    // Only the child runs this block; it leaves through execvp or _exit, so it never returns into
    // the test code or flushes stdio buffers copied from the parent.
    if (child == 0) {
        for (const auto& [name, value] : env) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
        if (!workingFolder.empty() && chdir(workingFolder.c_str()) != 0) {
            _exit(126);
        }
        dup2(outFd, STDOUT_FILENO);
        dup2(errFd, STDERR_FILENO);
        const int devNull = open("/dev/null", O_RDONLY);
        dup2(devNull, STDIN_FILENO);
        std::vector<char*> args;
        for (const std::string& arg : argv) {
            args.push_back(const_cast<char*>(arg.c_str()));
        }
        // execvp finds the end of the argument list by this null pointer.
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    close(outFd);
    close(errFd);
}

Process::~Process() {
    if (running()) {
        kill();
    }
    unlink(outputPath.c_str());
    unlink(errorsPath.c_str());
}

bool Process::running() {
    if (status || child <= 0) {
        return false;
    }
    int raw = 0;
    const pid_t done = waitpid(child, &raw, WNOHANG);
    if (done == child) {
        // Exit code 3 stays 3; death by SIGKILL (9) becomes 128 + 9 = 137.
        status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
        return false;
    }
    return true;
}

std::optional<int> Process::wait(std::chrono::milliseconds timeout) {
    waitUntil([this] { return !running(); }, timeout);
    return status;
}

void Process::kill() {
    if (child > 0 && !status) {
        ::kill(child, SIGKILL);
        int raw = 0;
        waitpid(child, &raw, 0);
        status = 128 + SIGKILL;
    }
}

std::string Process::output() const {
    std::ifstream file(outputPath);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string Process::errors() const {
    std::ifstream file(errorsPath);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

int Process::run(const std::vector<std::string>& argv, std::string* output,
                 const std::map<std::string, std::optional<std::string>>& env,
                 std::chrono::milliseconds timeout) {
    Process process(argv, env);
    const std::optional<int> code = process.wait(timeout);
    // Read before process goes out of scope, since its destructor deletes the file; after a
    // timeout this is the partial output.
    if (output != nullptr) {
        *output = process.output();
    }
    return code.value_or(-1);
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The condition is tested before the deadline, so even a zero timeout checks it once.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}
