/*
 * Runs child processes for the tests and turns each end into one number, the exit code or 128 plus
 * the signal. The constructor forks, wires the standard streams and executes the program, while
 * the parent keeps only the pid and the paths of two temporary files. running() polls without
 * blocking and records the status; wait() repeats it through waitUntil, and kill() ends and reaps
 * a child that has no status yet. A child can be reaped only once, so a recorded status stops
 * further waiting and signalling. evidence() builds its report from that status, the error file
 * and any core, and the destructor prints it before deleting the files.
 */
#include "support/Process.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as an empty string, so callers need no separate check for a
// missing one.
std::string readText(const fs::path& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The game's binaries are all named quorvel...: the game, quorvel_seeded, installed copies.
std::string gameAmong(const std::vector<std::string>& argv) {
    // The first match wins, so a launcher and its options are passed over. The file must exist as
    // seen from the test's own folder, because this runs before the child changes folder.
    for (const std::string& arg : argv) {
        if (fs::path(arg).filename().string().rfind("quorvel", 0) == 0 && fs::is_regular_file(arg)) {
            return arg;
        }
    }
    return {};
}

// Where the kernel wrote the core of process pid, from /proc/sys/kernel/core_pattern: a
// pattern relative to the process's working folder or an absolute one, with %p (pid), %e
// (the executable's first 15 characters), %s (the signal), %u, %g and %% known here and any
// other specifier matching anything (in the file name; the folder is taken as written). When
// the system hands cores to a program instead (a pattern starting with '|'), only
// systemd-coredump's can be had, copied out by coredumpctl. Empty when none is found, with
// why in note.
fs::path findCore(const std::string& binary, int pid, int signal, const fs::path& workingFolder,
                  std::string& note) {
    std::string pattern = readText("/proc/sys/kernel/core_pattern");
    // The kernel's text ends in a newline, which would otherwise become part of the file name to
    // match.
    while (!pattern.empty() && (pattern.back() == '\n' || pattern.back() == ' ')) {
        pattern.pop_back();
    }
    if (pattern.empty() || pattern[0] == '|') {
        // systemd-coredump keeps them in its journal, from where coredumpctl copies one out.
        const fs::path copied = workingFolder / ("core.coredumpctl." + std::to_string(pid));
        if (pattern.find("systemd-coredump") != std::string::npos &&
            Process::run({"coredumpctl", "--no-pager", "--quiet", "dump", std::to_string(pid), "--output",
                          copied.string()}) == 0 &&
            fs::is_regular_file(copied)) {
            return copied;
        }
        note = "the system hands cores to a program (core_pattern " + pattern + "), not to a file";
        return {};
    }
    if (readText("/proc/sys/kernel/core_uses_pid").rfind('1', 0) == 0 &&
        pattern.find("%p") == std::string::npos) {
        // The kernel adds the pid itself in this case: pattern "core" and pid 1234 give core.1234.
        pattern += ".%p";
    }
    const fs::path where = fs::path(pattern).is_absolute() ? fs::path(pattern) : workingFolder / pattern;
    std::string name;
    const std::string literal = where.filename().string();
    auto quoted = [](const std::string& text) {
        return std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
    };
    // Builds a regular expression from the file name: "core.%e.%p" for quorvel_seeded with pid
    // 1234 becomes core\.quorvel_seeded\.1234. Literal characters are escaped so that a dot
    // matches only a dot, and a lone % at the end counts as a literal.
    for (std::size_t i = 0; i < literal.size(); ++i) {
        if (literal[i] != '%' || i + 1 == literal.size()) {
            name += quoted(std::string(1, literal[i]));
            continue;
        }
        switch (literal[++i]) {
        case 'p':
            name += std::to_string(pid);
            break;
        case 'e':
            name += quoted(fs::path(binary).filename().string().substr(0, 15));
            break;
        case 's':
            name += std::to_string(signal);
            break;
        case 'u':
            name += std::to_string(getuid());
            break;
        case 'g':
            name += std::to_string(getgid());
            break;
        case '%':
            name += "%";
            break;
        default:
            name += ".*";
            break;
        }
    }
    std::error_code ignored;
    const std::regex match(name);
    // With the error code given, a folder that cannot be opened yields an empty loop instead of an
    // exception, and the note below explains the failure.
    for (const fs::directory_entry& entry : fs::directory_iterator(where.parent_path(), ignored)) {
        // The whole name has to match, so a search for core.12 does not accept core.123.
        if (entry.is_regular_file() && std::regex_match(entry.path().filename().string(), match)) {
            return entry.path();
        }
    }
    rlimit limit{};
    getrlimit(RLIMIT_CORE, &limit);
    note = "no core matching " + where.string() + " was found (the tests' core size limit is " +
           (limit.rlim_cur == RLIM_INFINITY ? std::string("unlimited") : std::to_string(limit.rlim_cur)) +
           "; CI raises it)";
    return {};
}

} // namespace

