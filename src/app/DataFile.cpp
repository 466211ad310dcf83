#include "app/DataFile.h"

#include "app/Settings.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/Storage.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>
#include <type_traits>
#include <utility>
#include <variant>

namespace DataFile {

namespace {

// A temporary file of a save this old is no longer being written by anyone alive.
constexpr double leftoverAgeSeconds = 60.0;

// How long a start waits for a file another program holds.
constexpr auto unreadableRetry = std::chrono::seconds(2);

// One of the three best times, by difficulty index: an 8-byte double.
struct BestTime {
    std::size_t difficulty;
};

// Where a stored value stands in the file and which value of Settings it is; its type gives
// its size: a flag is one byte (0 or 1), an option a little-endian integer of its own width
// (the enumerations four bytes), a best time a little-endian double.
struct FieldFormat {
    std::size_t offset;
    std::variant<bool Settings::*, std::int16_t Settings::*, std::int32_t Settings::*,
                 ColourblindMode Settings::*, CameraDragButton Settings::*, WireframeMode Settings::*,
                 BestTime>
        member;
};

// The file: the 4-byte version, then these, in Field order.
constexpr FieldFormat formats[FieldCount] = {{4, &Settings::gimbalLocked},
                                             {5, &Settings::hideSaturatedIndicators},
                                             {6, &Settings::shrinkMarkedBoxes},
                                             {7, &Settings::colourblindMode},
                                             {11, &Settings::cameraDragButton},
                                             {15, &Settings::dragSensitivity},
                                             {19, &Settings::dragThreshold},
                                             {23, &Settings::soundVolume},
                                             {25, &Settings::wireframeMode},
                                             {29, BestTime{0}},
                                             {37, BestTime{1}},
                                             {45, BestTime{2}}};

template <typename T> struct MemberOf;
template <typename T> struct MemberOf<T Settings::*> { using type = T; };

// The bytes a field takes in the file.
constexpr std::size_t sizeOf(const FieldFormat& format) {
    return std::visit(
        [](auto member) -> std::size_t {
            if constexpr (std::is_same_v<decltype(member), BestTime>) {
                return sizeof(double);
            } else {
                return sizeof(typename MemberOf<decltype(member)>::type);
            }
        },
        format.member);
}

// Each field starts where the one before it ends, and the last ends with the file.
constexpr bool fieldsFillTheFile() {
    std::size_t end = sizeof(std::uint32_t);
    for (const FieldFormat& format : formats) {
        if (format.offset != end) {
            return false;
        }
        end += sizeOf(format);
    }
    return end == Settings::fileSize;
}
static_assert(fieldsFillTheFile());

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

template <typename T> void writeLittle(unsigned char* p, T value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof(T));
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        p[i] = static_cast<unsigned char>(bits >> (8 * i));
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

void readField(Settings& settings, const FieldFormat& format, const unsigned char* bytes) {
    const unsigned char* at = bytes + format.offset;
    std::visit(
        [&](auto member) {
            using M = decltype(member);
            if constexpr (std::is_same_v<M, BestTime>) {
                settings.bestTimes[member.difficulty] = storedTime(readLittle<double>(at));
            } else {
                using T = typename MemberOf<M>::type;
                if constexpr (std::is_same_v<T, bool>) {
                    settings.*member = *at != 0;
                } else if constexpr (std::is_enum_v<T>) {
                    settings.*member = static_cast<T>(readLittle<std::underlying_type_t<T>>(at));
                } else {
                    settings.*member = readLittle<T>(at);
                }
            }
        },
        format.member);
}

void writeField(const Settings& settings, const FieldFormat& format, unsigned char* bytes) {
    unsigned char* at = bytes + format.offset;
    std::visit(
        [&](auto member) {
            using M = decltype(member);
            if constexpr (std::is_same_v<M, BestTime>) {
                writeLittle(at, settings.bestTimes[member.difficulty]);
            } else {
                using T = typename MemberOf<M>::type;
                if constexpr (std::is_same_v<T, bool>) {
                    *at = settings.*member ? 1 : 0;
                } else if constexpr (std::is_enum_v<T>) {
                    writeLittle(at, static_cast<std::underlying_type_t<T>>(settings.*member));
                } else {
                    writeLittle(at, settings.*member);
                }
            }
        },
        format.member);
}

bool isRecord(double time) {
    return std::isfinite(time) && time >= 0.0;
}

std::string withReason(const std::string& what, const Files::FileSave& file) {
    const std::string reason = file.failure();
    return reason.empty() ? what : what + " (" + reason + ")";
}

} // namespace

bool readImage(Settings& settings, const unsigned char* bytes, std::size_t size) {
    if (size < Settings::fileSize || readLittle<std::uint32_t>(bytes) != Settings::fileVersion) {
        return false;
    }
    for (const FieldFormat& format : formats) {
        readField(settings, format, bytes);
    }
    return true;
}

std::vector<unsigned char> image(const Settings& settings) {
    std::vector<unsigned char> bytes(Settings::fileSize);
    writeLittle(bytes.data(), Settings::fileVersion);
    for (const FieldFormat& format : formats) {
        writeField(settings, format, bytes.data());
    }
    return bytes;
}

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
                     withReason("cannot read " + file.target(), file).c_str());
        return StartRead::Unreadable;
    }
    return found == Files::ReadResult::Read ? StartRead::Read : StartRead::Missing;
}

