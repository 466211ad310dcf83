#pragma once

// While it lives, other programs can tell that the game runs. On Windows it holds a named
// mutex (QUORVEL_RUNNING_MUTEX, in the session's namespace and in the global one) that the
// installer and the uninstaller look for: neither replaces nor removes a game that runs.
// Elsewhere it does nothing. One lives in main for the whole run, saves included.
class RunningMark {
public:
    RunningMark();
    ~RunningMark();
    RunningMark(const RunningMark&) = delete;
    RunningMark& operator=(const RunningMark&) = delete;

private:
    [[maybe_unused]] void* local = nullptr;
    [[maybe_unused]] void* global = nullptr;
};
