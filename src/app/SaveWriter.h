#pragma once

#include "app/DataFileMerge.h"
#include "app/SaveMessages.h"

#include <chrono>
#include <memory>
#include <optional>
#include <thread>

// The game's saves of data.bin, on a thread of their own, so that neither the disk nor
// another copy's lock ever holds a frame. The main thread hands over a snapshot and goes on;
// the writer takes the lock, reads, merges, writes, flushes, reads and merges once more, and
// renames. A snapshot not yet written is replaced by a newer one. While the game runs, a lock
// another copy or program holds is waited for as long as it takes, with the newest snapshot;
// only at the close is it written around. In a page the save runs at once where it is handed
// over. Every save of the game goes through the one procedure here, on this thread or on the
// calling one.
class SaveWriter {
public:
    // How long a save on the calling thread waits for another copy's save.
    static constexpr auto lockWaitHere = std::chrono::seconds(2);
    // How long the close waits for the last save, all of it, and how much of that is left
    // for the write once the lock has not come.
    static constexpr auto closeTime = std::chrono::seconds(3);
    static constexpr auto closeWriteTime = std::chrono::seconds(1);

    SaveWriter();
    // The close, if finish has not been called (else nothing more is waited for), then the
    // writer ends.
    ~SaveWriter();
    SaveWriter(const SaveWriter&) = delete;
    SaveWriter& operator=(const SaveWriter&) = delete;

    // Main thread: the newest snapshot to be written. One that holds nothing new beside the
    // save being written is not written again.
    void handOver(DataFile::Snapshot snapshot);
    // Main thread, at one place: the newest snapshot that landed since the last call.
    std::optional<DataFile::Snapshot> takeLanded();
    // Waits until every snapshot handed over has been written or has failed, or until the
    // deadline. True when it got there.
    bool waitForSaves(std::chrono::steady_clock::time_point deadline);
    // The close, with one deadline however often it is called (the first one given): the
    // lock is waited for until closeWriteTime before the deadline, then the last snapshot is
    // written without it; every retry stops at the deadline. There, under the writer's
    // mutex, either data.bin has been replaced with the newest snapshot, or the write is
    // given up: nothing is renamed after that moment, its temporary file is removed, and one
    // line on standard error says what the player changed that was not saved. Nothing is said
    // when it landed. True when nothing the player changed was left unsaved.
    bool finish(std::chrono::steady_clock::time_point deadline);

    // The whole of one save on the calling thread, by the same procedure as the writer's:
    // the folders made again, the lock waited for up to lockWait (then written without it),
    // data.bin read, merged, written, flushed, read and merged once more and renamed; a
    // failure is said, to be tried again at the next save. True when it landed (then
    // snapshot.written holds what it wrote).
    static bool saveNow(DataFile::Snapshot& snapshot, std::chrono::milliseconds lockWait,
                        DataFile::Messages& messages);

private:
    struct Shared;
    static void work(std::shared_ptr<Shared> shared);

    std::shared_ptr<Shared> shared;
    std::thread writer;
};
