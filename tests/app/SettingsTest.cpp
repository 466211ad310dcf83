#include "app/Settings.h"

#include "gui/TimeFormat.h"
#include "support/DataFolder.h"
#include "support/NamedPipe.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#ifdef _WIN32
#include <windows.h>
#else
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

using Bytes = std::vector<unsigned char>;

Bytes readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void writeFile(const std::string& path, const Bytes& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

double doubleAt(const Bytes& bytes, std::size_t offset) {
    double value;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

void putDouble(Bytes& bytes, std::size_t offset, double value) {
    std::memcpy(bytes.data() + offset, &value, 8);
}

// The defaults exactly as they stand in data.bin.
const Bytes defaultFile = {
    0x01, 0x00, 0x00, 0x00,                         // version
    0x01, 0x01, 0x01,                               // gimbal locked, hide saturated, shrink marked
    0x00, 0x00, 0x00, 0x00,                         // colourblind mode
    0x02, 0x00, 0x00, 0x00,                         // camera drag button
    0x05, 0x00, 0x00, 0x00,                         // sensitivity
    0x19, 0x00, 0x00, 0x00,                         // threshold 25
    0x64, 0x00,                                     // volume 100
    0x01, 0x00, 0x00, 0x00,                         // wireframe mode
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0xBF, // -1.0
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0xBF, // -1.0
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0xBF, // -1.0
};

class SettingsFile : public ::testing::Test, protected DataFolder {
protected:
    std::string path() const { return settings.dataFilePath(); }

    static void changeEverything(Settings& s) {
        s.colourblindMode = ColourblindMode::UseSymbols;
        s.gimbalLocked = false;
        s.hideSaturatedIndicators = false;
        s.shrinkMarkedBoxes = false;
        s.cameraDragButton = CameraDragButton::None;
        s.dragSensitivity = 9;
        s.dragThreshold = 45;
        s.bestTimes = {12.5, 99.25, 600.125};
        s.soundVolume = 35;
        s.wireframeMode = WireframeMode::AllFields;
    }

    static void expectDefaults(const Settings& s) {
        const Settings fresh;
        EXPECT_EQ(s.colourblindMode, fresh.colourblindMode);
        EXPECT_EQ(s.gimbalLocked, fresh.gimbalLocked);
        EXPECT_EQ(s.hideSaturatedIndicators, fresh.hideSaturatedIndicators);
        EXPECT_EQ(s.shrinkMarkedBoxes, fresh.shrinkMarkedBoxes);
        EXPECT_EQ(s.cameraDragButton, fresh.cameraDragButton);
        EXPECT_EQ(s.dragSensitivity, fresh.dragSensitivity);
        EXPECT_EQ(s.dragThreshold, fresh.dragThreshold);
        EXPECT_EQ(s.keyBindings, fresh.keyBindings);
        EXPECT_EQ(s.bestTimes, fresh.bestTimes);
        EXPECT_EQ(s.soundVolume, fresh.soundVolume);
        EXPECT_EQ(s.wireframeMode, fresh.wireframeMode);
    }
};

TEST_F(SettingsFile, FirstRunWithoutFileKeepsDefaultsAndSavesTheDefaultFile) {
    settings.loadSettings();
    expectDefaults(settings);
    ASSERT_TRUE(settings.saveSettings());
    const Bytes bytes = readFile(path());
    ASSERT_EQ(bytes.size(), 53u);
    EXPECT_EQ(bytes, defaultFile);
    EXPECT_EQ(doubleAt(bytes, 45), -1.0);
}

TEST_F(SettingsFile, DefaultKeyBindingsAreTheFixedTable) {
    const std::array<std::int32_t, KeyActionCount> expected = {88, 90,  51, 54, 49,  52, 55, 50, 53, 83,
                                                               87, 291, 69, 81, 258, 65, 68, 82, 70};
    EXPECT_EQ(settings.keyBindings, expected);
    EXPECT_EQ(settings.keyBindings[ToggleSaturated], 258);
    EXPECT_EQ(settings.keyBindings[NewGame], 291);
}

TEST_F(SettingsFile, NonDefaultValuesSurviveSaveAndLoad) {
    changeEverything(settings);
    ASSERT_TRUE(settings.saveSettings());

    Settings loaded;
    loaded.dataFolder = settings.dataFolder;
    loaded.loadSettings();
    EXPECT_EQ(loaded.colourblindMode, ColourblindMode::UseSymbols);
    EXPECT_FALSE(loaded.gimbalLocked);
    EXPECT_FALSE(loaded.hideSaturatedIndicators);
    EXPECT_FALSE(loaded.shrinkMarkedBoxes);
    EXPECT_EQ(loaded.cameraDragButton, CameraDragButton::None);
    EXPECT_EQ(loaded.dragSensitivity, 9);
    EXPECT_EQ(loaded.dragThreshold, 45);
    EXPECT_EQ(loaded.bestTimes, (std::array<double, 3>{12.5, 99.25, 600.125}));
    EXPECT_EQ(loaded.soundVolume, 35);
    EXPECT_EQ(loaded.wireframeMode, WireframeMode::AllFields);
}

TEST_F(SettingsFile, FieldsSitAtTheirOffsets) {
    changeEverything(settings);
    settings.soundVolume = -2; // stored values are used as read, out of range or not
    settings.dragThreshold = 0x01020304;
    ASSERT_TRUE(settings.saveSettings());
    const Bytes bytes = readFile(path());
    ASSERT_EQ(bytes.size(), 53u);
    EXPECT_EQ(bytes[4], 0);
    EXPECT_EQ(bytes[7], 2);
    EXPECT_EQ(bytes[11], 3);
    EXPECT_EQ(bytes[15], 9);
    EXPECT_EQ((Bytes{bytes[19], bytes[20], bytes[21], bytes[22]}), (Bytes{0x04, 0x03, 0x02, 0x01}));
    EXPECT_EQ((Bytes{bytes[23], bytes[24]}), (Bytes{0xFE, 0xFF}));
    EXPECT_EQ(bytes[25], 2);
    EXPECT_EQ(doubleAt(bytes, 29), 12.5);
    EXPECT_EQ(doubleAt(bytes, 37), 99.25);
    EXPECT_EQ(doubleAt(bytes, 45), 600.125);
}

struct BadFile {
    const char* name;
    Bytes bytes;
};

class SettingsBadFile : public SettingsFile, public ::testing::WithParamInterface<BadFile> {};

TEST_P(SettingsBadFile, LoadsAsAllDefaults) {
    changeEverything(settings); // whatever was in memory, a bad file means defaults
    writeFile(path(), GetParam().bytes);
    settings.loadSettings();
    expectDefaults(settings);
    EXPECT_EQ(settings.dataFolder, folder.withSlash());
}

Bytes withVersion(std::uint8_t version) {
    Bytes bytes = defaultFile;
    bytes[4] = 0; // a value that would otherwise load
    bytes[0] = version;
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsBadFile,
    ::testing::Values(BadFile{"Empty", {}}, BadFile{"ThreeBytes", {1, 0, 0}},
                      BadFile{"FiftyTwoBytes", Bytes(defaultFile.begin(), defaultFile.end() - 1)},
                      BadFile{"VersionTwo", withVersion(2)}, BadFile{"VersionZero", withVersion(0)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsFile, BytesAfterTheLastFieldAreIgnoredAndTheNextSaveWrites53) {
    Bytes bytes = defaultFile;
    bytes[23] = 40; // volume 40
    bytes.insert(bytes.end(), {0xAA, 0xBB, 0xCC});
    writeFile(path(), bytes);
    settings.loadSettings();
    EXPECT_EQ(settings.soundVolume, 40);
    ASSERT_TRUE(settings.saveSettings());
    EXPECT_EQ(readFile(path()).size(), 53u);
}

TEST_F(SettingsFile, FlagBytesOtherThanZeroCountAsTrueAndSaveAsOne) {
    Bytes bytes = defaultFile;
    bytes[4] = 0x02;
    bytes[5] = 0xFF;
    bytes[6] = 0x00;
    writeFile(path(), bytes);
    settings.loadSettings();
    EXPECT_TRUE(settings.gimbalLocked);
    EXPECT_TRUE(settings.hideSaturatedIndicators);
    EXPECT_FALSE(settings.shrinkMarkedBoxes);
    ASSERT_TRUE(settings.saveSettings());
    const Bytes saved = readFile(path());
    EXPECT_EQ(saved[4], 1);
    EXPECT_EQ(saved[5], 1);
    EXPECT_EQ(saved[6], 0);
}

TEST_F(SettingsFile, TimesThatAreNotFiniteLoadAsNoRecord) {
    Bytes bytes = defaultFile;
    putDouble(bytes, 29, std::numeric_limits<double>::quiet_NaN());
    putDouble(bytes, 37, std::numeric_limits<double>::infinity());
    putDouble(bytes, 45, 42.5);
    writeFile(path(), bytes);
    settings.loadSettings();
    EXPECT_EQ(settings.bestTimes[0], -1.0);
    EXPECT_EQ(settings.bestTimes[1], -1.0);
    EXPECT_EQ(settings.bestTimes[2], 42.5);
}

TEST_F(SettingsFile, OutOfRangeValuesAreKeptAsRead) {
    Bytes bytes = defaultFile;
    bytes[7] = 7;     // colourblind mode
    bytes[11] = 9;    // drag button
    bytes[19] = 23;   // threshold off the step grid
    bytes[23] = 0xFF; // volume -1
    bytes[24] = 0xFF;
    writeFile(path(), bytes);
    settings.loadSettings();
    EXPECT_EQ(static_cast<std::int32_t>(settings.colourblindMode), 7);
    EXPECT_EQ(static_cast<std::int32_t>(settings.cameraDragButton), 9);
    EXPECT_EQ(settings.dragThreshold, 23);
    EXPECT_EQ(settings.soundVolume, -1);
}

TEST_F(SettingsFile, AFolderThatCannotBeWrittenKeepsTheValuesInMemory) {
    // A regular file where the folder should be: nothing can be created inside it, even as root.
    writeFile(folder.path().string() + "/blocked", {1});
    settings.dataFolder = folder.path().string() + "/blocked/";
    settings.soundVolume = 15;
    EXPECT_FALSE(settings.saveSettings());
    EXPECT_EQ(settings.soundVolume, 15);
    settings.loadSettings(); // nothing to read: the values stay
    EXPECT_EQ(settings.soundVolume, 15);
}

TEST_F(SettingsFile, ASaveThatFailsPartWayLeavesThePreviousFileWhole) {
    settings.bestTimes = {30.0, -1.0, -1.0};
    ASSERT_TRUE(settings.saveSettings());
    const Bytes before = readFile(path());

#if defined(_WIN32) || defined(__EMSCRIPTEN__)
    GTEST_SKIP() << "Windows and emscripten's file system have no per-process file-size limit to make a "
                    "write fail part-way";
#else
    // A full disk: every write beyond 20 bytes fails with EFBIG instead of killing the process.
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tight = old;
    tight.rlim_cur = 20;
    setrlimit(RLIMIT_FSIZE, &tight);
    settings.bestTimes = {10.0, -1.0, -1.0};
    const bool saved = settings.saveSettings();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(saved);
    EXPECT_EQ(readFile(path()), before);
    // No temporary file is left behind: data.bin and its lock file, nothing else.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"data.bin", "data.bin.lock"}));
#endif
}

TEST_F(SettingsFile, ANegativeZeroTimeLoadsAsZero) {
    Bytes bytes = defaultFile;
    putDouble(bytes, 29, -0.0);
    writeFile(path(), bytes);
    settings.loadSettings();
    EXPECT_EQ(settings.bestTimes[0], 0.0);
    EXPECT_FALSE(std::signbit(settings.bestTimes[0]));
    EXPECT_EQ(formatTime(settings.bestTimes[0]), "00.0");
}

// Windows has no named pipes of this kind; its file code checks the handle's type instead.
// Emscripten's file system (in the browser, and on node in the logic tests) makes none.
#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
// A named pipe where data.bin should be (or a link to one, as /dev/stdin can be) would hang
// the start in open or read; it counts as unreadable instead. The pipe's writer offers values
// that are not the defaults, so a reader that took the pipe would show it.
TEST_F(SettingsFile, APipeOrALinkToOneIsNotReadAndLeavesTheDefaults) {
    Bytes bytes = defaultFile;
    bytes[23] = 7; // volume 7
    for (const bool throughLink : {false, true}) {
        const std::string pipePath = folder.withSlash() + (throughLink ? "pipe" : "data.bin");
        const NamedPipe pipe(pipePath, bytes);
        ASSERT_TRUE(pipe.ok());
        if (throughLink) {
            std::filesystem::create_symlink(pipePath, path());
        }
        Settings loaded;
        loaded.dataFolder = settings.dataFolder;
        loaded.loadSettings();
        EXPECT_EQ(loaded.soundVolume, 100) << (throughLink ? "link" : "pipe");
        // The pipe itself goes with its NamedPipe, which first releases a writer still waiting
        // for a reader; removed here, that writer would wait for ever.
        if (throughLink) {
            std::filesystem::remove(path());
        }
    }
}
#endif

// Two copies of the game on one data folder: B sits on the menu with the values it loaded
// while A wins and saves; B's save at exit must not take A's record away.
TEST_F(SettingsFile, ASaveKeepsABetterRecordAnotherCopyWrote) {
    Settings a;
    a.dataFolder = settings.dataFolder;
    Settings b;
    b.dataFolder = settings.dataFolder;
    a.bestTimes = {-1.0, 50.0, 70.0};
    ASSERT_TRUE(a.saveSettings());
    a.loadSettings();
    b.loadSettings();

    a.bestTimes = {4.4, 50.0, 70.0}; // A wins Simple
    ASSERT_TRUE(a.saveSettings());
    b.bestTimes = {-1.0, 40.0, 80.0}; // B won Medium faster, Complex slower
    b.soundVolume = 35;
    ASSERT_TRUE(b.saveSettings());

    Settings after;
    after.dataFolder = settings.dataFolder;
    after.loadSettings();
    EXPECT_EQ(after.bestTimes, (std::array<double, 3>{4.4, 40.0, 70.0}));
    EXPECT_EQ(after.soundVolume, 35) << "the saving copy's options win";
    EXPECT_EQ(readFile(path()).size(), 53u);
}

TEST_F(SettingsFile, OnlyValidTimesOnDiskAreKeptAtSave) {
    for (const double onDisk :
         {std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::infinity(), -3.0,
          std::numeric_limits<double>::infinity()}) {
        Bytes bytes = defaultFile;
        putDouble(bytes, 29, onDisk);
        putDouble(bytes, 37, onDisk);
        writeFile(path(), bytes);
        settings.bestTimes = {12.0, -1.0, -1.0};
        ASSERT_TRUE(settings.saveSettings());
        const Bytes saved = readFile(path());
        EXPECT_EQ(doubleAt(saved, 29), 12.0) << onDisk;
        EXPECT_EQ(doubleAt(saved, 37), -1.0) << onDisk;
    }
    Bytes foreign = defaultFile;
    foreign[0] = 2; // another version: none of its times count
    putDouble(foreign, 29, 1.0);
    writeFile(path(), foreign);
    ASSERT_TRUE(settings.saveSettings());
    EXPECT_EQ(doubleAt(readFile(path()), 29), 12.0);
}

// Links need a privilege on Windows that a player's account does not have; Linux only.
#ifndef _WIN32
TEST_F(SettingsFile, ASaveThroughALinkKeepsTheLink) {
    std::filesystem::create_directory(folder.path() / "synced");
    const std::filesystem::path real = folder.path() / "synced" / "data.bin";
    writeFile(real.string(), defaultFile);
    std::filesystem::create_symlink("synced/data.bin", path());
    settings.soundVolume = 35;
    ASSERT_TRUE(settings.saveSettings());
    EXPECT_TRUE(std::filesystem::is_symlink(path()));
    EXPECT_EQ(readFile(real.string())[23], 35);
}
#endif

TEST_F(SettingsFile, ResetToDefaultsLeavesTheFoldersAlone) {
    settings.resourcesFolder = "/somewhere/Resources/";
    changeEverything(settings);
    settings.resetToDefaults();
    expectDefaults(settings);
    EXPECT_EQ(settings.dataFolder, folder.withSlash());
    EXPECT_EQ(settings.resourcesFolder, "/somewhere/Resources/");
}

// Without an absolute data folder there is no data file: never one in the working folder.
TEST(SettingsWithoutAFolder, NothingIsReadOrWrittenInTheWorkingFolder) {
    TempFolder working;
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(working.path());
    writeFile("data.bin", [] {
        Bytes bytes = defaultFile;
        bytes[23] = 7; // volume 7
        return bytes;
    }());
    Settings settings;
    settings.loadSettings();
    EXPECT_EQ(settings.soundVolume, 100);
    settings.soundVolume = 55;
    EXPECT_FALSE(settings.saveSettings());
    const Bytes after = readFile("data.bin");
    std::filesystem::current_path(before);
    EXPECT_EQ(after[23], 7);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(working.path()), {}), 1);
}

// The data folder deleted while the game runs: the save makes the chain again, as at start.
TEST_F(SettingsFile, ASaveMakesTheDeletedFolderChainAgain) {
    const std::filesystem::path maker = folder.path() / "Ostrebind";
#ifdef _WIN32
    settings.dataFolder = (maker / "Quorvel").string() + "\\";
#else
    settings.dataFolder = folder.withSlash() + "Ostrebind/Quorvel/";
#endif
    std::filesystem::create_directories(maker / "Quorvel");
    std::filesystem::remove_all(maker);
    settings.soundVolume = 40;
    ASSERT_TRUE(settings.saveSettings());
    EXPECT_EQ(readFile(settings.dataFilePath())[23], 40);
#ifndef _WIN32
    for (const std::filesystem::path& made : {maker, maker / "Quorvel"}) {
        struct stat info {};
        ASSERT_EQ(stat(made.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u) << made;
    }
#endif
}

// Emscripten (the browser build's logic tests, on node) has neither Linux's longest paths nor
// other users to run as.
#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
// A data.bin path as long as the system allows (PATH_MAX counts the final NUL): the
// temporary file and the lock file beside it have longer names, yet both sizes save and load.
class LongPath : public ::testing::TestWithParam<std::size_t> {};

TEST_P(LongPath, SavesAndLoadsBack) {
    TempFolder root;
    std::string folder = root.withSlash();
    const std::size_t wanted = GetParam();
    // Folders of at most 200 characters until data.bin ends exactly at the wanted length.
    while (folder.size() + std::string("data.bin").size() < wanted) {
        const std::size_t left = wanted - folder.size() - std::string("data.bin").size();
        const std::size_t name = left > 201 ? 200 : left - 1;
        ASSERT_GT(name, 0u) << "cannot end the path at " << wanted;
        folder += std::string(name, 'q') + "/";
    }
    ASSERT_EQ(folder.size() + 8, wanted);
    Settings settings;
    settings.dataFolder = folder;
    settings.soundVolume = 65;
    settings.bestTimes = {3.5, -1.0, -1.0};
    ASSERT_TRUE(settings.saveSettings()) << wanted;
    Settings loaded;
    loaded.dataFolder = folder;
    loaded.loadSettings();
    EXPECT_EQ(loaded.soundVolume, 65);
    EXPECT_EQ(loaded.bestTimes[0], 3.5);
}

INSTANTIATE_TEST_SUITE_P(Table, LongPath, ::testing::Values(4090u, 4095u));

// Runs body in a child process as a user that is not the file's owner's group or root (the
// tests may run as root, who reads everything); returns the child's exit code.
int asAnotherUser(const std::function<int()>& body) {
    const pid_t child = fork();
    if (child == 0) {
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) {
            _exit(100);
        }
        _exit(body());
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 200;
}

// A data.bin the game's user cannot read: the game plays with the defaults and leaves the
// file byte for byte as it was; once it can read it again, the file's options stay except
// those the player changed in the meantime.
TEST_F(SettingsFile, AFileThatCannotBeReadIsNeverReplaced) {
    Bytes stored = defaultFile;
    stored[4] = 0;   // free camera
    stored[23] = 37; // volume 37
    putDouble(stored, 37, 88.0);
    writeFile(path(), stored);
    chmod(folder.path().c_str(), 0777);
    chown(path().c_str(), 65534, 65534);
    chmod(path().c_str(), 0);
    const std::string file = path();
    const int code = asAnotherUser([&] {
        Settings settings;
        settings.dataFolder = folder.withSlash();
        settings.loadSettings();
        if (settings.soundVolume != 100 || !settings.gimbalLocked) {
            return 1; // the defaults, not some half of the file
        }
        settings.dragThreshold = 40; // the player changes the threshold
        if (settings.saveSettings()) {
            return 2;
        }
        if (chmod(file.c_str(), 0644) != 0) {
            return 3;
        }
        return settings.saveSettings() ? 0 : 4;
    });
    ASSERT_EQ(code, 0);
    Bytes expected = stored;
    expected[19] = 40;
    EXPECT_EQ(readFile(path()), expected);
}

TEST_F(SettingsFile, AFileThatStaysUnreadableIsLeftByteForByte) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to run the game as another user";
    }
    Bytes stored = defaultFile;
    stored[23] = 37;
    writeFile(path(), stored);
    chmod(folder.path().c_str(), 0777);
    chmod(path().c_str(), 0600); // root's own file
    const std::string file = path();
    const int code = asAnotherUser([&] {
        Settings settings;
        settings.dataFolder = folder.withSlash();
        settings.loadSettings();
        settings.soundVolume = 5;
        return settings.saveSettings() ? 1 : 0;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(readFile(path()), stored);
}
#endif

#ifdef _WIN32
// Another program (a virus scanner, a backup tool) holding data.bin open with no sharing
// while the game starts, and letting go before it closes: the file's options stay.
TEST_F(SettingsFile, AFileHeldByAnotherProgramAtStartKeepsItsOptions) {
    Bytes stored = defaultFile;
    stored[23] = 37; // volume 37
    putDouble(stored, 37, 88.0);
    writeFile(path(), stored);
    const HANDLE held = CreateFileW(std::filesystem::path(path()).c_str(), GENERIC_READ, 0, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    settings.loadSettings();
    EXPECT_EQ(settings.soundVolume, 100);
    EXPECT_FALSE(settings.saveSettings()) << "a file it could not read was replaced";
    CloseHandle(held);
    settings.shrinkMarkedBoxes = false; // the player changes one option
    ASSERT_TRUE(settings.saveSettings());
    Bytes expected = stored;
    expected[6] = 0;
    EXPECT_EQ(readFile(path()), expected);
}

// A program that holds data.bin open without delete sharing while the game saves: the
// replace is tried for a while, then given up without a temporary file; the next save,
// once the file is free, goes through.
TEST_F(SettingsFile, AReplaceRefusedByAnotherProgramIsTriedAgainAtTheNextSave) {
    writeFile(path(), defaultFile);
    const HANDLE held = CreateFileW(std::filesystem::path(path()).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    settings.soundVolume = 20;
    EXPECT_FALSE(settings.saveSettings());
    CloseHandle(held);
    EXPECT_EQ(readFile(path()), defaultFile);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"data.bin", "data.bin.lock"}));
    ASSERT_TRUE(settings.saveSettings());
    EXPECT_EQ(readFile(path())[23], 20);
}
#endif

} // namespace