Process::Process(const std::vector<std::string>& argv,
                 const std::map<std::string, std::optional<std::string>>& env, const std::string& folder,
                 Streams streams)
    : workingFolder(folder.empty() ? fs::current_path().string() : folder), gameBinary(gameAmong(argv)) {
    char pattern[] = "/tmp/quorvel-output-XXXXXX";
    // mkstemp writes the chosen name into the array, so the path is copied only after the call.
    const int outFd = mkstemp(pattern);
    outputPath = pattern;
    char errorPattern[] = "/tmp/quorvel-errors-XXXXXX";
    const int errFd = mkstemp(errorPattern);
    errorsPath = errorPattern;
    // The write end of a pipe whose read end is closed before the child exists.
    int brokenPipe[2] = {-1, -1};
    if ((streams.output == Stream::BrokenPipe || streams.errors == Stream::BrokenPipe) &&
        pipe(brokenPipe) == 0) {
        // Closed before the fork so that the child inherits no reader; with one left open, its
        // writes would not fail.
        close(brokenPipe[0]);
    }
    auto connect = [&](Stream stream, int file, int descriptor) {
        if (stream == Stream::File) {
            dup2(file, descriptor);
        } else if (stream == Stream::BrokenPipe) {
            dup2(brokenPipe[1], descriptor);
        } else {
            close(descriptor);
        }
    };
    child = fork();
    if (child == 0) {
        // This runs after the fork, so the changes never reach the test's own environment.
        for (const auto& [name, value] : env) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
        if (!folder.empty() && chdir(folder.c_str()) != 0) {
            // _exit leaves without running the exit handlers or flushing the stream buffers copied
            // from the test.
            _exit(126);
        }
        // Opened while standard input still holds descriptor 0; after closing that, open could
        // return 0 and standard input would not be closed.
        const int devNull = open("/dev/null", O_RDONLY);
        if (streams.inputClosed) {
            close(STDIN_FILENO);
        } else {
            dup2(devNull, STDIN_FILENO);
        }
        connect(streams.output, outFd, STDOUT_FILENO);
        connect(streams.errors, errFd, STDERR_FILENO);
        for (const int spare : {devNull, outFd, errFd, brokenPipe[1]}) {
            // Spares the three standard streams, and also skips the -1 of a pipe that was not
            // made.
            if (spare > STDERR_FILENO) {
                close(spare);
            }
        }
        std::vector<char*> args;
        for (const std::string& arg : argv) {
            args.push_back(const_cast<char*>(arg.c_str()));
        }
        args.push_back(nullptr);
        execvp(args[0], args.data());
        // Reached only when execvp fails, so a program that cannot be started shows up as exit
        // code 127.
        _exit(127);
    }
    close(outFd);
    close(errFd);
    if (brokenPipe[1] != -1) {
        close(brokenPipe[1]);
    }
}