unsigned differences(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    unsigned fields = 0;
    for (unsigned field = 0; field < FieldCount; ++field) {
        const std::size_t offset = formats[field].offset;
        const std::size_t size = sizeOf(formats[field]);
        if (a.size() < offset + size || b.size() < offset + size ||
            std::memcmp(a.data() + offset, b.data() + offset, size) != 0) {
            fields |= 1u << field;
        }
    }
    return fields;
}

std::vector<unsigned char> merge(const std::vector<unsigned char>& stored,
                                 const std::vector<unsigned char>& ours, unsigned changed) {
    Settings mine;
    mine.readFileImage(ours.data(), ours.size());
    Settings theirs;
    if (!theirs.readFileImage(stored.data(), stored.size())) {
        return mine.fileImage();
    }
    // Both are read through the game's own reader, so that odd flag bytes and times that
    // are not records come out as the game writes them: the stored values, with this copy's
    // changed options put in.
    Settings result = theirs;
    const std::vector<unsigned char> ownImage = mine.fileImage();
    for (unsigned field = 0; field < SimpleTimeField; ++field) {
        if ((changed & (1u << field)) != 0) {
            readField(result, formats[field], ownImage.data());
        }
    }
    // This copy's time, unless the stored one is a record that beats it.
    for (std::size_t i = 0; i < result.bestTimes.size(); ++i) {
        const double stored = theirs.bestTimes[i];
        const double own = mine.bestTimes[i];
        result.bestTimes[i] = isRecord(stored) && (!isRecord(own) || stored < own) ? stored : own;
    }
    return result.fileImage();
}

Moment now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

Merged merge(const std::vector<unsigned char>& stored, Moment storedAt, const Snapshot& snapshot) {
    Merged merged;
    Settings theirs;
    if (!theirs.readFileImage(stored.data(), stored.size())) {
        merged.image = merge(stored, snapshot.image, snapshot.changed);
        return merged;
    }
    // A base that is no file image (nothing was read) counts as the defaults the copy
    // started with.
    Settings base;
    base.readFileImage(snapshot.base.data(), snapshot.base.size());
    const unsigned writtenSinceBase = differences(theirs.fileImage(), base.fileImage());
    unsigned ours = 0;
    for (unsigned field = 0; field < SimpleTimeField; ++field) {
        const unsigned bit = 1u << field;
        if ((snapshot.changed & bit) == 0) {
            continue;
        }
        if ((writtenSinceBase & bit) == 0 || snapshot.changedAt[field] > storedAt) {
            ours |= bit;
        } else {
            merged.overruled |= bit;
        }
    }
    merged.image = merge(stored, snapshot.image, ours);
    return merged;
}

void rebase(Snapshot& later, const Snapshot& landed) {
    for (unsigned field = 0; field < FieldCount; ++field) {
        const unsigned bit = 1u << field;
        if ((later.changed & bit) != 0 && (landed.changed & bit) != 0 &&
            later.changedAt[field] == landed.changedAt[field]) {
            later.changed &= ~bit;
            later.changedAt[field] = 0;
        }
    }
    later.base = landed.written.empty() ? landed.image : landed.written;
    later.fileWanted = false;
}

