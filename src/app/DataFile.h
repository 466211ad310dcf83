#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

struct Settings;

namespace Files {
class FileSave;
enum class ReadResult;
} // namespace Files

// data.bin: its 53 bytes, and the file as several copies of the game share it: which stored
// values a copy changed, how its save merges with what another copy stored since, and what
// the player is told when a save does not land.
namespace DataFile {

// The stored values, in the order they stand in the file: the nine options, then the best
// times of the three difficulties. Each is one bit of a mask of changes.
enum Field : unsigned {
    GimbalLockedField,
    HideSaturatedField,
    ShrinkMarkedField,
    ColourblindField,
    DragButtonField,
    SensitivityField,
    ThresholdField,
    VolumeField,
    WireframeField,
    SimpleTimeField,
    MediumTimeField,
    ComplexTimeField,
    FieldCount
};
inline constexpr unsigned optionFields = (1u << SimpleTimeField) - 1;
inline constexpr unsigned timeFields = ((1u << FieldCount) - 1) & ~optionFields;

// Beside data.bin's final target; it only ever holds the lock, and stays.
inline constexpr const char* lockFileName = "data.bin.lock";
// How long a save on the calling thread waits for another copy's save.
inline constexpr double lockWaitSeconds = 2.0;

// The stored part of settings from a file image: false (and nothing changed) when the image
// is short or of another version.
bool readImage(Settings& settings, const unsigned char* bytes, std::size_t size);
// The 53-byte file image of the stored part of settings.
std::vector<unsigned char> image(const Settings& settings);

// What a start found at data.bin's path: the file read, nothing there, a file that could not
// be read (it must be kept), or a path the system refuses as too long (nothing can ever be
// read or saved there).
enum class StartRead { Read, Missing, Unreadable, PathTooLong };

// Reads the file at path into bytes for the start of a game. A file another program holds
// (a virus scanner, a backup) is tried again for at most two seconds by the clock, in all; a
// file that still cannot be read, and a path too long, are said on standard error at once.
StartRead readAtStart(const std::string& path, std::vector<unsigned char>& bytes);

// The fields in which two file images differ.
unsigned differences(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b);

// The file a save writes, from the bytes stored now (any length; empty when there is no
// file), this copy's file image and the options this copy changed since its last save that
// landed: the stored file with this copy's changed options put in, and the better time of
// the two per difficulty. Where nothing valid is stored, this copy's image. Flags and times
// come out as the game writes them, whatever the stored bytes held.
std::vector<unsigned char> merge(const std::vector<unsigned char>& stored,
                                 const std::vector<unsigned char>& ours, unsigned changed);

// What one copy hands to a save: its file image, the fields it changed since its last save
// that landed, and the count of changes the image holds (see Settings::noteChange).
struct Snapshot {
    std::string dataFolder;
    std::vector<unsigned char> image;
    unsigned changed = 0;
    std::uint64_t changes = 0;

    std::string path() const { return dataFolder + "data.bin"; }
};

// The lines a copy says on standard error about its saves: each kind of failure once, and
// once more after a save that landed in between. Safe to use from the save writer and the
// main thread together.
class Messages {
public:
    enum Kind : unsigned {
        NotWritten = 1,
        TimeNotWritten = 2,
        KeptUnreadable = 4,
        Held = 8,
        Unlocked = 16,
        CutShort = 32
    };
    Messages() = default;
    // A copy starts with what the original has said (the settings it belongs to are copied).
    Messages(const Messages& other) : said(other.saidSoFar()) {}
    Messages& operator=(const Messages& other) {
        const unsigned theirs = other.saidSoFar();
        const std::lock_guard<std::mutex> hold(mutex);
        said = theirs;
        return *this;
    }
    void say(Kind kind, const std::string& line);
    // A save landed: a failure after it is said again.
    void landed();

private:
    unsigned saidSoFar() const {
        const std::lock_guard<std::mutex> hold(mutex);
        return said;
    }
    mutable std::mutex mutex;
    unsigned said = 0;
};

// What one copy keeps about its own saves: the file image as it last loaded or saved it,
// each field's latest noted change (0: none since a save landed), the count of noted changes
// and the lines said about failed saves.
class History {
public:
    // The copy's values now count as what is in the file.
    void loaded(std::vector<unsigned char> image);
    void noteChange(Field field);
    // What a save of this copy writes now, with image the copy's file image: the noted
    // fields and every field that differs from what was last loaded or saved.
    Snapshot snapshot(const std::string& dataFolder, std::vector<unsigned char> image) const;
    // A save of snapshot landed: its changes are in the file; later changes stay noted.
    void landed(const Snapshot& snapshot);
    bool holdsAllChanges(const Snapshot& snapshot) const { return snapshot.changes == changes; }
    Messages& messages() { return said; }

private:
    std::vector<unsigned char> savedImage;
    std::array<std::uint64_t, FieldCount> changedAt{};
    std::uint64_t changes = 0;
    Messages said;
};

enum class Outcome { Saved, Failed };

// One save of snapshot through file, whose lock is held or not (lockProblem says why not).
// Reads what is stored, merges, replaces; while holding the lock, also clears away old
// temporary files of dead copies. Says what failed, with the system's reason.
Outcome store(Files::FileSave& file, const Snapshot& snapshot, bool locked, const std::string& lockProblem,
              Messages& messages);

// The whole of one save on the calling thread: the folders made again, the lock waited for
// up to lockSeconds (then written without it), then store.
Outcome saveNow(const Snapshot& snapshot, double lockSeconds, Messages& messages);

// What the player loses, for the lines above: "the options", "the new best time and the
// options".
std::string whatIsLost(unsigned changed);

} // namespace DataFile
