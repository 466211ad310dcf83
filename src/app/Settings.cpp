#include "app/Settings.h"

#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/Gl.h"
#include "platform/Storage.h"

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

bool isRecord(double time) {
    return std::isfinite(time) && time >= 0.0;
}

// Beside data.bin's final target; it only ever holds the lock, and stays.
constexpr const char* lockFileName = "data.bin.lock";
// How long a save waits for another copy's save, and a start for a file another program holds.
constexpr double lockWaitSeconds = 2.0;
constexpr auto unreadableRetry = std::chrono::seconds(2);

// The stored options' places in the file image (offset, size): everything but the version
// and the best times.
constexpr std::pair<std::size_t, std::size_t> optionFields[] = {{4, 1},  {5, 1},  {6, 1},  {7, 4}, {11, 4},
                                                                {15, 4}, {19, 4}, {23, 2}, {25, 4}};

enum Problem : unsigned { LockFailed = 1, FileHeld = 2 };

// Writes one line to standard error, the first time this problem comes up in the run.
void reportOnce(unsigned& reported, Problem problem, const std::string& line) {
    if ((reported & problem) == 0) {
        reported |= problem;
        std::fprintf(stderr, "quorvel: %s\n", line.c_str());
    }
}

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
        dataFileUnreadable = true;
        imageAtStart = fileImage();
        std::fprintf(stderr, "quorvel: cannot read %s; playing with the default options, the file is kept\n",
                     dataFilePath().c_str());
        return;
    }
    if (found == Files::ReadResult::Missing) {
        return;
    }
    // A short file or another version is not ours to half-read: every stored value falls
    // back to its default, and the next save rewrites the file in this format.
    if (!readFileImage(bytes.data(), bytes.size())) {
        resetToDefaults();
    }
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

bool Settings::saveSettings() const {
    if (dataFolder.empty()) {
        return false;
    }
    // The folders may have been deleted while the game ran.
    Folders::makeFolderChain(dataFolder);
    Files::FileSave file(dataFilePath());
    if (file.lock(lockFileName, lockWaitSeconds) != Files::FileSave::Lock::Held) {
        reportOnce(reported, LockFailed,
                   std::string("could not lock ") + lockFileName + " beside " + dataFilePath() +
                       "; saving without it");
    }
    std::vector<unsigned char> onDisk;
    const Files::ReadResult found = file.read(fileSize, onDisk);
    if (found == Files::ReadResult::Unreadable) {
        return false;
    }
    Settings merged = *this;
    Settings stored;
    if (found == Files::ReadResult::Read && stored.readFileImage(onDisk.data(), onDisk.size())) {
        if (dataFileUnreadable) {
            // The file could not be read at start: its options stay where the player has not
            // changed ours since.
            std::vector<unsigned char> image = fileImage();
            const std::vector<unsigned char> theirs = stored.fileImage();
            for (const auto& [offset, size] : optionFields) {
                if (std::memcmp(image.data() + offset, imageAtStart.data() + offset, size) == 0) {
                    std::memcpy(image.data() + offset, theirs.data() + offset, size);
                }
            }
            merged.readFileImage(image.data(), image.size());
            merged.bestTimes = bestTimes;
        }
        for (std::size_t i = 0; i < bestTimes.size(); ++i) {
            const double theirs = stored.bestTimes[i];
            if (isRecord(theirs) && (!isRecord(bestTimes[i]) || theirs < bestTimes[i])) {
                merged.bestTimes[i] = theirs;
            }
        }
    }
    const Files::FileSave::Replace replaced = file.replace(merged.fileImage());
    if (replaced == Files::FileSave::Replace::Busy) {
        reportOnce(reported, FileHeld,
                   "another program holds " + dataFilePath() +
                       "; not saved this time, tried again at the next save");
    }
    if (replaced == Files::FileSave::Replace::Done) {
        Storage::persist();
    }
    return replaced == Files::FileSave::Replace::Done;
}