void History::loaded(std::vector<unsigned char> image, bool wanted) {
    savedImage = image;
    baseImage = std::move(image);
    fileWanted = wanted;
}

void History::noteChange(Field field) {
    changedAt[field] = ++changes;
    changedWhen[field] = now();
}

Snapshot History::snapshot(const std::string& dataFolder, std::vector<unsigned char> image) const {
    Snapshot snapshot;
    snapshot.dataFolder = dataFolder;
    snapshot.image = std::move(image);
    const std::vector<unsigned char> defaults = Settings().fileImage();
    snapshot.base = baseImage.empty() ? defaults : baseImage;
    // A value set without a noted change counts as changed now.
    const unsigned differing = differences(snapshot.image, savedImage.empty() ? defaults : savedImage);
    const Moment at = now();
    for (unsigned field = 0; field < FieldCount; ++field) {
        const unsigned bit = 1u << field;
        if (changedAt[field] != 0) {
            snapshot.changed |= bit;
            snapshot.changedAt[field] = changedWhen[field];
        } else if ((differing & bit) != 0) {
            snapshot.changed |= bit;
            snapshot.changedAt[field] = at;
        }
    }
    snapshot.changes = changes;
    snapshot.fileWanted = fileWanted;
    return snapshot;
}

void History::landed(const Snapshot& snapshot) {
    savedImage = snapshot.image;
    baseImage = snapshot.written.empty() ? snapshot.image : snapshot.written;
    for (unsigned field = 0; field < FieldCount; ++field) {
        if (changedAt[field] <= snapshot.changes) {
            changedAt[field] = 0;
            changedWhen[field] = 0;
        }
    }
    fileWanted = false;
}

void History::tookOn(std::vector<unsigned char> image) {
    savedImage = std::move(image);
}

void Messages::say(Kind kind, const std::string& line) {
    {
        const std::lock_guard<std::mutex> hold(mutex);
        if ((said & kind) != 0) {
            return;
        }
        said |= kind;
    }
    std::fprintf(stderr, "quorvel: %s\n", line.c_str());
}

void Messages::landed() {
    const std::lock_guard<std::mutex> hold(mutex);
    // Saving without the lock is said once a run; every failure again after a save landed.
    said &= Unlocked;
}

std::string whatIsLost(unsigned changed) {
    return (changed & timeFields) != 0 ? "the new best time and the options" : "the options";
}

namespace {

// How often a save writes its file again because another copy replaced data.bin while it
// was writing, before it gives up.
constexpr int rewriteRounds = 4;

// The save's last look before its rename: data.bin read again and merged again. When that
// no longer gives the bytes written, the rename is withdrawn and the file written anew; the
// gate has the last word.
class LastLook : public Files::FileSave::BeforeRename {
public:
    enum Why { Ready, Outdated, Unreadable, Stopped };

    LastLook(Files::FileSave& file, const Snapshot& snapshot, const std::vector<unsigned char>& bytes,
             Files::FileSave::BeforeRename* gate)
        : file(file), snapshot(snapshot), bytes(bytes), gate(gate) {}

    bool proceed() override {
        std::vector<unsigned char> onDisk;
        const Files::ReadResult found = file.read(Settings::fileSize, onDisk);
        if (found == Files::ReadResult::Unreadable) {
            why = Unreadable;
            return false;
        }
        if (found == Files::ReadResult::Missing) {
            onDisk.clear();
        }
        fresh = merge(onDisk, file.writtenAt(), snapshot);
        if (fresh.image != bytes) {
            why = Outdated;
            return false;
        }
        if (gate != nullptr && !gate->proceed()) {
            why = Stopped;
            return false;
        }
        why = Ready;
        return true;
    }
    void renamed(bool done) override {
        if (gate != nullptr) {
            gate->renamed(done);
        }
    }

    Why why = Ready;
    Merged fresh;

private:
    Files::FileSave& file;
    const Snapshot& snapshot;
    const std::vector<unsigned char>& bytes;
    Files::FileSave::BeforeRename* gate;
};

} // namespace

