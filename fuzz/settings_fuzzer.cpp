// data.bin: any bytes load without harm, and what is saved loads back as the same values.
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
    return 0;
}
