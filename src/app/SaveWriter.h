#pragma once

#include "app/DataFile.h"

#include <chrono>
#include <memory>
#include <optional>
#include <thread>

// The game's saves of data.bin, on a thread of their own, so that neither the disk nor
// another copy's lock ever holds a frame. The main thread hands over a snapshot and goes on;
// the writer takes the lock, reads, merges, writes, flushes and renames. A snapshot not yet
// written is replaced by a newer one. While the game runs, a lock another copy or program
// holds is waited for as long as it takes, with the newest snapshot; only at the close is
// it written around. In a page the save runs at once where it is handed over.
class SaveWriter {
public:
    // How long the close waits for the last save, and how much of that is left for the
    // write once the lock has not come.
    static constexpr auto closeTime = std::chrono::seconds(3);
    static constexpr auto closeWriteTime = std::chrono::seconds(1);

    SaveWriter();
    // Waits for a save under way or handed over, as the close does, then ends the writer.
    ~SaveWriter();
    SaveWriter(const SaveWriter&) = delete;
    SaveWriter& operator=(const SaveWriter&) = delete;

    // Main thread: the newest snapshot to be written.
    void handOver(DataFile::Snapshot snapshot);
    // Main thread, at one place: the newest snapshot that landed since the last call.
    std::optional<DataFile::Snapshot> takeLanded();
    // Waits until every snapshot handed over has been written or has failed, or until the
    // deadline. True when it got there.
    bool waitForSaves(std::chrono::steady_clock::time_point deadline);
    // The close: the lock is waited for until closeWriteTime before the deadline, then the
    // last snapshot is written without it; every retry stops at the deadline, and what could
    // not be written by then is said on standard error. True when nothing was left.
    bool finish(std::chrono::steady_clock::time_point deadline);

private:
    struct Shared;
    static void work(std::shared_ptr<Shared> shared);

    std::shared_ptr<Shared> shared;
    std::thread writer;
};
