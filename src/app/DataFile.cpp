#include "app/DataFile.h"

#include "app/Settings.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/Storage.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace DataFile {

namespace {

// A temporary file of a save this old is no longer being written by anyone alive.
constexpr double leftoverAgeSeconds = 60.0;

bool isRecord(double time) {
    return std::isfinite(time) && time >= 0.0;
}

std::string withReason(const std::string& what, const Files::FileSave& file) {
    const std::string reason = file.failure();
    return reason.empty() ? what : what + " (" + reason + ")";
}

} // namespace

unsigned differences(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    unsigned fields = 0;
    for (unsigned field = 0; field < FieldCount; ++field) {
        const Place& place = places[field];
        if (a.size() < place.offset + place.size || b.size() < place.offset + place.size ||
            std::memcmp(a.data() + place.offset, b.data() + place.offset, place.size) != 0) {
            fields |= 1u << field;
        }
    }
    return fields;
}

std::vector<unsigned char> merge(const std::vector<unsigned char>& stored,
                                 const std::vector<unsigned char>& ours, unsigned changed) {
    Settings mine;
    mine.readFileImage(ours.data(), ours.size());
    Settings theirs;
    if (!theirs.readFileImage(stored.data(), stored.size())) {
        return mine.fileImage();
    }
    // Both read back through the game's own reader, so that odd flag bytes and times that
    // are not records come out as the game writes them.
    std::vector<unsigned char> merged = theirs.fileImage();
    const std::vector<unsigned char> own = mine.fileImage();
    for (unsigned field = 0; field < SimpleTimeField; ++field) {
        if ((changed & (1u << field)) != 0) {
            std::memcpy(merged.data() + places[field].offset, own.data() + places[field].offset,
                        places[field].size);
        }
    }
    Settings result;
    result.readFileImage(merged.data(), merged.size());
    // This copy's time, unless the stored one is a record that beats it.
    for (std::size_t i = 0; i < result.bestTimes.size(); ++i) {
        const double stored = theirs.bestTimes[i];
        const double own = mine.bestTimes[i];
        result.bestTimes[i] = isRecord(stored) && (!isRecord(own) || stored < own) ? stored : own;
    }
    return result.fileImage();
}

void Messages::say(Kind kind, const std::string& line) {
    {
        const std::lock_guard<std::mutex> hold(mutex);
        if ((said & kind) != 0) {
            return;
        }
        said |= kind;
    }
    std::fprintf(stderr, "quorvel: %s\n", line.c_str());
}

void Messages::landed() {
    const std::lock_guard<std::mutex> hold(mutex);
    // Saving without the lock is said once a run; every failure again after a save landed.
    said &= Unlocked;
}

std::string whatIsLost(unsigned changed) {
    return (changed & timeFields) != 0 ? "the new best time and the options" : "the options";
}

Outcome store(Files::FileSave& file, const Snapshot& snapshot, bool locked, const std::string& lockProblem,
              Messages& messages) {
    const std::string lost = whatIsLost(snapshot.changed);
    const Messages::Kind notWritten =
        (snapshot.changed & timeFields) != 0 ? Messages::TimeNotWritten : Messages::NotWritten;
    std::vector<unsigned char> onDisk;
    const Files::ReadResult found = file.read(Settings::fileSize, onDisk);
    if (found == Files::ReadResult::Unreadable) {
        // Another copy's options and records may be in it: never replaced by a file that did
        // not see them.
        messages.say(
            Messages::KeptUnreadable,
            withReason(lost + " were not saved: " + file.target() + " is there but cannot be read", file) +
                "; it is kept as it is, and tried again at the next save");
        return Outcome::Failed;
    }
    if (found == Files::ReadResult::Missing) {
        onDisk.clear();
    }
    const Files::FileSave::Replace replaced = file.replace(merge(onDisk, snapshot.image, snapshot.changed));
    if (replaced == Files::FileSave::Replace::Busy) {
        messages.say(Messages::Held,
                     withReason(lost + " were not saved: another program holds " + file.target(), file) +
                         "; tried again at the next save");
        return Outcome::Failed;
    }
    if (replaced == Files::FileSave::Replace::Failed) {
        messages.say(notWritten, withReason(lost + " were not saved: cannot write " + file.target(), file) +
                                     "; tried again at the next save");
        return Outcome::Failed;
    }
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

Outcome saveNow(const Snapshot& snapshot, double lockSeconds, Messages& messages) {
    // The folders may have been deleted while the game ran.
    Folders::makeFolderChain(snapshot.dataFolder);
    Files::FileSave file(snapshot.path());
    const Files::FileSave::Lock lock = file.lock(lockFileName, lockSeconds);
    const std::string problem = lock == Files::FileSave::Lock::TimedOut
                                    ? "another copy of the game or another program held it"
                                    : file.failure();
    return store(file, snapshot, lock == Files::FileSave::Lock::Held, problem, messages);
}

} // namespace DataFile
