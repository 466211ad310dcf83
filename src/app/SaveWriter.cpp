/*
 * Saves through a single slot: handOver fills pending, work takes it to the file, and a snapshot
 * whose save succeeded stays in landed until takeLanded collects it. The mutex in Shared guards
 * the slots and flags, but work releases it around file operations, so handing over does not wait
 * for the disk. finish sets closing and the deadline, which work reads while it tries for the file
 * lock; the destructor runs finish and then ends the thread.
 */
#include "app/SaveWriter.h"

#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/Program.h"

#include <condition_variable>
#include <mutex>
#include <utility>

struct SaveWriter::Shared {
    std::mutex mutex;
    // Wakes the writer: a snapshot handed over, the close, the end.
    std::condition_variable wake;
    // Wakes a waiting main thread: a save finished.
    std::condition_variable finished;
    std::optional<DataFile::Snapshot> pending;
    std::optional<DataFile::Snapshot> landed;
    // True from the moment work sees a pending snapshot until its store returns, so waiters keep
    // waiting after pending has been emptied.
    bool busy = false;
    bool closing = false;
    bool ending = false;
    std::chrono::steady_clock::time_point deadline{};
    // What the newest snapshot handed over holds, for the line said when the close cuts it.
    std::string lastPath;
    unsigned lastChanged = 0;
    DataFile::Messages messages;
};

SaveWriter::SaveWriter() : shared(std::make_shared<Shared>()) {}

SaveWriter::~SaveWriter() {
    if (!writer.joinable()) {
        return;
    }
    const bool done = finish(std::chrono::steady_clock::now() + closeTime);
    {
        const std::lock_guard<std::mutex> hold(shared->mutex);
        // Set under the mutex, so the writer cannot miss it between testing its condition and
        // going to sleep.
        shared->ending = true;
    }
    shared->wake.notify_all();
    // A save stuck in the system past the close keeps its own share of the state.
    if (done) {
        writer.join();
    } else {
        writer.detach();
    }
}

void SaveWriter::handOver(DataFile::Snapshot snapshot) {
    if constexpr (!Program::savesOnAThread) {
        if (DataFile::saveNow(snapshot, 0.0, shared->messages) == DataFile::Outcome::Saved) {
            shared->landed = std::move(snapshot);
        }
        return;
    }
    {
        const std::lock_guard<std::mutex> hold(shared->mutex);
        shared->lastPath = snapshot.path();
        shared->lastChanged = snapshot.changed;
        shared->pending = std::move(snapshot);
    }
    // The thread starts with the first snapshot; without one, the destructor has nothing to wait
    // for.
    if (!writer.joinable()) {
        writer = std::thread(work, shared);
    }
    shared->wake.notify_all();
}

std::optional<DataFile::Snapshot> SaveWriter::takeLanded() {
    const std::lock_guard<std::mutex> hold(shared->mutex);
    std::optional<DataFile::Snapshot> taken = std::move(shared->landed);
    // Moving from an optional leaves it engaged, so without the reset the next call would return a
    // moved-from snapshot.
    shared->landed.reset();
    return taken;
}

bool SaveWriter::waitForSaves(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock<std::mutex> hold(shared->mutex);
    return shared->finished.wait_until(hold, deadline, [&] { return !shared->pending && !shared->busy; });
}

bool SaveWriter::finish(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock<std::mutex> hold(shared->mutex);
    shared->closing = true;
    shared->deadline = deadline;
    shared->wake.notify_all();
    if (shared->finished.wait_until(hold, deadline, [&] { return !shared->pending && !shared->busy; })) {
        return true;
    }
    const std::string line = DataFile::whatIsLost(shared->lastChanged) +
                             " may not be saved: the game closed before " + shared->lastPath +
                             " could be written";
    hold.unlock();
    shared->messages.say(DataFile::Messages::CutShort, line);
    return false;
}

void SaveWriter::work(std::shared_ptr<Shared> shared) {
    std::unique_lock<std::mutex> hold(shared->mutex);
    for (;;) {
        shared->wake.wait(hold, [&] { return shared->pending || shared->ending; });
        // Tested instead of ending, so a snapshot still pending at the end is written before the
        // thread returns.
        if (!shared->pending) {
            return;
        }
        shared->busy = true;
        // Copied because handOver may replace pending while the mutex is released.
        const std::string folder = shared->pending->dataFolder;
        hold.unlock();

        // The folders may have been deleted while the game ran.
        Folders::makeFolderChain(folder);
        Files::FileSave file(folder + "data.bin");
        Files::FileSave::Lock lock = file.lock(DataFile::lockFileName, 0.0);
        std::string problem = file.failure();
        hold.lock();
        while (lock == Files::FileSave::Lock::TimedOut) {
            // Called from the destructor, finish sets a deadline 3 s away; with 1 s kept for the
            // write, the lock is given up after about 2 s.
            if (shared->closing && std::chrono::steady_clock::now() >= shared->deadline - closeWriteTime) {
                problem = "another copy of the game or another program held it past the close";
                break;
            }
            // Waiting releases the mutex, so handOver can put in a newer snapshot meanwhile, and
            // its notification or that of finish cuts the pause short.
            shared->wake.wait_for(hold, std::chrono::milliseconds(20));
            hold.unlock();
            lock = file.lock(DataFile::lockFileName, 0.0);
            problem = file.failure();
            hold.lock();
        }
        // The newest snapshot, taken once the lock is held.
        DataFile::Snapshot snapshot = std::move(*shared->pending);
        shared->pending.reset();
        if (shared->closing) {
            file.retryUntil(shared->deadline);
        }
        hold.unlock();

        const DataFile::Outcome outcome =
            DataFile::store(file, snapshot, lock == Files::FileSave::Lock::Held, problem, shared->messages);

        hold.lock();
        shared->busy = false;
        // A failed save leaves landed as it was, and its snapshot is not put back into pending.
        if (outcome == DataFile::Outcome::Saved) {
            shared->landed = std::move(snapshot);
        }
        shared->finished.notify_all();
    }
}
