#include "platform/Files.h"
#include "platform/Folders.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// The Windows file and folder calls: paths are UTF-8 inside the game and wide at the API, so
// names outside ASCII work whatever the system's code page.

namespace {

using Bytes = std::vector<unsigned char>;

// A path from UTF-8 bytes, as the game's strings hold them.
std::filesystem::path fromUtf8(const std::string& text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string toUtf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

Bytes readFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// One replace of the file at path, without the lock, as the game's saves do it.
bool replaceFile(const std::string& path, const Bytes& bytes) {
    return Files::FileSave(path).replace(bytes) == Files::FileSave::Replace::Done;
}

int entriesIn(const std::filesystem::path& folder) {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) {
        ++count;
    }
    return count;
}

struct SaveCase {
    const char* name;
    const char* folder; // UTF-8, below a temporary folder
};

class WindowsSave : public testing::TestWithParam<SaveCase> {};

TEST_P(WindowsSave, WritesAndReplacesTheFileLeavingNoTemporaryFile) {
    TempFolder temp;
    const std::filesystem::path folder = temp.path() / fromUtf8(GetParam().folder);
    std::filesystem::create_directories(folder);
    const std::string path = toUtf8(folder) + "\\data.bin";

    ASSERT_TRUE(replaceFile(path, Bytes(53, 7)));
    EXPECT_EQ(readFile(fromUtf8(path)), Bytes(53, 7));
    ASSERT_TRUE(replaceFile(path, {1, 2, 3}));
    EXPECT_EQ(readFile(fromUtf8(path)), (Bytes{1, 2, 3}));
    EXPECT_EQ(entriesIn(folder), 1);
}

INSTANTIATE_TEST_SUITE_P(Files, WindowsSave,
                         testing::Values(SaveCase{"Plain", "Quorvel"},
                                         SaveCase{"Spaces", "My Games\\Quorvel"},
                                         SaveCase{"Accents", "Jos\xC3\xA9 M\xC3\xBCller"},
                                         SaveCase{"Cyrillic", "\xD0\x98\xD0\xB3\xD1\x80\xD0\xB0"},
                                         SaveCase{"Japanese", "\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88"}),
                         [](const testing::TestParamInfo<SaveCase>& info) { return info.param.name; });

TEST(WindowsSaveFailure, AFolderThatIsAFileFailsAndLeavesNothing) {
    TempFolder temp;
    std::ofstream(temp.path() / "blocked") << "x";
    EXPECT_FALSE(replaceFile(toUtf8(temp.path()) + "\\blocked\\data.bin", {1, 2, 3}));
    EXPECT_EQ(entriesIn(temp.path()), 1);
}

TEST(WindowsFolders, TheDataFolderIsMadeUnderTheRoamingApplicationData) {
    const std::string folder = Folders::userDataFolder();
    ASSERT_FALSE(folder.empty());
    const std::string tail = "\\Ostrebind\\Quorvel\\";
    ASSERT_GE(folder.size(), tail.size());
    EXPECT_EQ(folder.substr(folder.size() - tail.size()), tail);
    EXPECT_NE(folder.find("\\AppData\\Roaming\\"), std::string::npos) << folder;
    EXPECT_TRUE(std::filesystem::is_directory(fromUtf8(folder)));
    // A second call finds everything in place.
    EXPECT_EQ(Folders::userDataFolder(), folder);
}

TEST(WindowsFolders, TheResourcesFolderIsBesideTheProgram) {
    const std::string folder = Folders::resourcesFolder();
    const std::string tail = "\\Resources\\";
    ASSERT_GE(folder.size(), tail.size());
    EXPECT_EQ(folder.substr(folder.size() - tail.size()), tail);
    // The test program sits in the build folder, beside the game and its Resources.
    EXPECT_TRUE(std::filesystem::exists(fromUtf8(folder + "textures.tga"))) << folder;
}

} // namespace
