#include "platform/Files.h"

#include "support/NamedPipe.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

Bytes readAll(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void writeAll(const fs::path& path, const Bytes& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

const Bytes someBytes = {1, 2, 3, 4, 5};

// One replace of the file at path, without the lock, as the game's saves do it.
bool replaceFile(const std::string& path, const Bytes& bytes) {
    return Files::FileSave(path).replace(bytes) == Files::FileSave::Replace::Done;
}

TEST(Files, ARegularFileAndALinkToOneAreRead) {
    TempFolder folder;
    writeAll(folder.path() / "file", someBytes);
    fs::create_symlink(folder.path() / "file", folder.path() / "link");
    for (const char* name : {"file", "link"}) {
        Bytes bytes;
        ASSERT_TRUE(Files::readRegularFile((folder.path() / name).string(), 100, bytes)) << name;
        EXPECT_EQ(bytes, someBytes) << name;
        EXPECT_TRUE(Files::readRegularFile((folder.path() / name).string(), 3, bytes)) << name;
        EXPECT_EQ(bytes, (Bytes{1, 2, 3})) << name;
        const Files::InputFile file = Files::openRegularFile((folder.path() / name).string());
        ASSERT_TRUE(file) << name;
        EXPECT_EQ(Files::sizeOf(file.get()), someBytes.size());
    }
}

// Each of these would hang a blocking open or read, or read endless or meaningless bytes.
TEST(Files, WhatIsNotARegularFileIsNotOpened) {
    TempFolder folder;
    const NamedPipe pipe((folder.path() / "pipe").string(), someBytes);
    ASSERT_TRUE(pipe.ok());
    fs::create_symlink(folder.path() / "pipe", folder.path() / "link-to-pipe");
    fs::create_directory(folder.path() / "folder");
    for (const std::string& path :
         {(folder.path() / "pipe").string(), (folder.path() / "link-to-pipe").string(),
          (folder.path() / "folder").string(), std::string("/dev/zero"),
          (folder.path() / "missing").string()}) {
        EXPECT_FALSE(Files::openRegularFile(path)) << path;
        Bytes bytes{9};
        EXPECT_FALSE(Files::readRegularFile(path, 100, bytes)) << path;
        EXPECT_TRUE(bytes.empty()) << path;
    }
}

struct LinkCase {
    const char* name;
    const char* linkTarget; // as written in the link
    const char* realFile;   // where the bytes must land, relative to the temp folder
};

class WriteThroughLink : public testing::TestWithParam<LinkCase> {};

// data.bin kept as a link into a synced or dotfiles folder: the link stays a link and the
// file it names gets the new bytes.
TEST_P(WriteThroughLink, ReplacesTheFileTheLinkNames) {
    const LinkCase& c = GetParam();
    TempFolder folder;
    fs::create_directories(folder.path() / "synced" / "deeper");
    fs::create_directories(folder.path() / "data");
    writeAll(folder.path() / "synced" / "data.bin", {7, 7});
    fs::create_symlink(folder.path() / "synced" / "data.bin", folder.path() / "synced" / "deeper" / "hop");
    std::string target = c.linkTarget;
    if (target.rfind("ABS", 0) == 0) {
        target = (folder.path() / target.substr(4)).string();
    }
    const fs::path link = folder.path() / "data" / "data.bin";
    fs::create_symlink(target, link);

    ASSERT_TRUE(replaceFile(link.string(), someBytes));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link).string(), target);
    EXPECT_EQ(readAll(folder.path() / c.realFile), someBytes);
    EXPECT_EQ(readAll(link), someBytes);
    // Nothing but the link itself in the data folder: the temporary file went beside the target.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path() / "data"), fs::directory_iterator()), 1);
}

INSTANTIATE_TEST_SUITE_P(Files, WriteThroughLink,
                         testing::Values(LinkCase{"Absolute", "ABS/synced/data.bin", "synced/data.bin"},
                                         LinkCase{"Relative", "../synced/data.bin", "synced/data.bin"},
                                         LinkCase{"ChainOfTwo", "../synced/deeper/hop", "synced/data.bin"},
                                         LinkCase{"ToAFileNotYetThere", "../synced/new.bin",
                                                  "synced/new.bin"}),
                         [](const testing::TestParamInfo<LinkCase>& info) { return info.param.name; });

TEST(Files, APlainFileIsReplacedInPlace) {
    TempFolder folder;
    const fs::path path = folder.path() / "data.bin";
    writeAll(path, {7});
    ASSERT_TRUE(replaceFile(path.string(), someBytes));
    EXPECT_FALSE(fs::is_symlink(path));
    EXPECT_EQ(readAll(path), someBytes);
    EXPECT_EQ(Files::resolveLinks(path.string()), path.string());
}

// The save lock: one holder at a time (a second one is refused), released with its
// FileSave; the lock file is the player's alone and stays.
TEST(FileSave, TheLockHasOneHolderAtATime) {
    TempFolder folder;
    const std::string path = (folder.path() / "data.bin").string();
    {
        Files::FileSave first(path);
        ASSERT_EQ(first.lock("data.bin.lock"), Files::FileSave::Lock::Held);
        Files::FileSave second(path);
        EXPECT_EQ(second.lock("data.bin.lock"), Files::FileSave::Lock::Taken);
    }
    Files::FileSave third(path);
    EXPECT_EQ(third.lock("data.bin.lock"), Files::FileSave::Lock::Held);
    EXPECT_EQ(fs::status(folder.path() / "data.bin.lock").permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
    Files::FileSave noFolder((folder.path() / "gone" / "data.bin").string());
    EXPECT_EQ(noFolder.lock("data.bin.lock"), Files::FileSave::Lock::Unavailable);
}

// "Not there" and "there but unreadable now" are different answers.
TEST(FileSave, TellsAMissingFileFromOneThatCannotBeRead) {
    TempFolder folder;
    std::vector<unsigned char> bytes;
    EXPECT_EQ(Files::readFile((folder.path() / "none").string(), 10, bytes), Files::ReadResult::Missing);
    EXPECT_EQ(Files::readFile((folder.path() / "no-folder" / "none").string(), 10, bytes),
              Files::ReadResult::Missing);
    fs::create_directory(folder.path() / "folder");
    EXPECT_EQ(Files::readFile((folder.path() / "folder").string(), 10, bytes), Files::ReadResult::Missing);
    writeAll(folder.path() / "file", someBytes);
    EXPECT_EQ(Files::readFile((folder.path() / "file").string(), 10, bytes), Files::ReadResult::Read);
    EXPECT_EQ(bytes, someBytes);
    // A link loop can be neither read nor replaced.
    fs::create_symlink(folder.path() / "loop", folder.path() / "loop");
    EXPECT_EQ(Files::readFile((folder.path() / "loop").string(), 10, bytes), Files::ReadResult::Unreadable);
}

} // namespace
