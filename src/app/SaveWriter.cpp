#include "app/SaveWriter.h"

#include "app/Settings.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/Program.h"
#include "platform/Storage.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace {

using namespace DataFile;

// A temporary file of a save this old is no longer being written by anyone alive.
constexpr double leftoverAgeSeconds = 60.0;

enum class Outcome { Saved, Failed, NotTried };

// How one save waits for the lock, what it then writes and whether it may still go on: the
// writer's thread with its close, or a bound for a save on the calling thread.
class SaveTurn : public Files::FileSave::BeforeRename {
public:
    enum class LockWait { TryAgain, WithoutLock, GiveUp };
    // Another copy or program holds the lock: wait a little and try again, write without it
    // (problem then says why), or write nothing.
    virtual LockWait lockHeld(std::string& problem) = 0;
    // The snapshot to write, once the lock is held or waited out, and how long the file's
    // reads and writes keep trying; false: there is nothing to write any more.
    virtual bool take(Snapshot& snapshot, Files::FileSave& file) = 0;
    // Asked before each new file is written; proceed is asked just before each rename.
    virtual bool wanted() = 0;

protected:
    ~SaveTurn() = default;
};

// How often a save writes its file again because another copy replaced data.bin while it
// was writing, before it gives up.
constexpr int rewriteRounds = 4;

// The save's last look before its rename: data.bin read again and merged again. When that
// no longer gives the bytes written, the rename is withdrawn and the file written anew; the
// gate has the last word.
class LastLook : public Files::FileSave::BeforeRename {
public:
    enum Why { Ready, Outdated, Unreadable, Stopped };

    LastLook(Files::FileSave& file, const Snapshot& snapshot, const std::vector<unsigned char>& bytes,
             Files::FileSave::BeforeRename& gate)
        : file(file), snapshot(snapshot), bytes(bytes), gate(gate) {}

    bool proceed() override {
        std::vector<unsigned char> onDisk;
        const Files::ReadResult found = file.read(Settings::fileSize, onDisk);
        if (found == Files::ReadResult::Unreadable) {
            why = Unreadable;
            return false;
        }
        if (found == Files::ReadResult::Missing) {
            onDisk.clear();
        }
        fresh = merge(onDisk, file.writtenAt(), snapshot);
        if (fresh.image != bytes) {
            why = Outdated;
            return false;
        }
        if (!gate.proceed()) {
            why = Stopped;
            return false;
        }
        why = Ready;
        return true;
    }
    void renamed(bool done) override { gate.renamed(done); }

    Why why = Ready;
    Merged fresh;

private:
    Files::FileSave& file;
    const Snapshot& snapshot;
    const std::vector<unsigned char>& bytes;
    Files::FileSave::BeforeRename& gate;
};

// One save of snapshot through file, whose lock is held or not (lockProblem says why not).
// Reads what is stored, merges, writes and flushes the new file, and reads what is stored
// once more just before the rename: a file another copy put there meanwhile is merged in
// and the new file written again. While holding the lock, also clears away old temporary
// files of dead copies. On a save that landed, snapshot.written holds what it wrote; on one
// that did not, failure says why, with the system's reason. Says only that it saved without
// the lock. The turn decides last, before each new file and just before each rename,
// whether it happens.
Outcome store(Files::FileSave& file, Snapshot& snapshot, bool locked, const std::string& lockProblem,
              Messages& messages, Failure& failure, SaveTurn& turn) {
    const std::string lost = whatIsLost(snapshot.changed);
    const Messages::Kind notWritten =
        (snapshot.changed & timeFields) != 0 ? Messages::TimeNotWritten : Messages::NotWritten;
    // Made once the read has failed, so that it gives that read's reason.
    const auto unreadable = [&] {
        return Failure{
            Messages::KeptUnreadable,
            withReason(lost + " were not saved: " + file.target() + " is there but cannot be read", file) +
                "; it is kept as it is"};
    };
    std::vector<unsigned char> onDisk;
    const Files::ReadResult found = file.read(Settings::fileSize, onDisk);
    if (found == Files::ReadResult::Unreadable) {
        // Another copy's options and records may be in it: never replaced by a file that did
        // not see them.
        failure = unreadable();
        return Outcome::Failed;
    }
    if (found == Files::ReadResult::Missing) {
        onDisk.clear();
    }
    std::vector<unsigned char> bytes = merge(onDisk, file.writtenAt(), snapshot).image;
    Files::FileSave::Replace replaced = Files::FileSave::Replace::Failed;
    LastLook::Why why = LastLook::Ready;
    for (int round = 0; round < rewriteRounds; ++round) {
        // No new file once the close gave the save up.
        if (!turn.wanted()) {
            replaced = Files::FileSave::Replace::Withdrawn;
            why = LastLook::Stopped;
            break;
        }
        LastLook look(file, snapshot, bytes, turn);
        replaced = file.replace(bytes, &look);
        why = look.why;
        if (replaced != Files::FileSave::Replace::Withdrawn || why != LastLook::Outdated) {
            break;
        }
        // Another copy replaced data.bin meanwhile: its values merged in, written again.
        bytes = look.fresh.image;
    }
    switch (replaced) {
    case Files::FileSave::Replace::Done:
        break;
    case Files::FileSave::Replace::Withdrawn:
        if (why == LastLook::Unreadable) {
            failure = unreadable();
        } else if (why == LastLook::Stopped) {
            failure = {Messages::CutShort, lost + " were not saved: the game closed before " + file.target() +
                                               " could be written"};
        } else {
            failure = {notWritten,
                       lost + " were not saved: another copy of the game kept replacing " + file.target()};
        }
        return Outcome::Failed;
    case Files::FileSave::Replace::Busy:
        failure = {Messages::Held,
                   withReason(lost + " were not saved: another program holds " + file.target(), file)};
        return Outcome::Failed;
    case Files::FileSave::Replace::Failed:
        failure = {notWritten, withReason(lost + " were not saved: cannot write " + file.target(), file)};
        return Outcome::Failed;
    }
    snapshot.written = std::move(bytes);
    if (locked) {
        file.removeLeftovers(leftoverAgeSeconds);
    } else {
        messages.say(Messages::Unlocked, "saved " + file.target() + " without the lock on " + lockFileName +
                                             " (" + lockProblem + ")");
    }
    messages.landed();
    Storage::persist();
    return Outcome::Saved;
}

