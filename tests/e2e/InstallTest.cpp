#include "support/GameSession.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const char* const mediaFiles[] = {"textures.tga", "font.bin",   "click.ogg",  "hover.ogg",  "mark.ogg",
                                  "reveal.ogg",   "unmark.ogg", "defeat.ogg", "victory.ogg"};

// Starts an installed copy of the game and closes it as a window manager would.
void expectStartsAndClosesCleanly(const fs::path& binary) {
    GameSession game({}, binary.string());
    // A fatal assertion in a helper returns from the helper only; the calling test carries on.
    ASSERT_TRUE(game.start()) << game.process().output();
    game.requestClose();
    EXPECT_EQ(game.waitForExit().value_or(-1), 0);
    EXPECT_EQ(game.dataBin().size(), 53u);
}

// The icon at every size of the hicolor theme that menus and software centres pick from.
const int iconSizes[] = {32, 48, 64, 128, 256, 512};

void expectIconsInstalled(const fs::path& share) {
    for (int size : iconSizes) {
        const std::string folder = std::to_string(size) + "x" + std::to_string(size);
        const fs::path icon = share / "icons/hicolor" / folder / "apps/com.ostrebind.Quorvel.png";
        ASSERT_TRUE(fs::is_regular_file(icon)) << icon;
        EXPECT_EQ(runText({"identify", "-format", "%m %wx%h", icon.string()}), "PNG " + folder);
    }
}

// What appstreamcli says beyond the verdict: no errors and no warnings (infos and pedantic
// notes are allowed).
std::vector<std::string> appstreamComplaints(const std::string& report) {
    std::vector<std::string> complaints;
    std::size_t start = 0;
    while (start < report.size()) {
        const std::size_t end = std::min(report.find('\n', start), report.size());
        const std::string line = report.substr(start, end - start);
        if (line.rfind("E: ", 0) == 0 || line.rfind("W: ", 0) == 0) {
            complaints.push_back(line);
        }
        start = end + 1;
    }
    return complaints;
}

// Resolves links on both sides before comparing, so a link that leads out of root counts as
// outside. With root /tmp/a, /tmp/a/games gives "games" and is inside, while /tmp/b/x gives
// "../b/x" and is not. Both paths must exist, because canonical throws otherwise. With root "/"
// every existing path is inside.
bool isInside(const fs::path& path, const fs::path& root) {
    const fs::path canonicalRoot = fs::canonical(root);
    const fs::path relative = fs::canonical(path).lexically_relative(canonicalRoot);
    return !relative.empty() && *relative.begin() != "..";
}

// The command in <root>/<prefix>/games is a relative link to the executable in
// lib/games/quorvel, whose Resources folder beside it holds the media. A game started
// without its media still closes normally, so the media are checked here and not by
// running it.
void expectGameLaidOut(const fs::path& root, const fs::path& prefix) {
    // An empty prefix adds no folder, so the same check serves a plain prefix and a package's usr.
    const fs::path command = root / prefix / "games/quorvel";
    ASSERT_TRUE(fs::is_symlink(command)) << command;
    // Compares the link's own text. An absolute target would point out of an unpacked root, to the
    // machine's own /usr.
    EXPECT_EQ(fs::read_symlink(command), fs::path("../lib/games/quorvel/quorvel"));
    const fs::path game = fs::canonical(command);
    EXPECT_EQ(game, fs::canonical(root / prefix / "lib/games/quorvel/quorvel"));
    const fs::path resources = game.parent_path() / "Resources";
    ASSERT_TRUE(fs::is_directory(resources));
    EXPECT_TRUE(isInside(resources, root)) << fs::canonical(resources) << " is outside " << root;
    for (const char* file : mediaFiles) {
        EXPECT_TRUE(fs::is_regular_file(resources / file)) << file;
        EXPECT_TRUE(isInside(resources / file, root)) << file;
    }
    EXPECT_TRUE(fs::is_regular_file(root / prefix / "share/man/man6/quorvel.6.gz"));
    EXPECT_TRUE(fs::is_regular_file(root / prefix / "share/doc/quorvel/copyright"));
    EXPECT_TRUE(fs::is_regular_file(root / prefix / "share/doc/quorvel/changelog.gz"));
}

