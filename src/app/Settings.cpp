#include "app/Settings.h"

#include "app/SaveWriter.h"
#include "platform/Files.h"
#include "platform/Gl.h"

#include <chrono>
#include <cstdio>
#include <utility>
#include <vector>

namespace {

// How long a start waits for a file another program holds.
constexpr auto unreadableRetry = std::chrono::seconds(2);

// What a start found at data.bin's path: the file read, nothing there, a file that could not
// be read (it must be kept), or a path the system refuses as too long (nothing can ever be
// read or saved there).
enum class StartRead { Read, Missing, Unreadable, PathTooLong };

// Reads the file at path into bytes for the start of a game. A file another program holds
// (a virus scanner, a backup) is tried again for at most two seconds by the clock, in all; a
// file that still cannot be read, and a path too long, are said on standard error at once.
StartRead readAtStart(const std::string& path, std::vector<unsigned char>& bytes) {
    // Another program (a virus scanner, a backup) may hold the file for a moment: the read
    // itself tries again until the bound, and nothing else waits.
    Files::FileSave file(path);
    file.retryUntil(std::chrono::steady_clock::now() + unreadableRetry);
    const Files::ReadResult found = file.read(Settings::fileSize, bytes);
    if (file.pathTooLong()) {
        std::fprintf(stderr,
                     "quorvel: the path of data.bin is too long for the system: %s; playing with the "
                     "default options, nothing is saved\n",
                     path.c_str());
        return StartRead::PathTooLong;
    }
    if (found == Files::ReadResult::Unreadable) {
        std::fprintf(stderr, "quorvel: %s; playing with the default options, the file is kept\n",
                     DataFile::withReason("cannot read " + file.target(), file).c_str());
        return StartRead::Unreadable;
    }
    return found == Files::ReadResult::Read ? StartRead::Read : StartRead::Missing;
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
    const StartRead found = readAtStart(dataFilePath(), bytes);
    // A path the system refuses as too long stays refused: the game plays without a data
    // file, as without a data folder, and tries no save that could only fail.
    if (found == StartRead::PathTooLong) {
        dataFolder.clear();
        return;
    }
    // A short file or another version is not ours to half-read: every stored value falls
    // back to its default, and the next save rewrites the file in this format. A file that
    // cannot be read leaves the defaults, and they count as what was loaded: the file's own
    // values stay wherever the player changes nothing.
    const bool read = found == StartRead::Read && readFileImage(bytes.data(), bytes.size());
    if (found == StartRead::Read && !read) {
        resetToDefaults();
    }
    // Where no file of this format was found, the file itself is still to be written (a file
    // that cannot be read is not: it is never replaced).
    history.loaded(fileImage(), !read && found != StartRead::Unreadable);
}

bool Settings::readFileImage(const unsigned char* bytes, std::size_t size) {
    return DataFile::readImage(*this, bytes, size);
}

std::vector<unsigned char> Settings::fileImage() const {
    return DataFile::image(*this);
}

void Settings::noteChange(DataFile::Field field) {
    history.noteChange(field);
}

DataFile::Snapshot Settings::snapshot() const {
    return history.snapshot(dataFolder, fileImage());
}

void Settings::saveLanded(const DataFile::Snapshot& snapshot) {
    history.landed(snapshot);
}

void Settings::tookOnStored(const std::vector<unsigned char>& image) {
    history.tookOn(image);
}

bool Settings::saveSettings() {
    if (dataFolder.empty()) {
        return false;
    }
    DataFile::Snapshot now = snapshot();
    if (!SaveWriter::saveNow(now, SaveWriter::lockWaitHere, history.messages())) {
        return false;
    }
    saveLanded(now);
    return true;
}
