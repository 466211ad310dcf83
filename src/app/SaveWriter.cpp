#include "app/SaveWriter.h"

#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/Program.h"

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <system_error>
#include <utility>

namespace {

// What a snapshot holds, to tell whether a later one brings anything new.
bool sameContents(const DataFile::Snapshot& a, const DataFile::Snapshot& b) {
    return a.changes == b.changes && a.image == b.image && a.fileWanted == b.fileWanted;
}

} // namespace

struct SaveWriter::Shared final : DataFile::SaveGate {
    std::mutex mutex;
    // Wakes the writer: a snapshot handed over, the close, the end.
    std::condition_variable wake;
    // Wakes a waiting main thread: a save finished, a rename attempt ended.
    std::condition_variable finished;
    std::optional<DataFile::Snapshot> pending;
    std::optional<DataFile::Snapshot> landed;
    // The last save this writer landed: a snapshot taken before the main thread heard of it
    // is rebased on it.
    std::optional<DataFile::Snapshot> lastLanded;
    // The snapshot being written, and the newest handed over that has not landed yet (what
    // the close would lose).
    std::optional<DataFile::Snapshot> inFlight;
    std::optional<DataFile::Snapshot> outstanding;
    // The save being written has replaced data.bin.
    bool inFlightRenamed = false;
    bool busy = false;
    // A rename is being attempted: the close's decision waits for that one system call.
    bool renaming = false;
    bool closing = false;
    // The close gave the write up: no rename after this, nothing more is written.
    bool givenUp = false;
    bool closeSaid = false;
    bool ending = false;
    std::chrono::steady_clock::time_point deadline{};
    // Why the last save during the close did not land, for the close's one line.
    std::optional<DataFile::Failure> closeFailure;
    DataFile::Messages messages;

    // The writer's store asks here, before each new file and just before each rename.
    bool wanted() override {
        const std::lock_guard<std::mutex> hold(mutex);
        return !givenUp;
    }
    bool proceed() override {
        const std::lock_guard<std::mutex> hold(mutex);
        if (givenUp) {
            return false;
        }
        renaming = true;
        return true;
    }
    void renamed(bool done) override {
        {
            const std::lock_guard<std::mutex> hold(mutex);
            renaming = false;
            inFlightRenamed = inFlightRenamed || done;
            if (done && inFlight && outstanding && sameContents(*inFlight, *outstanding)) {
                outstanding.reset();
            }
        }
        finished.notify_all();
    }
};

SaveWriter::SaveWriter() : shared(std::make_shared<Shared>()) {}

SaveWriter::~SaveWriter() {
    if (!writer.joinable()) {
        return;
    }
    // The close's own deadline when it came first; otherwise this is the close.
    finish(std::chrono::steady_clock::now() + closeTime);
    bool idle = false;
    {
        const std::lock_guard<std::mutex> hold(shared->mutex);
        shared->ending = true;
        idle = !shared->busy;
    }
    shared->wake.notify_all();
    // A save stuck in the system past the close keeps its own share of the state; it
    // renames nothing any more.
    if (idle) {
        writer.join();
    } else {
        writer.detach();
    }
}

void SaveWriter::handOver(DataFile::Snapshot snapshot) {
    if constexpr (!Program::savesOnAThread) {
        // A page's save lands in its in-memory files at once; it counts as landed once the
        // page's copy to the browser's storage holds it (see the page's main).
        DataFile::saveNow(snapshot, 0.0, shared->messages);
        return;
    }
    {
        const std::lock_guard<std::mutex> hold(shared->mutex);
        if (shared->givenUp) {
            return;
        }
        // Nothing new beside the save being written (before its rename: data.bin may have
        // gone since), or the one that landed last.
        if ((shared->inFlight && !shared->inFlightRenamed && sameContents(*shared->inFlight, snapshot) &&
             !shared->pending) ||
            (!shared->busy && !shared->pending && shared->landed &&
             sameContents(*shared->landed, snapshot))) {
            return;
        }
        shared->outstanding = snapshot;
        shared->pending = std::move(snapshot);
    }
    if (!writer.joinable()) {
        try {
            writer = std::thread(work, shared);
        } catch (const std::system_error&) {
            // No thread to be had (the system's limit): this save runs here, as in a page.
            std::optional<DataFile::Snapshot> now;
            {
                const std::lock_guard<std::mutex> hold(shared->mutex);
                now.swap(shared->pending);
            }
            if (now && DataFile::saveNow(*now, 0.0, shared->messages) == DataFile::Outcome::Saved) {
                const std::lock_guard<std::mutex> hold(shared->mutex);
                if (shared->outstanding && sameContents(*shared->outstanding, *now)) {
                    shared->outstanding.reset();
                }
                shared->landed = std::move(now);
            }
            return;
        }
    }
    shared->wake.notify_all();
}

