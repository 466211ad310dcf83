#pragma once

#include "app/ChangeHistory.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Index into Settings::keyBindings.
enum KeyAction {
    Contract = 0,
    Expand = 1,
    ViewBack = 2,
    ViewTop = 3,
    ViewFront = 4,
    ViewLeft = 5,
    ViewHome = 6,
    ViewRight = 7,
    ViewBottom = 8,
    PitchPlus = 9,
    PitchMinus = 10,
    NewGame = 11,
    RollMinus = 12,
    RollPlus = 13,
    ToggleSaturated = 14,
    YawMinus = 15,
    YawPlus = 16,
    ZoomIn = 17,
    ZoomOut = 18,
    KeyActionCount = 19
};

// The mouse button that drags the camera. Any other stored value allows neither button, like
// None, and is shown as "None".
enum class CameraDragButton : std::int32_t { LeftButton = 0, RightButton = 1, Both = 2, None = 3 };

// Which revealed boxes are drawn as wireframes. Any other stored value outlines none, like None.
enum class WireframeMode : std::int32_t { None = 0, IndicatorFields = 1, AllFields = 2 };

// How unrevealed boxes tell their state apart: by colour, by symbol or both. Any other stored
// value turns both off; the options screen shows it as "Use Colours & Symbols".
enum class ColourblindMode : std::int32_t { UseColours = 0, UseColoursAndSymbols = 1, UseSymbols = 2 };

// The player's options, the fixed key bindings, the best times and the two folders.
// The stored part lives in data.bin (53 bytes, little-endian, version 1; DataFileFormat holds
// its layout, DataFileMerge how copies share it, SaveWriter the saving).
struct Settings {
    static constexpr std::uint32_t fileVersion = 1;
    static constexpr std::size_t fileSize = 53;

    ColourblindMode colourblindMode = ColourblindMode::UseColours;
    std::string dataFolder;
    bool gimbalLocked = true;
    bool hideSaturatedIndicators = true;
    bool shrinkMarkedBoxes = true;
    CameraDragButton cameraDragButton = CameraDragButton::Both;
    std::int32_t dragSensitivity = 5;
    std::int32_t dragThreshold = 25;
    std::array<std::int32_t, KeyActionCount> keyBindings = defaultKeyBindings();
    std::array<double, 3> bestTimes{-1.0, -1.0, -1.0};
    std::string resourcesFolder;
    std::int16_t soundVolume = 100;
    WireframeMode wireframeMode = WireframeMode::IndicatorFields;

    // The fixed key bindings, indexed by KeyAction.
    static std::array<std::int32_t, KeyActionCount> defaultKeyBindings();

    // Every stored member and binding back to its default (the initialisers above); the
    // folders stay.
    void resetToDefaults();
    // Reads dataFolder + "data.bin"; a missing, short or foreign file leaves the defaults.
    // A file that is there but cannot be read is tried again for about two seconds; if it
    // still cannot be read, the defaults stay and it is never replaced (see saveSettings).
    // An empty dataFolder means no data file at all: nothing is read.
    void loadSettings();
    // Writes dataFolder + "data.bin" whole or not at all, one copy of the game at a time
    // (the lock file data.bin.lock beside it, waited for up to two seconds), remaking the
    // folder chain if it has gone, on the calling thread. Returns whether it was written.
    // The file keeps what another copy stored: every option this copy has not changed since
    // its last save that landed, every option another copy changed after this copy did, and
    // the better time per difficulty. A file that cannot be read now is not replaced, and an
    // empty dataFolder writes nothing. A save that writes nothing says so on standard error.
    // The game itself saves through a SaveWriter, on its thread, by the same procedure.
    bool saveSettings();

    // The stored part from a file image: false (and nothing changed) when the image is short
    // or of another version.
    bool readFileImage(const unsigned char* bytes, std::size_t size);
    // The 53-byte file image of the stored part.
    std::vector<unsigned char> fileImage() const;

    std::string dataFilePath() const { return DataFile::pathIn(dataFolder); }

    // Tells the next saves that the player changed this stored value, even when it is now
    // back where it was: it goes into the file over what another copy stored, until a save
    // that holds it lands. A value set any other way counts as changed when it differs from
    // what this copy last loaded or saved.
    void noteChange(DataFile::Field field);
    // What a save of this copy writes now.
    DataFile::Snapshot snapshot() const;
    // A save of snapshot landed: its changes are in the file.
    void saveLanded(const DataFile::Snapshot& snapshot);

    // Counts image, just read into the stored part from what another copy stored, as this
    // copy's own values: its next save takes none of it for changes of its own.
    void tookOnStored(const std::vector<unsigned char>& image);

private:
    // What this copy last loaded or saved, the changes noted since and the lines said about
    // failed saves.
    DataFile::History history;
};