TEST(Install, APrefixInstallIsARunnableDesktopProgram) {
    TempFolder prefix;
    ASSERT_EQ(Process::run({"cmake", "--install", QUORVEL_BUILD_DIR, "--prefix", prefix.path().string()}), 0);
    expectGameLaidOut(prefix.path(), "");

    const fs::path desktop = prefix.path() / "share/applications/com.ostrebind.Quorvel.desktop";
    const fs::path metainfo = prefix.path() / "share/metainfo/com.ostrebind.Quorvel.metainfo.xml";
    expectIconsInstalled(prefix.path() / "share");
    std::string report;
    EXPECT_EQ(Process::run({"desktop-file-validate", desktop.string()}, &report), 0) << report;
    EXPECT_EQ(report, "");
    EXPECT_EQ(
        Process::run({"appstreamcli", "validate", "--no-net", "--pedantic", metainfo.string()}, &report), 0)
        << report;
    EXPECT_EQ(appstreamComplaints(report), std::vector<std::string>{}) << report;
    // The installed tree as a whole: the metainfo, its desktop entry and its icons.
    EXPECT_EQ(Process::run({"appstreamcli", "validate-tree", "--no-net", prefix.path().string()}, &report), 0)
        << report;
    EXPECT_EQ(appstreamComplaints(report), std::vector<std::string>{}) << report;

    expectStartsAndClosesCleanly(prefix.path() / "games/quorvel");
}

// The listing a software centre shows: the controls the game takes (a mouse and a keyboard,
// touch where the screen has it), a release with its description, the developer's name, and
// no screenshots while the project has no web address to give them.
TEST(Install, TheMetainfoNamesTheControlsAndDescribesTheRelease) {
    const std::string xml =
        runText({"cat", std::string(QUORVEL_BUILD_DIR) + "/dist/com.ostrebind.Quorvel.metainfo.xml"});
    // What lies between <tag and </tag>, or nothing.
    const auto element = [&](const std::string& tag) {
        const std::size_t start = xml.find("<" + tag);
        const std::size_t end = xml.find("</" + tag + ">");
        return start == std::string::npos || end == std::string::npos ? std::string()
                                                                      : xml.substr(start, end - start);
    };
    EXPECT_NE(element("recommends").find("<control>pointing</control>"), std::string::npos) << xml;
    EXPECT_NE(element("recommends").find("<control>keyboard</control>"), std::string::npos) << xml;
    EXPECT_NE(element("supports").find("<control>touch</control>"), std::string::npos) << xml;
    EXPECT_EQ(element("developer_name"), "<developer_name>Ostrebind");
    EXPECT_NE(element("release").find("<description>"), std::string::npos) << xml;
    EXPECT_EQ(element("screenshots"), "");
}

// The Debian package, built by CPack from the same install rules into a temporary folder.
class DebianPackage : public testing::Test {
protected:
    void SetUp() override {
        std::string log;
        ASSERT_EQ(Process::run({"cpack", "--config", std::string(QUORVEL_BUILD_DIR) + "/CPackConfig.cmake",
                                "-B", out.path().string()},
                               &log, {}, std::chrono::minutes(5)),
                  0)
            << log;
        // The package's file name is not fixed here, so it is found by its extension.
        for (const auto& entry : fs::directory_iterator(out.path())) {
            if (entry.path().extension() == ".deb") {
                deb = entry.path();
            }
        }
        ASSERT_FALSE(deb.empty()) << log;
    }

    TempFolder out;
    fs::path deb;
};

