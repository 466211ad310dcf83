#pragma once

#include "app/DataFileFormat.h"

#include <array>
#include <cstdint>
#include <string>

// How one copy's save of data.bin merges with what other copies stored since it last read
// or wrote the file.
namespace DataFile {

// Moments on the system's clock, which is also the clock of files' modification times:
// nanoseconds since 1970; 0 stands for "not known".
using Moment = std::int64_t;
Moment now();

// What one copy hands to a save: its file image, data.bin as this copy last read or wrote it
// (its base), the fields it changed since its last save that landed with the moment of each
// field's latest change, and the count of changes the image holds (see Settings::noteChange).
struct Snapshot {
    std::string dataFolder;
    Image image;
    Image base;
    unsigned changed = 0;
    std::array<Moment, FieldCount> changedAt{};
    std::uint64_t changes = 0;
    // data.bin was missing, or not of this format, when this copy read it: the file itself
    // is still to be written.
    bool fileWanted = false;
    // Set by the save that landed: the bytes it wrote.
    Image written;

    std::string path() const { return pathIn(dataFolder); }
    // Nothing of this copy is still to be written.
    bool holdsNothing() const { return changed == 0 && !fileWanted; }
};

// The file a save writes, from the bytes stored now (any length; empty when there is no
// file), this copy's file image and the options to put in: the stored file with those
// options of ours put in, and the better time of the two per difficulty. Where nothing valid
// is stored, this copy's image. Flags and times come out as the game writes them, whatever
// the stored bytes held.
Image merge(const Image& stored, const Image& ours, unsigned changed);

// What a save of snapshot writes over stored, which was written at storedAt, and which of
// the options the snapshot changed stay as stored. A changed option goes in where the stored
// value is still the snapshot's base (nobody else wrote it since), or where this copy's
// change came after the stored file was written; otherwise another copy's newer value is
// stored and stays (overruled), and this copy's change of it is not written again.
struct Merged {
    Image image;
    unsigned overruled = 0;
};
Merged merge(const Image& stored, Moment storedAt, const Snapshot& snapshot);

// A snapshot taken before an earlier one landed, as if taken after: the changes that save
// wrote (the same noted changes) are no longer its own, and what it wrote is the base.
void rebase(Snapshot& later, const Snapshot& landed);

} // namespace DataFile
