#include "support/GameSession.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Starts an installed copy of the game and closes it as a window manager would.
void expectStartsAndClosesCleanly(const fs::path& binary) {
    GameSession game({}, binary.string());
    ASSERT_TRUE(game.start()) << game.process().output();
    game.requestClose();
    EXPECT_EQ(game.waitForExit().value_or(-1), 0);
    EXPECT_EQ(game.dataBin().size(), 53u);
}

fs::path findOne(const fs::path& root, const std::string& fileName) {
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.path().filename() == fileName) {
            return entry.path();
        }
    }
    return {};
}

TEST(Install, APrefixInstallIsARunnableDesktopProgram) {
    TempFolder prefix;
    ASSERT_EQ(Process::run({"cmake", "--install", QUORVEL_BUILD_DIR, "--prefix", prefix.path().string()}), 0);

    const fs::path command = prefix.path() / "bin" / "quorvel";
    ASSERT_TRUE(fs::exists(command));
    const fs::path game = fs::canonical(command);
    EXPECT_TRUE(fs::is_regular_file(game.parent_path() / "Resources" / "textures.tga"));
    EXPECT_TRUE(fs::is_regular_file(game.parent_path() / "Resources" / "font.bin"));

    const fs::path desktop = prefix.path() / "share/applications/com.ostrebind.Quorvel.desktop";
    const fs::path metainfo = prefix.path() / "share/metainfo/com.ostrebind.Quorvel.metainfo.xml";
    const fs::path icon = prefix.path() / "share/icons/hicolor/256x256/apps/com.ostrebind.Quorvel.png";
    EXPECT_EQ(runText({"identify", "-format", "%m %wx%h", icon.string()}), "PNG 256x256");
    std::string report;
    EXPECT_EQ(Process::run({"desktop-file-validate", desktop.string()}, &report), 0) << report;
    EXPECT_EQ(Process::run({"appstreamcli", "validate", "--no-net", metainfo.string()}, &report), 0)
        << report;

    expectStartsAndClosesCleanly(command);
}

TEST(Install, TheDebianPackageHoldsTheGameAndNamesItsLibraries) {
    TempFolder out;
    std::string log;
    ASSERT_EQ(Process::run({"cpack", "--config", std::string(QUORVEL_BUILD_DIR) + "/CPackConfig.cmake", "-B",
                            out.path().string()},
                           &log, {}, std::chrono::minutes(5)),
              0)
        << log;
    fs::path deb;
    for (const auto& entry : fs::directory_iterator(out.path())) {
        if (entry.path().extension() == ".deb") {
            deb = entry.path();
        }
    }
    ASSERT_FALSE(deb.empty()) << log;

    const std::string depends = runText({"dpkg-deb", "--field", deb.string(), "Depends"});
    for (const char* library : {"libglfw3", "libopenal1", "libvorbisfile3"}) {
        EXPECT_NE(depends.find(library), std::string::npos) << depends;
    }

    TempFolder root;
    ASSERT_EQ(Process::run({"dpkg-deb", "-x", deb.string(), root.path().string()}), 0);
    EXPECT_TRUE(fs::exists(root.path() / "usr/share/applications/com.ostrebind.Quorvel.desktop"));
    EXPECT_FALSE(findOne(root.path() / "usr/share/icons", "com.ostrebind.Quorvel.png").empty());
    expectStartsAndClosesCleanly(root.path() / "usr/bin/quorvel");
}

} // namespace
