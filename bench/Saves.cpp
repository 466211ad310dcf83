/*
 * Times saves through a SaveWriter, one at a time, each finished or timed out before the next
 * change is made. Both figures of a save share one start: the first ends when the snapshot is
 * handed over, the second after the wait.
 */
#include "Saves.h"

#include "app/SaveWriter.h"
#include "app/Settings.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <vector>

namespace Bench {

namespace {
using Clock = std::chrono::steady_clock;
} // namespace

SaveFigures measureSaves(const std::filesystem::path& work, int saves) {
    Settings settings;
    settings.dataFolder = (work / "saves" / "Ostrebind" / "Quorvel").string() + "/";
    settings.bestTimes = {42.0, -1.0, -1.0};
    SaveWriter writer;
    std::vector<double> handOvers;
    std::vector<double> times;
    for (int i = 0; i < saves; ++i) {
        // Steps 0, 5, up to 100 at i = 20, then back to 0 at i = 21, so neighbouring saves carry
        // different volumes.
        settings.soundVolume = static_cast<std::int16_t>(i % 21 * 5);
        settings.noteChange(DataFile::VolumeField);
        const auto start = Clock::now();
        writer.handOver(settings.snapshot());
        handOvers.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        writer.waitForSaves(std::chrono::steady_clock::now() + std::chrono::seconds(30));
        times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        if (const std::optional<DataFile::Snapshot> landed = writer.takeLanded()) {
            settings.saveLanded(*landed);
        }
    }
    std::sort(handOvers.begin(), handOvers.end());
    std::sort(times.begin(), times.end());
    // For 100 sorted samples the median is element 50, the upper of the middle two. saves must be
    // at least 1.
    return {saves, handOvers[handOvers.size() / 2], handOvers.back(), times[times.size() / 2], times.back()};
}

} // namespace Bench
