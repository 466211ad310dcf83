// The game's tree configured from folders whose names are also names of folders inside it
// (web, windows): the build takes the same files from wherever the tree sits.
#include "support/Process.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The tree as a clone has it: everything but the build folders, git's own folder and the
// browser tests' node modules.
void copyTree(const fs::path& from, const fs::path& to) {
    fs::create_directories(to);
    for (const fs::directory_entry& entry : fs::directory_iterator(from)) {
        const std::string name = entry.path().filename().string();
        if (name == ".git" || name == "node_modules" ||
            (from == QUORVEL_SOURCE_DIR && name.rfind("build", 0) == 0)) {
            continue;
        }
        if (entry.is_directory()) {
            copyTree(entry.path(), to / name);
        } else {
            fs::copy_file(entry.path(), to / name);
        }
    }
}

// Every object file the configured build makes, relative to its build folder: which sources
// each target of the game, its tests and its tools compiles.
std::set<std::string> objectFiles(const fs::path& buildFolder) {
    std::ifstream ninja(buildFolder / "build.ninja");
    std::set<std::string> objects;
    for (std::string line; std::getline(ninja, line);) {
        const std::size_t end = line.find(".o: ");
        if (line.rfind("build ", 0) == 0 && end != std::string::npos) {
            objects.insert(line.substr(6, end + 2 - 6));
        }
    }
    return objects;
}

std::set<std::string> withPrefix(const std::set<std::string>& objects, const std::string& prefix) {
    std::set<std::string> found;
    for (const std::string& object : objects) {
        if (object.rfind(prefix, 0) == 0) {
            found.insert(object.substr(prefix.size()));
        }
    }
    return found;
}

TEST(SourceFolder, AFolderNamedWebOrWindowsAboveTheTreeChangesNoSourceList) {
    TempFolder root;
    const std::vector<std::string> parents = {"elsewhere", "web", "windows"};
    std::vector<std::unique_ptr<Process>> configures;
    for (const std::string& parent : parents) {
        const fs::path clone = root.path() / parent / "quorvel";
        copyTree(QUORVEL_SOURCE_DIR, clone);
        configures.push_back(std::make_unique<Process>(std::vector<std::string>{
            "cmake", "-S", clone.string(), "-B", (clone / "build").string(), "-G", "Ninja"}));
    }
    std::vector<std::set<std::string>> objects;
    for (std::size_t i = 0; i < parents.size(); ++i) {
        ASSERT_EQ(configures[i]->wait(std::chrono::minutes(5)), 0)
            << "configuring under " << parents[i] << "/:\n"
            << configures[i]->output() << configures[i]->errors();
        objects.push_back(objectFiles(root.path() / parents[i] / "quorvel/build"));
    }

    // Elsewhere: the ordinary tests, the end-to-end ones and the helpers, but none of the
    // Windows build's or the page's.
    const std::set<std::string> tests = withPrefix(objects[0], "tests/CMakeFiles/quorvel_tests.dir/");
    const std::set<std::string> e2e = withPrefix(objects[0], "tests/CMakeFiles/quorvel_e2e_tests.dir/");
    const std::set<std::string> support =
        withPrefix(objects[0], "tests/CMakeFiles/quorvel_test_support.dir/");
    EXPECT_TRUE(tests.count("app/SettingsTest.cpp.o") == 1 && tests.count("platform/FilesTest.cpp.o") == 1);
    EXPECT_EQ(tests.count("platform/windows/FilesWindowsTest.cpp.o"), 0u);
    EXPECT_EQ(e2e.count("e2e/SourceFolderTest.cpp.o"), 1u);
    EXPECT_EQ(support.count("support/Process.cpp.o"), 1u);
    for (const std::string& object : objects[0]) {
        EXPECT_EQ(object.find("/windows/"), std::string::npos) << object;
        EXPECT_EQ(object.find("/web/"), std::string::npos) << object;
    }

    // Under web/ and windows/: the very same lists.
    for (std::size_t i = 1; i < parents.size(); ++i) {
        EXPECT_EQ(objects[i], objects[0]) << "under " << parents[i] << "/";
    }
}

} // namespace
