#pragma once

#include "platform/Files.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

struct Settings;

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

// data.bin's path in a data folder (which ends in its separator).
inline std::string pathIn(const std::string& dataFolder) {
    return dataFolder + "data.bin";
}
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

// Moments on the system's clock, which is also the clock of files' modification times:
// nanoseconds since 1970; 0 stands for "not known".
using Moment = std::int64_t;
Moment now();

// The file a save writes, from the bytes stored now (any length; empty when there is no
// file), this copy's file image and the options to put in: the stored file with those
// options of ours put in, and the better time of the two per difficulty. Where nothing valid
// is stored, this copy's image. Flags and times come out as the game writes them, whatever
// the stored bytes held.
std::vector<unsigned char> merge(const std::vector<unsigned char>& stored,
                                 const std::vector<unsigned char>& ours, unsigned changed);

// What one copy hands to a save: its file image, data.bin as this copy last read or wrote it
// (its base), the fields it changed since its last save that landed with the moment of each
// field's latest change, and the count of changes the image holds (see Settings::noteChange).
struct Snapshot {
    std::string dataFolder;
    std::vector<unsigned char> image;
    std::vector<unsigned char> base;
    unsigned changed = 0;
    std::array<Moment, FieldCount> changedAt{};
    std::uint64_t changes = 0;
    // data.bin was missing, or not of this format, when this copy read it: the file itself
    // is still to be written.
    bool fileWanted = false;
    // Set by the save that landed: the bytes it wrote.
    std::vector<unsigned char> written;

    std::string path() const { return pathIn(dataFolder); }
    // Nothing of this copy is still to be written.
    bool holdsNothing() const { return changed == 0 && !fileWanted; }
};

// A snapshot taken before an earlier one landed, as if taken after: the changes that save
// wrote (the same noted changes) are no longer its own, and what it wrote is the base.
void rebase(Snapshot& later, const Snapshot& landed);

// What a save of snapshot writes over stored, which was written at storedAt, and which of
// the options the snapshot changed stay as stored. A changed option goes in where the stored
// value is still the snapshot's base (nobody else wrote it since), or where this copy's
// change came after the stored file was written; otherwise another copy's newer value is
// stored and stays (overruled), and this copy's change of it is not written again.
struct Merged {
    std::vector<unsigned char> image;
    unsigned overruled = 0;
};
Merged merge(const std::vector<unsigned char>& stored, Moment storedAt, const Snapshot& snapshot);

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

// What one copy keeps about its own saves: its own values as it last loaded or saved them,
// data.bin as it last read or wrote it (the base of its merges), each field's latest noted
// change (0: none since a save landed) with its moment, the count of noted changes and the
// lines said about failed saves.
class History {
public:
    // The copy's values now count as what is in the file; fileWanted: there was no file of
    // this format to read.
    void loaded(std::vector<unsigned char> image, bool fileWanted = false);
    void noteChange(Field field);
    // What a save of this copy writes now, with image the copy's file image: the noted
    // fields and every field that differs from what was last loaded or saved (those count
    // as changed now).
    Snapshot snapshot(const std::string& dataFolder, std::vector<unsigned char> image) const;
    // A save of snapshot landed: its changes are in the file, what it wrote is the new base;
    // later changes stay noted.
    void landed(const Snapshot& snapshot);
    // The copy took on values another copy stored (a page does, at each copy to the browser's
    // storage): they are not changes of its own. The base stays until a save lands.
    void tookOn(std::vector<unsigned char> image);
    bool holdsAllChanges(const Snapshot& snapshot) const { return snapshot.changes == changes; }
    Messages& messages() { return said; }

private:
    std::vector<unsigned char> savedImage;
    std::vector<unsigned char> baseImage;
    std::array<std::uint64_t, FieldCount> changedAt{};
    std::array<Moment, FieldCount> changedWhen{};
    std::uint64_t changes = 0;
    bool fileWanted = false;
    Messages said;
};

enum class Outcome { Saved, Failed };

// What a save that did not land says: its kind, and the line without what comes next.
struct Failure {
    Messages::Kind kind = Messages::NotWritten;
    std::string line;
};

// What decides, for a save on the writer's thread, whether it may still go on: asked before
// each new file is written, and (as the file's BeforeRename) just before each rename.
class SaveGate : public Files::FileSave::BeforeRename {
public:
    virtual bool wanted() = 0;

protected:
    ~SaveGate() = default;
};

// One save of snapshot through file, whose lock is held or not (lockProblem says why not).
// Reads what is stored, merges, writes and flushes the new file, and reads what is stored
// once more just before the rename: a file another copy put there meanwhile is merged in
// and the new file written again. While holding the lock, also clears away old temporary
// files of dead copies. On a save that landed, snapshot.written holds what it wrote; on one
// that did not, failure says why, with the system's reason. Says only that it saved without
// the lock. gate, when given, decides last, just before each rename, whether it happens.
Outcome store(Files::FileSave& file, Snapshot& snapshot, bool locked, const std::string& lockProblem,
              Messages& messages, Failure& failure, SaveGate* gate = nullptr);

// The whole of one save on the calling thread: the folders made again, the lock waited for
// up to lockSeconds (then written without it), then store; a failure is said, to be tried
// again at the next save.
Outcome saveNow(Snapshot& snapshot, double lockSeconds, Messages& messages);

// The line a failure says while the game runs: what failed, and that the next save tries
// again.
std::string nextTimeSaid(const Failure& failure);

// What the player loses, for the lines above: "the options", "the new best time and the
// options".
std::string whatIsLost(unsigned changed);

} // namespace DataFile
