#include <gtest/gtest.h>

#include <fstream>
#include <string>

// The project's version is written once, in CMakeLists.txt. The metainfo and the manual page are
// made from it at configure time; the changelog is a literal Debian file, so this holds its top
// entry to the version.

namespace {

std::string firstLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

std::string wholeFile(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(Version, TheChangelogsTopEntryIsTheVersion) {
    EXPECT_EQ(firstLine(std::string(QUORVEL_SOURCE_DIR) + "/dist/changelog"),
              std::string("quorvel (") + QUORVEL_VERSION + ") unstable; urgency=medium");
}

TEST(Version, TheManualPageAndTheMetainfoCarryTheVersion) {
    EXPECT_EQ(firstLine(std::string(QUORVEL_BUILD_DIR) + "/dist/quorvel.6"),
              std::string(".TH QUORVEL 6 2026-12-15 \"Quorvel ") + QUORVEL_VERSION + "\" \"Games\"");
    const std::string metainfo =
        wholeFile(std::string(QUORVEL_BUILD_DIR) + "/dist/com.ostrebind.Quorvel.metainfo.xml");
    EXPECT_NE(metainfo.find(std::string("<release version=\"") + QUORVEL_VERSION + "\""), std::string::npos)
        << metainfo;
}

} // namespace
