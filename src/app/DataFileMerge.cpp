#include "app/DataFileMerge.h"

#include <chrono>
#include <cmath>

namespace DataFile {

namespace {

bool isRecord(double time) {
    return std::isfinite(time) && time >= 0.0;
}

} // namespace

Moment now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

Image merge(const Image& stored, const Image& ours, unsigned changed) {
    // Both as the game writes them, so that odd flag bytes and times that are not records
    // come out as the game's own: the stored values, with this copy's changed options put in.
    const Image own = asWritten(ours);
    if (!isImage(stored)) {
        return own;
    }
    Image result = asWritten(stored);
    for (unsigned field = 0; field < SimpleTimeField; ++field) {
        if ((changed & (1u << field)) != 0) {
            copyField(static_cast<Field>(field), own, result);
        }
    }
    // This copy's time, unless the stored one is a record that beats it.
    for (unsigned field = SimpleTimeField; field < FieldCount; ++field) {
        const Field time = static_cast<Field>(field);
        const double theirs = timeIn(result, time);
        const double mine = timeIn(own, time);
        putTime(result, time, isRecord(theirs) && (!isRecord(mine) || theirs < mine) ? theirs : mine);
    }
    return result;
}

Merged merge(const Image& stored, Moment storedAt, const Snapshot& snapshot) {
    Merged merged;
    if (!isImage(stored)) {
        merged.image = merge(stored, snapshot.image, snapshot.changed);
        return merged;
    }
    // A base that is no file image (nothing was read) counts as the defaults the copy
    // started with.
    const unsigned writtenSinceBase = differences(asWritten(stored), asWritten(snapshot.base));
    unsigned ours = 0;
    for (unsigned field = 0; field < SimpleTimeField; ++field) {
        const unsigned bit = 1u << field;
        if ((snapshot.changed & bit) == 0) {
            continue;
        }
        if ((writtenSinceBase & bit) == 0 || snapshot.changedAt[field] > storedAt) {
            ours |= bit;
        } else {
            merged.overruled |= bit;
        }
    }
    merged.image = merge(stored, snapshot.image, ours);
    return merged;
}

void rebase(Snapshot& later, const Snapshot& landed) {
    for (unsigned field = 0; field < FieldCount; ++field) {
        const unsigned bit = 1u << field;
        if ((later.changed & bit) != 0 && (landed.changed & bit) != 0 &&
            later.changedAt[field] == landed.changedAt[field]) {
            later.changed &= ~bit;
            later.changedAt[field] = 0;
        }
    }
    later.base = landed.written.empty() ? landed.image : landed.written;
    later.fileWanted = false;
}

} // namespace DataFile
