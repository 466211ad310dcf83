#include "app/Settings.h"

#include "platform/Files.h"
#include "platform/Gl.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Little-endian field access on the file image, independent of the host's byte order.
template <typename T> T readLittle(const unsigned char* p) {
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        bits |= static_cast<std::uint64_t>(p[i]) << (8 * i);
    }
    T value;
    if constexpr (sizeof(T) == 8) {
        std::memcpy(&value, &bits, sizeof(T));
    } else {
        using U = std::conditional_t<sizeof(T) == 4, std::uint32_t,
                                     std::conditional_t<sizeof(T) == 2, std::uint16_t, std::uint8_t>>;
        const U narrow = static_cast<U>(bits);
        std::memcpy(&value, &narrow, sizeof(T));
    }
    return value;
}

template <typename T> void writeLittle(std::vector<unsigned char>& out, T value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof(T));
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        out.push_back(static_cast<unsigned char>(bits >> (8 * i)));
    }
}

// A best time as the game keeps it: NaN and infinities cannot be shown or beaten, so they
// count as no record; -0.0 is the time 0 (it would print as "0-0.0" and nothing beats it).
double storedTime(double time) {
    if (!std::isfinite(time)) {
        return -1.0;
    }
    return time == 0.0 ? 0.0 : time;
}

// How long a start waits for a file another program holds, and a save for another copy's
// save.
constexpr auto unreadableRetry = std::chrono::seconds(2);
constexpr double lockWaitSeconds = 2.0;

} // namespace

std::array<std::int32_t, KeyActionCount> Settings::defaultKeyBindings() {
    std::array<std::int32_t, KeyActionCount> keys{};
    keys[Contract] = GLFW_KEY_X;
    keys[Expand] = GLFW_KEY_Z;
    keys[ViewBack] = GLFW_KEY_3;
    keys[ViewTop] = GLFW_KEY_6;
    keys[ViewFront] = GLFW_KEY_1;
    keys[ViewLeft] = GLFW_KEY_4;
    keys[ViewHome] = GLFW_KEY_7;
    keys[ViewRight] = GLFW_KEY_2;
    keys[ViewBottom] = GLFW_KEY_5;
    keys[PitchPlus] = GLFW_KEY_S;
    keys[PitchMinus] = GLFW_KEY_W;
    keys[NewGame] = GLFW_KEY_F2;
    keys[RollMinus] = GLFW_KEY_E;
    keys[RollPlus] = GLFW_KEY_Q;
    keys[ToggleSaturated] = GLFW_KEY_TAB;
    keys[YawMinus] = GLFW_KEY_A;
    keys[YawPlus] = GLFW_KEY_D;
    keys[ZoomIn] = GLFW_KEY_R;
    keys[ZoomOut] = GLFW_KEY_F;
    return keys;
}

void Settings::resetToDefaults() {
    Settings defaults;
    defaults.dataFolder = std::move(dataFolder);
    defaults.resourcesFolder = std::move(resourcesFolder);
    *this = std::move(defaults);
}

void Settings::loadSettings() {
    if (dataFolder.empty()) {
        return;
    }
    std::vector<unsigned char> bytes;
    Files::ReadResult found = Files::readFile(dataFilePath(), fileSize, bytes);
    // Another program (a virus scanner, a backup) may hold the file for a moment.
    const auto giveUp = std::chrono::steady_clock::now() + unreadableRetry;
    while (found == Files::ReadResult::Unreadable && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        found = Files::readFile(dataFilePath(), fileSize, bytes);
    }
    if (found == Files::ReadResult::Unreadable) {
        // The defaults count as what was loaded: the file's own values stay wherever the
        // player changes nothing.
        savedImage = fileImage();
        std::fprintf(stderr, "quorvel: cannot read %s; playing with the default options, the file is kept\n",
                     dataFilePath().c_str());
        return;
    }
    // A short file or another version is not ours to half-read: every stored value falls
    // back to its default, and the next save rewrites the file in this format.
    if (found == Files::ReadResult::Read && !readFileImage(bytes.data(), bytes.size())) {
        resetToDefaults();
    }
    savedImage = fileImage();
}

bool Settings::readFileImage(const unsigned char* bytes, std::size_t size) {
    if (size < fileSize || readLittle<std::uint32_t>(bytes) != fileVersion) {
        return false;
    }
    gimbalLocked = bytes[4] != 0;
    hideSaturatedIndicators = bytes[5] != 0;
    shrinkMarkedBoxes = bytes[6] != 0;
    colourblindMode = static_cast<ColourblindMode>(readLittle<std::int32_t>(bytes + 7));
    cameraDragButton = static_cast<CameraDragButton>(readLittle<std::int32_t>(bytes + 11));
    dragSensitivity = readLittle<std::int32_t>(bytes + 15);
    dragThreshold = readLittle<std::int32_t>(bytes + 19);
    soundVolume = readLittle<std::int16_t>(bytes + 23);
    wireframeMode = static_cast<WireframeMode>(readLittle<std::int32_t>(bytes + 25));
    for (int i = 0; i < 3; ++i) {
        bestTimes[i] = storedTime(readLittle<double>(bytes + 29 + 8 * i));
    }
    return true;
}

std::vector<unsigned char> Settings::fileImage() const {
    std::vector<unsigned char> bytes;
    bytes.reserve(fileSize);
    writeLittle<std::uint32_t>(bytes, fileVersion);
    bytes.push_back(gimbalLocked ? 1 : 0);
    bytes.push_back(hideSaturatedIndicators ? 1 : 0);
    bytes.push_back(shrinkMarkedBoxes ? 1 : 0);
    writeLittle(bytes, static_cast<std::int32_t>(colourblindMode));
    writeLittle(bytes, static_cast<std::int32_t>(cameraDragButton));
    writeLittle(bytes, dragSensitivity);
    writeLittle(bytes, dragThreshold);
    writeLittle(bytes, soundVolume);
    writeLittle(bytes, static_cast<std::int32_t>(wireframeMode));
    for (double time : bestTimes) {
        writeLittle(bytes, time);
    }
    return bytes;
}

void Settings::noteChange(DataFile::Field field) {
    changedAt[field] = ++changes;
}

DataFile::Snapshot Settings::snapshot() const {
    DataFile::Snapshot snapshot;
    snapshot.dataFolder = dataFolder;
    snapshot.image = fileImage();
    snapshot.changed =
        DataFile::differences(snapshot.image, savedImage.empty() ? Settings().fileImage() : savedImage);
    for (unsigned field = 0; field < DataFile::FieldCount; ++field) {
        if (changedAt[field] != 0) {
            snapshot.changed |= 1u << field;
        }
    }
    snapshot.changes = changes;
    return snapshot;
}

void Settings::saveLanded(const DataFile::Snapshot& snapshot) {
    savedImage = snapshot.image;
    for (std::uint64_t& change : changedAt) {
        if (change <= snapshot.changes) {
            change = 0;
        }
    }
}

bool Settings::saveSettings() {
    if (dataFolder.empty()) {
        return false;
    }
    const DataFile::Snapshot now = snapshot();
    if (DataFile::saveNow(now, lockWaitSeconds, messages) != DataFile::Outcome::Saved) {
        return false;
    }
    saveLanded(now);
    return true;
}
