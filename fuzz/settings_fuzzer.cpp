// data.bin: any bytes load without harm, what is saved loads back as the same values, and a
// save merged over any stored bytes is a whole file that keeps the saving copy's changes and
// never a worse time than it had.
#include "app/Settings.h"
#include "gui/TimeFormat.h"

#include <cstdlib>
#include <cstring>

namespace {

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

bool sameStoredValues(const Settings& a, const Settings& b) {
    return a.colourblindMode == b.colourblindMode && a.gimbalLocked == b.gimbalLocked &&
           a.hideSaturatedIndicators == b.hideSaturatedIndicators &&
           a.shrinkMarkedBoxes == b.shrinkMarkedBoxes && a.cameraDragButton == b.cameraDragButton &&
           a.dragSensitivity == b.dragSensitivity && a.dragThreshold == b.dragThreshold &&
           a.soundVolume == b.soundVolume && a.wireframeMode == b.wireframeMode &&
           std::memcmp(a.bestTimes.data(), b.bestTimes.data(), sizeof a.bestTimes) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    Settings loaded;
    if (!loaded.readFileImage(data, size)) {
        loaded.resetToDefaults();
    }
    const std::vector<unsigned char> saved = loaded.fileImage();
    check(saved.size() == Settings::fileSize);
    Settings again;
    check(again.readFileImage(saved.data(), saved.size()));
    check(sameStoredValues(loaded, again));
    check(again.fileImage() == saved);
    for (const double time : again.bestTimes) {
        check(!formatTime(time).empty());
    }

    Settings ours;
    ours.soundVolume = 35;
    ours.bestTimes = {50.0, -1.0, 700.0};
    const unsigned changed = size > 0 ? data[0] | (1u << DataFile::VolumeField) : 1u << DataFile::VolumeField;
    const std::vector<unsigned char> merged =
        DataFile::merge(std::vector<unsigned char>(data, data + size), ours.fileImage(), changed);
    check(merged.size() == Settings::fileSize);
    Settings result;
    check(result.readFileImage(merged.data(), merged.size()));
    check(result.fileImage() == merged);
    check(result.soundVolume == 35);
    check(result.bestTimes[0] >= 0.0 && result.bestTimes[0] <= 50.0);
    check(result.bestTimes[2] >= 0.0 && result.bestTimes[2] <= 700.0);
    return 0;
}
