// The save writer: snapshots handed over return at once, a held lock is waited for with the
// newest snapshot, and the close writes around a lock that is still held.
#include "app/SaveWriter.h"
#include "app/Settings.h"
#include "platform/Files.h"
#include "support/DataFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// Each test changes the fixture's one settings object, hands a snapshot of it to a SaveWriter,
// waits with a deadline and reads the file back. A separate FileSave on the same path plays the
// other holder of the lock.
class SaveWriterTest : public ::testing::Test, protected DataFolder {
protected:
    // The change is noted before the snapshot is taken, so that the snapshot carries it. Calls
    // share one settings object, so a later snapshot builds on the earlier ones.
    DataFile::Snapshot withVolume(int volume) {
        settings.soundVolume = static_cast<std::int16_t>(volume);
        settings.noteChange(DataFile::VolumeField);
        return settings.snapshot();
    }
    bool exists() const { return std::filesystem::exists(folder.path() / "data.bin"); }
};

TEST_F(SaveWriterTest, AHeldLockIsWaitedForWithTheNewestSnapshot) {
    SaveWriter writer;
    // Held by pointer so that the test can let go of the lock midway, while the writer is still
    // waiting.
    auto holder = std::make_unique<Files::FileSave>(settings.dataFilePath());
    ASSERT_EQ(holder->lock(DataFile::lockFileName), Files::FileSave::Lock::Held);
    for (const int volume : {10, 20, 30}) {
        writer.handOver(withVolume(volume));
    }
    // Longer than a save's own lock wait at the close: while the game runs, nothing is
    // written around another holder.
    EXPECT_FALSE(writer.waitForSaves(std::chrono::steady_clock::now() + std::chrono::milliseconds(2500)));
    EXPECT_FALSE(exists());
    EXPECT_FALSE(writer.takeLanded());

    holder.reset();
    ASSERT_TRUE(writer.waitForSaves(std::chrono::steady_clock::now() + std::chrono::seconds(10)));
    // Nothing was handed over after the lock came free, so 30 comes from the last of the three
    // waiting snapshots, not from 10 or 20.
    EXPECT_EQ(stored().soundVolume, 30);
    const std::optional<DataFile::Snapshot> landed = writer.takeLanded();
    ASSERT_TRUE(landed);
    EXPECT_EQ(landed->changes, settings.snapshot().changes);
    EXPECT_FALSE(writer.takeLanded()) << "each landed save is taken once";
}

TEST_F(SaveWriterTest, TheCloseWritesAroundALockStillHeldAndSaysSo) {
    SaveWriter writer;
    Files::FileSave holder(settings.dataFilePath());
    ASSERT_EQ(holder.lock(DataFile::lockFileName), Files::FileSave::Lock::Held);
    writer.handOver(withVolume(45));
    ::testing::internal::CaptureStderr();
    const auto closed = std::chrono::steady_clock::now();
    // The holder lives to the end of the test, so this save can't get the lock by waiting.
    const bool done = writer.finish(closed + SaveWriter::closeTime);
    const auto waited = std::chrono::steady_clock::now() - closed;
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(done);
    EXPECT_LE(waited, SaveWriter::closeTime);
    EXPECT_EQ(stored().soundVolume, 45);
    EXPECT_NE(errors.find("without the lock"), std::string::npos) << errors;
}

TEST_F(SaveWriterTest, ASaveThatFailsIsSaidAndTheNextOneCarriesItsChanges) {
    SaveWriter writer;
    // A plain file stands where the data folder should be, so data.bin can't be created below it.
    const std::string blocked = folder.path().string() + "/blocked";
    { std::ofstream(blocked) << "x"; }
    settings.dataFolder = blocked + "/";
    ::testing::internal::CaptureStderr();
    writer.handOver(withVolume(15));
    // True here means that no save is pending, not that one succeeded: takeLanded() stays empty
    // after the failure.
    ASSERT_TRUE(writer.waitForSaves(std::chrono::steady_clock::now() + std::chrono::seconds(10)));
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("not saved"), std::string::npos) << errors;
    EXPECT_FALSE(writer.takeLanded());

    std::filesystem::remove(blocked);
    std::filesystem::create_directory(blocked);
    // Only the wireframe mode changes now, so the 15 read back below must come from the change
    // whose save failed.
    settings.wireframeMode = WireframeMode::None;
    settings.noteChange(DataFile::WireframeField);
    writer.handOver(settings.snapshot());
    ASSERT_TRUE(writer.waitForSaves(std::chrono::steady_clock::now() + std::chrono::seconds(10)));
    Settings read;
    read.dataFolder = settings.dataFolder;
    read.loadSettings();
    EXPECT_EQ(read.soundVolume, 15);
    EXPECT_EQ(read.wireframeMode, WireframeMode::None);
}

} // namespace
