#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

// The manual page and the README list the same controls, in the same order and words.

namespace {

using Controls = std::vector<std::pair<std::string, std::string>>;

std::vector<std::string> lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> all;
    for (std::string line; std::getline(in, line);) {
        all.push_back(line);
    }
    return all;
}

std::string trim(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    const std::size_t last = text.find_last_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

// The rows of the table under "## Controls", without its header and rule.
Controls readmeControls() {
    Controls controls;
    bool inSection = false;
    for (const std::string& line : lines(std::string(QUORVEL_SOURCE_DIR) + "/README.md")) {
        if (line.rfind("## ", 0) == 0) {
            inSection = line == "## Controls";
            continue;
        }
        if (!inSection || line.rfind("| ", 0) != 0) {
            continue;
        }
        const std::size_t middle = line.find(" | ");
        controls.emplace_back(trim(line.substr(2, middle - 2)),
                              trim(line.substr(middle + 3, line.size() - middle - 5)));
    }
    if (!controls.empty()) {
        controls.erase(controls.begin()); // the header: input | action
    }
    return controls;
}

// The tagged paragraphs of the CONTROLS section: ".TP", ".B input", then the action's lines.
Controls manualControls() {
    Controls controls;
    bool inSection = false;
    for (const std::string& line : lines(std::string(QUORVEL_BUILD_DIR) + "/dist/quorvel.6")) {
        if (line.rfind(".SH ", 0) == 0) {
            inSection = line == ".SH CONTROLS";
        } else if (!inSection || line == ".TP") {
            continue;
        } else if (line.rfind(".B ", 0) == 0) {
            controls.emplace_back(line.substr(3), "");
        } else if (!controls.empty()) {
            std::string& action = controls.back().second;
            action += (action.empty() ? "" : " ") + line;
        }
    }
    return controls;
}

TEST(ManualPage, ListsTheControlsOfTheReadme) {
    const Controls readme = readmeControls();
    ASSERT_EQ(readme.size(), 17u);
    EXPECT_EQ(readme.front().first, "left click on a box");
    EXPECT_EQ(readme[2].first, "middle click on a number");
    EXPECT_EQ(manualControls(), readme);
}

} // namespace