std::optional<DataFile::Snapshot> SaveWriter::takeLanded() {
    const std::lock_guard<std::mutex> hold(shared->mutex);
    std::optional<DataFile::Snapshot> taken = std::move(shared->landed);
    shared->landed.reset();
    return taken;
}

bool SaveWriter::waitForSaves(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock<std::mutex> hold(shared->mutex);
    return shared->finished.wait_until(hold, deadline, [&] { return !shared->pending && !shared->busy; });
}

bool SaveWriter::finish(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock<std::mutex> hold(shared->mutex);
    // One deadline for the whole close, however often it is asked for.
    if (!shared->closing) {
        shared->closing = true;
        shared->deadline = deadline;
    }
    shared->wake.notify_all();
    shared->finished.wait_until(hold, shared->deadline, [&] { return !shared->pending && !shared->busy; });
    // A rename under way decides for itself: it has happened or failed a moment from now.
    shared->finished.wait(hold, [&] { return !shared->renaming; });
    // From here on nothing is renamed over data.bin.
    shared->givenUp = true;
    shared->pending.reset();
    if (!shared->outstanding) {
        return true;
    }
    const DataFile::Snapshot& lost = *shared->outstanding;
    // The writer may still be inside the system with its temporary file.
    Files::removeOwnTemporaryFiles(lost.path());
    if (shared->closeSaid || lost.changed == 0) {
        // Nothing the player changed was lost (a first file of defaults, say).
        return lost.changed == 0;
    }
    shared->closeSaid = true;
    const std::string line = shared->closeFailure && !shared->busy
                                 ? shared->closeFailure->line
                                 : DataFile::whatIsLost(lost.changed) +
                                       " were not saved: the game closed before " + lost.path() +
                                       " could be written";
    hold.unlock();
    std::fprintf(stderr, "quorvel: %s\n", line.c_str());
    return false;
}

void SaveWriter::work(std::shared_ptr<Shared> shared) {
    std::unique_lock<std::mutex> hold(shared->mutex);
    for (;;) {
        shared->wake.wait(hold, [&] { return shared->pending || shared->ending; });
        if (!shared->pending) {
            return;
        }
        shared->busy = true;
        const std::string folder = shared->pending->dataFolder;
        hold.unlock();

        // The folders may have been deleted while the game ran.
        Folders::makeFolderChain(folder);
        Files::FileSave file(DataFile::pathIn(folder));
        Files::FileSave::Lock lock = file.lock(DataFile::lockFileName, 0.0);
        std::string problem = file.failure();
        hold.lock();
        while (lock == Files::FileSave::Lock::TimedOut && !shared->givenUp) {
            if (shared->closing && std::chrono::steady_clock::now() >= shared->deadline - closeWriteTime) {
                problem = "another copy of the game or another program held it past the close";
                break;
            }
            shared->wake.wait_for(hold, std::chrono::milliseconds(50));
            hold.unlock();
            lock = file.lock(DataFile::lockFileName, 0.0);
            problem = file.failure();
            hold.lock();
        }
        if (shared->givenUp || !shared->pending) {
            shared->pending.reset();
            shared->busy = false;
            shared->finished.notify_all();
            continue;
        }
        // The newest snapshot, taken once the lock is held.
        DataFile::Snapshot snapshot = std::move(*shared->pending);
        shared->pending.reset();
        if (shared->lastLanded) {
            DataFile::rebase(snapshot, *shared->lastLanded);
        }
        shared->inFlight = snapshot;
        shared->inFlightRenamed = false;
        if (shared->closing) {
            file.retryUntil(shared->deadline);
        }
        hold.unlock();

        DataFile::Failure failure;
        const DataFile::Outcome outcome = DataFile::store(file, snapshot, lock == Files::FileSave::Lock::Held,
                                                          problem, shared->messages, failure, shared.get());

        hold.lock();
        shared->busy = false;
        shared->inFlight.reset();
        if (outcome == DataFile::Outcome::Saved) {
            shared->lastLanded = snapshot;
            shared->landed = std::move(snapshot);
        } else if (shared->closing) {
            // There is no next save: the close says it, once.
            shared->closeFailure = failure;
        } else {
            shared->messages.say(failure.kind, DataFile::nextTimeSaid(failure));
        }
        shared->finished.notify_all();
    }
}