Outcome store(Files::FileSave& file, Snapshot& snapshot, bool locked, const std::string& lockProblem,
              Messages& messages, Failure& failure, SaveGate* gate) {
    const std::string lost = whatIsLost(snapshot.changed);
    const Messages::Kind notWritten =
        (snapshot.changed & timeFields) != 0 ? Messages::TimeNotWritten : Messages::NotWritten;
    const Failure unreadable{
        Messages::KeptUnreadable,
        withReason(lost + " were not saved: " + file.target() + " is there but cannot be read", file) +
            "; it is kept as it is"};
    std::vector<unsigned char> onDisk;
    const Files::ReadResult found = file.read(Settings::fileSize, onDisk);
    if (found == Files::ReadResult::Unreadable) {
        // Another copy's options and records may be in it: never replaced by a file that did
        // not see them.
        failure = unreadable;
        return Outcome::Failed;
    }
    if (found == Files::ReadResult::Missing) {
        onDisk.clear();
    }
    std::vector<unsigned char> bytes = merge(onDisk, file.writtenAt(), snapshot).image;
    Files::FileSave::Replace replaced = Files::FileSave::Replace::Failed;
    LastLook::Why why = LastLook::Ready;
    for (int round = 0; round < rewriteRounds; ++round) {
        // No new file once the close gave the save up.
        if (gate != nullptr && !gate->wanted()) {
            replaced = Files::FileSave::Replace::Withdrawn;
            why = LastLook::Stopped;
            break;
        }
        LastLook look(file, snapshot, bytes, gate);
        replaced = file.replace(bytes, &look);
        why = look.why;
        if (replaced != Files::FileSave::Replace::Withdrawn || why != LastLook::Outdated) {
            break;
        }
        // Another copy replaced data.bin meanwhile: its values merged in, written again.
        bytes = look.fresh.image;
    }
    switch (replaced) {
    case Files::FileSave::Replace::Done:
        break;
    case Files::FileSave::Replace::Withdrawn:
        if (why == LastLook::Unreadable) {
            failure = unreadable;
        } else if (why == LastLook::Stopped) {
            failure = {Messages::CutShort, lost + " were not saved: the game closed before " + file.target() +
                                               " could be written"};
        } else {
            failure = {notWritten,
                       lost + " were not saved: another copy of the game kept replacing " + file.target()};
        }
        return Outcome::Failed;
    case Files::FileSave::Replace::Busy:
        failure = {Messages::Held,
                   withReason(lost + " were not saved: another program holds " + file.target(), file)};
        return Outcome::Failed;
    case Files::FileSave::Replace::Failed:
        failure = {notWritten, withReason(lost + " were not saved: cannot write " + file.target(), file)};
        return Outcome::Failed;
    }
    snapshot.written = std::move(bytes);
    if (locked) {
        file.removeLeftovers(leftoverAgeSeconds);
    } else {
        messages.say(Messages::Unlocked, "saved " + file.target() + " without the lock on " + lockFileName +
                                             " (" + lockProblem + ")");
    }
    messages.landed();
    Storage::persist();
    return Outcome::Saved;
}

std::string nextTimeSaid(const Failure& failure) {
    return failure.line + (failure.kind == Messages::KeptUnreadable ? ", and tried again at the next save"
                                                                    : "; tried again at the next save");
}

Outcome saveNow(Snapshot& snapshot, double lockSeconds, Messages& messages) {
    // The folders may have been deleted while the game ran.
    Folders::makeFolderChain(snapshot.dataFolder);
    Files::FileSave file(snapshot.path());
    const Files::FileSave::Lock lock = file.lock(lockFileName, lockSeconds);
    const std::string problem = lock == Files::FileSave::Lock::TimedOut
                                    ? "another copy of the game or another program held it"
                                    : file.failure();
    Failure failure;
    const Outcome outcome =
        store(file, snapshot, lock == Files::FileSave::Lock::Held, problem, messages, failure);
    if (outcome == Outcome::Failed) {
        messages.say(failure.kind, nextTimeSaid(failure));
    }
    return outcome;
}

} // namespace DataFile
