/*
 * Tracks which stored fields this copy still has to save. Each noted change takes the next number
 * from a running count; a snapshot carries that count, and when its save lands only changes
 * numbered up to it are cleared.
 */
#include "app/ChangeHistory.h"

#include <utility>

namespace DataFile {

void History::loaded(Image image, bool wanted) {
    savedImage = image;
    baseImage = std::move(image);
    fileWanted = wanted;
}

void History::noteChange(Field field) {
    changedAt[field] = ++changes;
    changedWhen[field] = now();
}

Snapshot History::snapshot(const std::string& dataFolder, Image image) const {
    Snapshot snapshot;
    snapshot.dataFolder = dataFolder;
    snapshot.image = std::move(image);
    const Image defaults = defaultImage();
    snapshot.base = baseImage.empty() ? defaults : baseImage;
    // A value set without a noted change counts as changed now.
    const unsigned differing = differences(snapshot.image, savedImage.empty() ? defaults : savedImage);
    const Moment at = now();
    for (unsigned field = 0; field < FieldCount; ++field) {
        const unsigned bit = 1u << field;
        // A noted field counts even if its value is back to the saved one.
        if (changedAt[field] != 0) {
            snapshot.changed |= bit;
            snapshot.changedAt[field] = changedWhen[field];
        } else if ((differing & bit) != 0) {
            snapshot.changed |= bit;
            snapshot.changedAt[field] = at;
        }
    }
    snapshot.changes = changes;
    snapshot.fileWanted = fileWanted;
    return snapshot;
}

void History::landed(const Snapshot& snapshot) {
    savedImage = snapshot.image;
    // The written bytes may hold another copy's merged values, so the base can differ from
    // savedImage.
    baseImage = snapshot.written.empty() ? snapshot.image : snapshot.written;
    for (unsigned field = 0; field < FieldCount; ++field) {
        // With a snapshot taken at count 3, a field changed again as number 4 during the save
        // stays noted.
        if (changedAt[field] <= snapshot.changes) {
            changedAt[field] = 0;
            changedWhen[field] = 0;
        }
    }
    fileWanted = false;
}

void History::tookOn(Image image) {
    savedImage = std::move(image);
}

} // namespace DataFile
