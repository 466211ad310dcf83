#pragma once

#include <filesystem>

namespace Bench {

// Every change of a stored setting saves data.bin at once. The main thread's part is a
// snapshot of the settings handed to the save writer; the writer's part is the folder chain
// checked, the lock taken, the file read and merged, a temporary file written and flushed to
// disk, renamed over data.bin. Timed one save at a time, each on its own (a player's changes
// come one by one): the hand-over alone, and from the hand-over until the file is written.
struct SaveFigures {
    int saves = 0;
    double handOverMedian = 0.0;
    double handOverWorst = 0.0;
    double median = 0.0;
    double worst = 0.0;
};

SaveFigures measureSaves(const std::filesystem::path& work, int saves);

} // namespace Bench