// The one procedure of every save: the folders made again (they may have been deleted while
// the game ran), the lock taken as the turn waits for it, then store.
Outcome save(const std::string& dataFolder, SaveTurn& turn, Snapshot& snapshot, Messages& messages,
             Failure& failure) {
    Folders::makeFolderChain(dataFolder);
    Files::FileSave file(pathIn(dataFolder));
    Files::FileSave::Lock lock = file.lock(lockFileName);
    std::string problem = file.failure();
    while (lock == Files::FileSave::Lock::Taken) {
        const SaveTurn::LockWait wait = turn.lockHeld(problem);
        if (wait == SaveTurn::LockWait::GiveUp) {
            return Outcome::NotTried;
        }
        if (wait == SaveTurn::LockWait::WithoutLock) {
            break;
        }
        lock = file.lock(lockFileName);
        problem = file.failure();
    }
    if (!turn.take(snapshot, file)) {
        return Outcome::NotTried;
    }
    return store(file, snapshot, lock == Files::FileSave::Lock::Held, problem, messages, failure, turn);
}

// A save on the calling thread: the lock waited for until a bound, then written around.
class TurnHere final : public SaveTurn {
public:
    explicit TurnHere(std::chrono::milliseconds lockWait)
        : until(std::chrono::steady_clock::now() + lockWait) {}

    LockWait lockHeld(std::string& problem) override {
        const auto now = std::chrono::steady_clock::now();
        if (now >= until) {
            problem = "another copy of the game or another program held it";
            return LockWait::WithoutLock;
        }
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(until - now, pollTime));
        return LockWait::TryAgain;
    }
    bool take(Snapshot&, Files::FileSave&) override { return true; }
    bool wanted() override { return true; }
    bool proceed() override { return true; }
    void renamed(bool) override {}

private:
    static constexpr auto pollTime = std::chrono::milliseconds(5);
    std::chrono::steady_clock::time_point until;
};

// What a snapshot holds, to tell whether a later one brings anything new.
bool sameContents(const Snapshot& a, const Snapshot& b) {
    return a.changes == b.changes && a.image == b.image && a.fileWanted == b.fileWanted;
}

} // namespace

bool SaveWriter::saveNow(Snapshot& snapshot, std::chrono::milliseconds lockWait, Messages& messages) {
    TurnHere turn(lockWait);
    Failure failure;
    if (save(snapshot.dataFolder, turn, snapshot, messages, failure) == Outcome::Saved) {
        return true;
    }
    messages.say(failure.kind, nextTimeSaid(failure));
    return false;
}

struct SaveWriter::Shared final : SaveTurn {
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

    // While the game runs, another copy's lock is waited for as long as it takes; at the
    // close, until closeWriteTime before the deadline, and then written around.
    LockWait lockHeld(std::string& problem) override {
        std::unique_lock<std::mutex> hold(mutex);
        if (givenUp) {
            pending.reset();
            return LockWait::GiveUp;
        }
        if (closing && std::chrono::steady_clock::now() >= deadline - closeWriteTime) {
            problem = "another copy of the game or another program held it past the close";
            return LockWait::WithoutLock;
        }
        wake.wait_for(hold, std::chrono::milliseconds(50));
        return LockWait::TryAgain;
    }
    // The newest snapshot, taken once the lock is held.
    bool take(Snapshot& snapshot, Files::FileSave& file) override {
        const std::lock_guard<std::mutex> hold(mutex);
        if (givenUp || !pending) {
            pending.reset();
            return false;
        }
        snapshot = std::move(*pending);
        pending.reset();
        if (lastLanded) {
            rebase(snapshot, *lastLanded);
        }
        inFlight = snapshot;
        inFlightRenamed = false;
        if (closing) {
            file.retryUntil(deadline);
        }
        return true;
    }
    // Asked before each new file and just before each rename.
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
        saveNow(snapshot, std::chrono::milliseconds(0), shared->messages);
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
            if (now && saveNow(*now, std::chrono::milliseconds(0), shared->messages)) {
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

        Snapshot snapshot;
        Failure failure;
        const Outcome outcome = save(folder, *shared, snapshot, shared->messages, failure);

        hold.lock();
        shared->busy = false;
        if (outcome == Outcome::NotTried) {
            shared->finished.notify_all();
            continue;
        }
        shared->inFlight.reset();
        if (outcome == Outcome::Saved) {
            shared->lastLanded = snapshot;
            shared->landed = std::move(snapshot);
        } else if (shared->closing) {
            // There is no next save: the close says it, once.
            shared->closeFailure = failure;
        } else {
            shared->messages.say(failure.kind, nextTimeSaid(failure));
        }
        shared->finished.notify_all();
    }
}