TEST_F(DebianPackage, HoldsTheGameAndNamesItsLibraries) {
    const std::string depends = runText({"dpkg-deb", "--field", deb.string(), "Depends"});
    for (const char* library : {"libglfw3", "libopenal1", "libvorbisfile3"}) {
        EXPECT_NE(depends.find(library), std::string::npos) << depends;
    }

    TempFolder root;
    ASSERT_EQ(Process::run({"dpkg-deb", "-x", deb.string(), root.path().string()}), 0);
    expectGameLaidOut(root.path(), "usr");
    EXPECT_TRUE(fs::exists(root.path() / "usr/share/applications/com.ostrebind.Quorvel.desktop"));
    expectIconsInstalled(root.path() / "usr/share");
    // Stripped: neither a symbol table nor debug sections.
    const std::string sections = runText(
        {"readelf", "--section-headers", "--wide", (root.path() / "usr/lib/games/quorvel/quorvel").string()});
    EXPECT_EQ(sections.find(".symtab"), std::string::npos) << sections;
    EXPECT_EQ(sections.find(".debug"), std::string::npos) << sections;
    expectStartsAndClosesCleanly(root.path() / "usr/games/quorvel");
}

TEST_F(DebianPackage, LintianReportsNoErrorsAndNoWarnings) {
    std::string report;
    EXPECT_EQ(Process::run({"lintian", "--fail-on", "error,warning", "--display-info", deb.string()}, &report,
                           {}, std::chrono::minutes(5)),
              0)
        << report;
    // The newline ties the match to the start of a line, so the same letters inside a message do
    // not count.
    EXPECT_EQ(report.find("\nE: "), std::string::npos) << report;
    EXPECT_EQ(report.find("\nW: "), std::string::npos) << report;
}

std::string packageStatus() {
    return runText({"dpkg-query", "--show", "--showformat=${db:Status-Status}", "quorvel"});
}

// Installs the package on this machine, starts the game with a private home folder, closes
// it and purges the package again. Needs root, as CI has; changes nothing it did not add.
TEST_F(DebianPackage, InstallsStartsClosesAndPurgesCleanly) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "installing a package on this machine needs root (CI runs as root)";
    }
    const std::string before = packageStatus();
    // In the state config-files the program is already removed and only its configuration remains,
    // so the test may go on. Any other state, even a half-finished install, skips it.
    if (!before.empty() && before != "not-installed" && before != "config-files") {
        GTEST_SKIP() << "a quorvel package is already installed here (" << before << "); it is left alone";
    }
    std::string log;
    ASSERT_EQ(Process::run({"dpkg", "--install", deb.string()}, &log, {}, std::chrono::minutes(5)), 0) << log;
    // The checks from here to the purge are not fatal in this test: an ASSERT would return early
    // and leave the package installed.
    EXPECT_EQ(packageStatus(), "installed");
    expectGameLaidOut("/", "usr");

    TempFolder home;
    {
        // With XDG_DATA_HOME absent, the data folder falls back to .local/share under the private
        // HOME. The block ends the session before the purge.
        GameSession game({{"HOME", home.path().string()}, {"XDG_DATA_HOME", std::nullopt}},
                         "/usr/games/quorvel");
        EXPECT_TRUE(game.start()) << game.process().output();
        game.requestClose();
        EXPECT_EQ(game.waitForExit().value_or(-1), 0);
    }
    const fs::path dataBin = home.path() / ".local/share/Ostrebind/Quorvel/data.bin";
    EXPECT_TRUE(fs::is_regular_file(dataBin));
    // file_size throws for a missing file; the guard turns that into 0, an ordinary failed
    // comparison.
    EXPECT_EQ(fs::exists(dataBin) ? fs::file_size(dataBin) : 0u, 53u);

    ASSERT_EQ(Process::run({"dpkg", "--purge", "quorvel"}, &log, {}, std::chrono::minutes(5)), 0) << log;
    const std::string after = packageStatus();
    // config-files is not accepted here, since a purge, unlike a removal, takes the configuration
    // too.
    EXPECT_TRUE(after.empty() || after == "not-installed") << after;
    for (const char* path :
         {"/usr/games/quorvel", "/usr/lib/games/quorvel", "/usr/share/doc/quorvel",
          "/usr/share/man/man6/quorvel.6.gz", "/usr/share/applications/com.ostrebind.Quorvel.desktop"}) {
        // symlink_status does not follow links, so a command link left dangling after its target
        // is gone is still found.
        EXPECT_FALSE(fs::exists(fs::symlink_status(path))) << path;
    }
}

} // namespace
