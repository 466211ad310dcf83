/*
 * Starts a helper program in a child process with chosen environment variables and checks the data
 * and resources folders it prints. lookUp runs the program and splits its output into the two
 * paths. The tests compare these with paths inside temporary folders, then look on disk at what
 * the run created or left alone.
 */
#include "support/Process.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

struct Folders {
    std::string data;
    std::string resources;
};

// Runs the game's folder look-up in a process of its own with the given environment.
Folders lookUp(const std::map<std::string, std::optional<std::string>>& env,
               const std::string& program = QUORVEL_PRINT_FOLDERS) {
    std::string output;
    EXPECT_EQ(Process::run({program}, &output, env), 0);
    // The data folder is on the first line, the resources folder on the second. For "/a/\n/b/\n"
    // the newlines are at 3 and 7, so the second part starts at 4 and has length 7 - 3 - 1 = 3.
    // With no newline, npos + 1 wraps to 0 and both fields get the whole output instead of substr
    // throwing.
    const std::size_t newline = output.find('\n');
    return {output.substr(0, newline),
            output.substr(newline + 1, output.find('\n', newline + 1) - newline - 1)};
}

mode_t permissions(const fs::path& path) {
    struct stat info {};
    stat(path.c_str(), &info);
    // st_mode also holds the file type; the mask leaves just the permission bits.
    return info.st_mode & 0777;
}

TEST(DataFolder, AFirstStartCreatesTheMakerAndProductFolders) {
    TempFolder xdg;
    const Folders folders = lookUp({{"XDG_DATA_HOME", xdg.path().string()}});
    EXPECT_EQ(folders.data, xdg.withSlash() + "Ostrebind/Quorvel/");
    EXPECT_TRUE(fs::is_directory(xdg.path() / "Ostrebind" / "Quorvel"));
    EXPECT_EQ(permissions(xdg.path() / "Ostrebind"), 0700u);
    EXPECT_EQ(permissions(xdg.path() / "Ostrebind" / "Quorvel"), 0700u);
}

TEST(DataFolder, ASecondStartChangesNothing) {
    TempFolder xdg;
    lookUp({{"XDG_DATA_HOME", xdg.path().string()}});
    const fs::path quorvel = xdg.path() / "Ostrebind" / "Quorvel";
    {
        // The inner block closes the stream, so the byte is written before the folder is examined.
        std::ofstream keep(quorvel / "data.bin");
        keep << "x";
    }
    // Taken after data.bin is created, since adding an entry changes the folder's own modification
    // time. A second start that added or removed anything there would change it too.
    const auto before = fs::last_write_time(quorvel);
    const Folders again = lookUp({{"XDG_DATA_HOME", xdg.path().string()}});
    EXPECT_EQ(again.data, xdg.withSlash() + "Ostrebind/Quorvel/");
    EXPECT_EQ(fs::last_write_time(quorvel), before);
    EXPECT_EQ(fs::file_size(quorvel / "data.bin"), 1u);
}

TEST(DataFolder, WithoutXdgDataHomeItLivesUnderHome) {
    TempFolder home;
    // No value, an empty one and a relative path must all fall back to .local/share under HOME.
    for (const std::optional<std::string>& xdg :
         {std::optional<std::string>{}, std::optional<std::string>{""},
          std::optional<std::string>{"relative/path"}}) {
        const Folders folders = lookUp({{"XDG_DATA_HOME", xdg}, {"HOME", home.path().string()}});
        EXPECT_EQ(folders.data, home.withSlash() + ".local/share/Ostrebind/Quorvel/");
        EXPECT_TRUE(fs::is_directory(home.path() / ".local/share/Ostrebind/Quorvel"));
    }
}

TEST(DataFolder, AnExistingFolderChainIsLeftAsItWas) {
    TempFolder xdg;
    fs::create_directories(xdg.path() / "Ostrebind");
    // Set explicitly because the umask affects new folders; 0755 differs from the 0700 of folders
    // the program makes, so a tightened mode would show.
    fs::permissions(xdg.path() / "Ostrebind", fs::perms(0755));
    lookUp({{"XDG_DATA_HOME", xdg.path().string()}});
    EXPECT_EQ(permissions(xdg.path() / "Ostrebind"), 0755u);
    EXPECT_TRUE(fs::is_directory(xdg.path() / "Ostrebind" / "Quorvel"));
}

TEST(ResourcesFolder, IsBesideTheExecutableEvenInAFolderWithSpaces) {
    TempFolder root;
    const fs::path folder = root.path() / "My Games" / "Quor vel";
    fs::create_directories(folder);
    // copy_file keeps the permission bits, so the copy can be run. No Resources folder is made
    // beside it, so the expected path follows from the program's location alone.
    fs::copy_file(QUORVEL_PRINT_FOLDERS, folder / "print_folders");
    const Folders folders = lookUp({}, (folder / "print_folders").string());
    EXPECT_EQ(folders.resources, folder.string() + "/Resources/");
}

} // namespace