Process::~Process() {
    // The child has to be ended and reaped first, so that the report has a final status and a
    // complete error file.
    if (running()) {
        kill();
    }
    // The evidence of a failed test's game, or of any game that dumped a core, in the test's
    // output.
    const bool failed =
        ::testing::UnitTest::GetInstance()->current_test_info() != nullptr && ::testing::Test::HasFailure();
    if (!reported && (failed || coreDumped)) {
        const std::string report = evidence();
        if (!report.empty()) {
            std::cerr << report << std::flush;
        }
    }
    unlink(outputPath.c_str());
    unlink(errorsPath.c_str());
}

bool Process::running() {
    // A failed fork leaves -1 here, and waitpid(-1) would reap any child of the test.
    if (status || child <= 0) {
        return false;
    }
    int raw = 0;
    const pid_t done = waitpid(child, &raw, WNOHANG);
    if (done == child) {
        // Exit code 3 stays 3, while an end by signal 11 becomes 139.
        status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
        coreDumped = WIFSIGNALED(raw) && WCOREDUMP(raw);
        return false;
    }
    return true;
}

std::optional<int> Process::wait(std::chrono::milliseconds timeout) {
    waitUntil([this] { return !running(); }, timeout);
    return status;
}

void Process::kill() {
    // Without a status the child is not yet reaped, so its pid cannot have passed to another
    // process.
    if (child > 0 && !status) {
        ::kill(child, SIGKILL);
        int raw = 0;
        waitpid(child, &raw, 0);
        status = 128 + SIGKILL;
    }
}

std::string Process::output() const {
    return readText(outputPath);
}

std::string Process::errors() const {
    return readText(errorsPath);
}

std::string Process::evidence() {
    if (gameBinary.empty()) {
        return {};
    }
    reported = true;
    // Refreshes status and coreDumped; a child that ended unnoticed would otherwise be reported as
    // still running.
    running();
    std::ostringstream report;
    report << "---- " << gameBinary << " (pid " << child << ") ";
    if (!status) {
        // A status of 139 is reported as signal 11; 128 + SIGKILL is left to the next branch.
        report << "still running";
    } else if (*status > 128 && *status != 128 + SIGKILL) {
        report << "ended by signal " << *status - 128 << " (" << strsignal(*status - 128) << ")"
               << (coreDumped ? ", core dumped" : "");
    } else {
        report << (*status == 128 + SIGKILL ? "killed by the test"
                                            : "exited with " + std::to_string(*status));
    }
    report << "; its standard error:\n" << errors() << "---- end of its standard error\n";
    if (coreDumped) {
        std::string note;
        const fs::path core = findCore(gameBinary, child, *status - 128, workingFolder, note);
        if (core.empty()) {
            report << "---- no backtrace: " << note << "\n";
        } else {
            Process debugger(
                {"gdb", "-batch", "-nx", "-ex", "thread apply all bt", gameBinary, core.string()});
            // The game's path is among gdb's arguments, so the debugger would count as a copy of
            // the game and report itself when destroyed.
            debugger.gameBinary.clear();
            debugger.wait(std::chrono::minutes(2));
            const std::string backtrace = debugger.output() + debugger.errors();
            report << "---- backtrace of every thread, from " << core.string() << ":\n"
                   << backtrace << "---- end of the backtrace\n";
        }
    }
    return report.str();
}

int Process::run(const std::vector<std::string>& argv, std::string* output,
                 const std::map<std::string, std::optional<std::string>>& env,
                 std::chrono::milliseconds timeout) {
    // On a timeout the code is -1, and the child still running is killed when this local object is
    // destroyed.
    Process process(argv, env);
    const std::optional<int> code = process.wait(timeout);
    if (output != nullptr) {
        *output = process.output();
    }
    return code.value_or(-1);
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The condition is tested before the deadline, so it is tried at least once even with a zero
    // timeout, and success during the last sleep still counts.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}
