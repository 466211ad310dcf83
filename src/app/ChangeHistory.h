#pragma once

#include "app/DataFileMerge.h"
#include "app/SaveMessages.h"

#include <array>
#include <cstdint>
#include <string>

namespace DataFile {

// What one copy keeps about its own saves: its own values as it last loaded or saved them,
// data.bin as it last read or wrote it (the base of its merges), each field's latest noted
// change (0: none since a save landed) with its moment, the count of noted changes and the
// lines said about failed saves.
class History {
public:
    // The copy's values now count as what is in the file; fileWanted: there was no file of
    // this format to read.
    void loaded(Image image, bool fileWanted = false);
    void noteChange(Field field);
    // What a save of this copy writes now, with image the copy's file image: the noted
    // fields and every field that differs from what was last loaded or saved (those count
    // as changed now).
    Snapshot snapshot(const std::string& dataFolder, Image image) const;
    // A save of snapshot landed: its changes are in the file, what it wrote is the new base;
    // later changes stay noted.
    void landed(const Snapshot& snapshot);
    // The copy took on values another copy stored (a page does, at each copy to the browser's
    // storage): they are not changes of its own. The base stays until a save lands.
    void tookOn(Image image);
    Messages& messages() { return said; }

private:
    Image savedImage;
    Image baseImage;
    std::array<std::uint64_t, FieldCount> changedAt{};
    std::array<Moment, FieldCount> changedWhen{};
    std::uint64_t changes = 0;
    bool fileWanted = false;
    Messages said;
};

} // namespace DataFile
