// data.bin shared by several copies of the game: the merge, what a failed save says, and the
// temporary files dead copies leave behind.
#include "app/DataFileMerge.h"
#include "app/Settings.h"
#include "support/DataFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

using Bytes = std::vector<unsigned char>;

[[maybe_unused]] void writeFile(const std::string& path, const Bytes& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes imageOf(const std::function<void(Settings&)>& change) {
    Settings settings;
    change(settings);
    return settings.fileImage();
}

struct MergeCase {
    const char* name;
    Bytes stored;
    Bytes ours;
    unsigned changed;
    Bytes expected;
};

class Merge : public ::testing::TestWithParam<MergeCase> {};

TEST_P(Merge, KeepsWhatEachCopyChanged) {
    const MergeCase& c = GetParam();
    EXPECT_EQ(DataFile::merge(c.stored, c.ours, c.changed), c.expected);
}

const Bytes theirs = imageOf([](Settings& s) {
    s.soundVolume = 55;
    s.dragThreshold = 40;
    s.bestTimes = {30.0, -1.0, 90.0};
});
const Bytes ours = imageOf([](Settings& s) {
    s.soundVolume = 20;
    s.wireframeMode = WireframeMode::AllFields;
    s.bestTimes = {40.0, 70.0, 80.0};
});

Bytes withOddFlagBytes(Bytes image) {
    image[4] = 7;
    image[6] = 255;
    return image;
}

INSTANTIATE_TEST_SUITE_P(
    Table, Merge,
    ::testing::Values(MergeCase{"NothingStoredTakesOurs", {}, ours, 0, ours},
                      MergeCase{"AShortFileTakesOurs", Bytes(20, 1), ours, 0, ours},
                      MergeCase{"NothingChangedKeepsTheStoredOptionsAndTheBetterTimes", theirs, ours, 0,
                                imageOf([](Settings& s) {
                                    s.soundVolume = 55;
                                    s.dragThreshold = 40;
                                    s.bestTimes = {30.0, 70.0, 80.0};
                                })},
                      MergeCase{"OurChangedOptionsGoOverTheStoredOnes", theirs, ours,
                                (1u << DataFile::VolumeField) | (1u << DataFile::WireframeField),
                                imageOf([](Settings& s) {
                                    s.soundVolume = 20;
                                    s.dragThreshold = 40;
                                    s.wireframeMode = WireframeMode::AllFields;
                                    s.bestTimes = {30.0, 70.0, 80.0};
                                })},
                      MergeCase{"ATimeFlagDoesNotBeatABetterStoredTime", theirs, ours, DataFile::timeFields,
                                imageOf([](Settings& s) {
                                    s.soundVolume = 55;
                                    s.dragThreshold = 40;
                                    s.bestTimes = {30.0, 70.0, 80.0};
                                })},
                      MergeCase{"OddStoredFlagBytesComeOutAsTheGameWritesThem",
                                withOddFlagBytes(Settings().fileImage()), Settings().fileImage(), 0,
                                Settings().fileImage()}),
    [](const ::testing::TestParamInfo<MergeCase>& info) { return std::string(info.param.name); });

// The merge of a save against its base: a changed option goes over the stored value where
// that is still the base, or where the change came after the stored file was written;
// otherwise the stored value stays and the change is overruled.
struct BaseCase {
    const char* name;
    std::int16_t storedVolume;
    // The moment of our volume change against the stored file's write.
    bool changedAfterTheWrite;
    std::int16_t expectedVolume;
    bool overruled;
};

class MergeAgainstTheBase : public ::testing::TestWithParam<BaseCase> {};

TEST_P(MergeAgainstTheBase, DecidesWhoseChangeIsNewer) {
    const BaseCase& c = GetParam();
    const DataFile::Moment written = 1'000'000'000'000;
    DataFile::Snapshot snapshot;
    snapshot.base = imageOf([](Settings& s) { s.soundVolume = 100; });
    snapshot.image = imageOf([](Settings& s) {
        s.soundVolume = 20;
        s.dragThreshold = 10;
    });
    snapshot.changed = 1u << DataFile::VolumeField;
    snapshot.changedAt[DataFile::VolumeField] = c.changedAfterTheWrite ? written + 1 : written - 1;
    const Bytes stored = imageOf([&](Settings& s) {
        s.soundVolume = c.storedVolume;
        s.dragThreshold = 40;
    });
    const DataFile::Merged merged = DataFile::merge(stored, written, snapshot);
    Settings result;
    ASSERT_TRUE(result.readFileImage(merged.image.data(), merged.image.size()));
    EXPECT_EQ(result.soundVolume, c.expectedVolume);
    EXPECT_EQ(result.dragThreshold, 40) << "an option this copy did not change stays as stored";
    EXPECT_EQ(merged.overruled, c.overruled ? 1u << DataFile::VolumeField : 0u);
}

INSTANTIATE_TEST_SUITE_P(Table, MergeAgainstTheBase,
                         ::testing::Values(BaseCase{"StoredStillTheBaseTakesOurs", 100, false, 20, false},
                                           BaseCase{"AnotherCopysOlderWriteTakesOurs", 55, true, 20, false},
                                           BaseCase{"AnotherCopysNewerWriteStays", 55, false, 55, true},
                                           BaseCase{"TheSameValueWrittenSinceStays", 20, false, 20, true}),
                         [](const ::testing::TestParamInfo<BaseCase>& info) {
                             return std::string(info.param.name);
                         });

// Copies of the game sharing one data folder: each copy() starts as a game does, with what
// data.bin holds then.
class SharedDataFile : public ::testing::Test, protected DataFolder {
protected:
    Settings copy() const { return stored(); }
};

// Two copies that change different options both keep their change, in either order of
// saving; a copy that changed nothing writes nothing of its own.
TEST_F(SharedDataFile, TwoCopiesChangingDifferentOptionsKeepBoth) {
    for (const bool volumeFirst : {true, false}) {
        std::filesystem::remove(folder.path() / "data.bin");
        Settings a = copy();
        Settings b = copy();
        Settings untouched = copy();
        a.soundVolume = 55;
        b.dragThreshold = 40;
        ASSERT_TRUE((volumeFirst ? a : b).saveSettings());
        ASSERT_TRUE((volumeFirst ? b : a).saveSettings());
        ASSERT_TRUE(untouched.saveSettings());
        EXPECT_EQ(stored().soundVolume, 55) << volumeFirst;
        EXPECT_EQ(stored().dragThreshold, 40) << volumeFirst;
    }
}

// Copy A's change, saved, then copy B's newer change of the same option: A's later saves
// (another option, the close) leave B's value.
TEST_F(SharedDataFile, AnOlderChangeNeverOverwritesANewerOne) {
    Settings a = copy();
    Settings b = copy();
    a.soundVolume = 55;
    ASSERT_TRUE(a.saveSettings());
    b.soundVolume = 70;
    ASSERT_TRUE(b.saveSettings());
    ASSERT_TRUE(a.saveSettings());
    a.dragSensitivity = 8;
    ASSERT_TRUE(a.saveSettings());
    EXPECT_EQ(stored().soundVolume, 70);
    EXPECT_EQ(stored().dragSensitivity, 8);
    EXPECT_EQ(a.soundVolume, 55) << "a copy does not take on stored values while it runs";
}

// A value stepped away and back still counts as the player's: it goes over another copy's.
TEST_F(SharedDataFile, AValueSteppedBackStillCounts) {
    Settings a = copy();
    Settings b = copy();
    b.soundVolume = 70;
    ASSERT_TRUE(b.saveSettings());
    a.soundVolume = 95;
    a.noteChange(DataFile::VolumeField);
    a.soundVolume = 100;
    a.noteChange(DataFile::VolumeField);
    ASSERT_TRUE(a.saveSettings());
    EXPECT_EQ(stored().soundVolume, 100);
    // Landed: the next save no longer counts it.
    b.soundVolume = 60;
    ASSERT_TRUE(b.saveSettings());
    ASSERT_TRUE(a.saveSettings());
    EXPECT_EQ(stored().soundVolume, 60);
}

#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
// What a failed save says on standard error.
class SaveMessages : public SharedDataFile {
protected:
    // Through a pipe rather than a file, which a file-size limit would cut short.
    static std::string errorsOf(const std::function<void()>& body) {
        int ends[2];
        if (::pipe(ends) != 0) {
            return "no pipe";
        }
        std::fflush(stderr);
        const int saved = ::dup(2);
        ::dup2(ends[1], 2);
        ::close(ends[1]);
        body();
        std::fflush(stderr);
        ::dup2(saved, 2);
        ::close(saved);
        std::string text;
        char buffer[4096];
        ssize_t n = 0;
        while ((n = ::read(ends[0], buffer, sizeof buffer)) > 0) {
            text.append(buffer, static_cast<std::size_t>(n));
        }
        ::close(ends[0]);
        return text;
    }
};

TEST_F(SaveMessages, AFolderThatCannotBeWrittenSaysNotSavedAndNeverWithoutTheLock) {
    writeFile(folder.path().string() + "/blocked", {1});
    Settings settings;
    settings.dataFolder = folder.path().string() + "/blocked/";
    settings.soundVolume = 15;
    bool saved = true;
    const std::string errors = errorsOf([&] { saved = settings.saveSettings(); });
    EXPECT_FALSE(saved);
    EXPECT_NE(errors.find("the options were not saved"), std::string::npos) << errors;
    EXPECT_NE(errors.find(settings.dataFilePath()), std::string::npos) << errors;
    EXPECT_NE(errors.find("Not a directory"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("without"), std::string::npos) << errors;
    // Said once a run, and again once a save landed in between and the next one failed.
    EXPECT_EQ(errorsOf([&] { settings.saveSettings(); }), "");
    settings.dataFolder = folder.withSlash();
    EXPECT_EQ(errorsOf([&] { ASSERT_TRUE(settings.saveSettings()); }), "");
    settings.dataFolder = folder.path().string() + "/blocked/";
    EXPECT_NE(errorsOf([&] { settings.saveSettings(); }).find("not saved"), std::string::npos);
}

// data.bin there but unreadable (a link to itself): the save keeps it and says why it could
// not be read, in the system's words of that read, whatever failed before it (the lock file a
// folder).
TEST_F(SaveMessages, AnUnreadableFileIsSaidWithTheReasonOfItsRead) {
    for (const bool lockIsAFolder : {false, true}) {
        std::filesystem::remove_all(folder.path());
        std::filesystem::create_directories(folder.path());
        std::filesystem::create_symlink("data.bin", folder.path() / "data.bin");
        if (lockIsAFolder) {
            std::filesystem::create_directory(folder.path() / DataFile::lockFileName);
        }
        Settings settings;
        settings.dataFolder = folder.withSlash();
        settings.soundVolume = 15;
        bool saved = true;
        const std::string errors = errorsOf([&] { saved = settings.saveSettings(); });
        EXPECT_FALSE(saved) << lockIsAFolder;
        EXPECT_NE(errors.find("is there but cannot be read (Too many levels of symbolic links); it is kept"),
                  std::string::npos)
            << lockIsAFolder << ": " << errors;
        EXPECT_EQ(errors.find("Is a directory"), std::string::npos) << lockIsAFolder << ": " << errors;
        EXPECT_TRUE(std::filesystem::is_symlink(folder.path() / "data.bin")) << lockIsAFolder;
    }
}

// A record won on a full disk (a file-size limit, SIGXFSZ ignored as on a full disk the write
// just fails): said on standard error, and written with the next save once there is room.
TEST_F(SaveMessages, ARecordOnAFullDiskIsSaidAndLandsAtTheNextSave) {
    Settings settings = copy();
    ASSERT_TRUE(settings.saveSettings());
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tight = old;
    tight.rlim_cur = 20;
    settings.bestTimes[2] = 321.5;
    bool saved = true;
    const std::string errors = errorsOf([&] {
        setrlimit(RLIMIT_FSIZE, &tight);
        saved = settings.saveSettings();
        setrlimit(RLIMIT_FSIZE, &old);
    });
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(saved);
    EXPECT_NE(errors.find("the new best time and the options were not saved"), std::string::npos) << errors;
    EXPECT_EQ(stored().bestTimes[2], -1.0);

    settings.soundVolume = 35; // the next change of an option
    ASSERT_TRUE(settings.saveSettings());
    EXPECT_EQ(stored().bestTimes[2], 321.5);
    EXPECT_EQ(stored().soundVolume, 35);
}

// A temporary file that a save of a process no longer running left behind, a minute old, is
// gone after the next save; a fresh one, and one of a process still running, stay.
TEST_F(SharedDataFile, OldLeftoversOfDeadCopiesAreRemovedAtTheNextSave) {
    const pid_t child = fork();
    if (child == 0) {
        _exit(0);
    }
    waitpid(child, nullptr, 0);
    const std::string dead = folder.withSlash() + "data.bin." + std::to_string(child) + ".3.tmp";
    const std::string deadButFresh = folder.withSlash() + "data.bin." + std::to_string(child) + ".4.tmp";
    const std::string alive = folder.withSlash() + "data.bin." + std::to_string(getppid()) + ".1.tmp";
    const std::string someoneElses = folder.withSlash() + "other.bin." + std::to_string(child) + ".1.tmp";
    for (const std::string& path : {dead, deadButFresh, alive, someoneElses}) {
        writeFile(path, {1, 2, 3});
    }
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::minutes(2);
    for (const std::string& path : {dead, alive, someoneElses}) {
        std::filesystem::last_write_time(path, old);
    }
    Settings settings = copy();
    ASSERT_TRUE(settings.saveSettings());
    EXPECT_FALSE(std::filesystem::exists(dead));
    EXPECT_TRUE(std::filesystem::exists(deadButFresh));
    EXPECT_TRUE(std::filesystem::exists(alive));
    EXPECT_TRUE(std::filesystem::exists(someoneElses));
}
#endif

} // namespace
