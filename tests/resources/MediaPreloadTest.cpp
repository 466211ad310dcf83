#include "resources/MediaPreload.h"
#include "app/Application.h"
#include "app/Settings.h"
#include "platform/Gl.h"
#include "resources/Resources.h"
#include "resources/TgaTestFiles.h"
#include "support/GlWindow.h"
#include "support/ReadBack.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

void writeFile(const fs::path& path, const std::vector<unsigned char>& bytes) {
    // Binary mode keeps the bytes as they are, and opening for output empties a file that is
    // already there, so a spoiled atlas fully replaces the copied one.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<unsigned char> readBack(const Texture& texture) {
    // Id 0 means nothing was uploaded. The empty result lets two textures that both failed compare
    // equal without asking GL for pixels.
    if (texture.textureId == 0) {
        return {};
    }
    std::vector<unsigned char> rgba(static_cast<std::size_t>(texture.width) * texture.height * 4);
    glBindTexture(GL_TEXTURE_2D, texture.textureId);
    // With alignment 1 the rows follow each other without padding, so GL writes exactly width *
    // height * 4 bytes, the size of the buffer, whatever alignment was set before.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
}

struct LoadedClip {
    bool empty;
    int channels;
    int rate;
    std::vector<short> pcm;
    // Compares every field, so a clip with the right samples but another rate still counts as
    // different.
    bool operator==(const LoadedClip&) const = default;
};

struct LoadedTexture {
    bool uploaded;
    int width;
    int height;
    std::uint16_t opaqueTopRowTiles;
    std::vector<unsigned char> rgba;
    bool operator==(const LoadedTexture&) const = default;
};

// Everything the game can see of its media after the first frame's upload.
struct Loaded {
    // One entry for each getSound() call in call order, repeated names included, so it is longer
    // than soundNames.
    std::vector<int> indices;
    std::vector<std::string> soundNames;
    std::vector<LoadedClip> clips;
    std::vector<LoadedTexture> textures;
};

// The game's own requests in the game's order (the board's sounds and atlas, the screens',
// the end-of-game sounds), one sound and one image the preload does not know, the upload of
// the first frame, and requests after it.
Loaded loadAsTheGameDoes(Settings& settings, MediaPreload* preload) {
    Loaded loaded;
    // These Resources live only for this call. What the tests compare is therefore copied into the
    // Loaded, including the pixels read back from GL.
    Resources resources(&settings, preload);
    for (const char* name : {"mark", "reveal", "unmark"}) {
        loaded.indices.push_back(resources.getSound(name));
    }
    Texture* atlas = resources.getTexture("textures.tga");
    Texture* other = resources.getTexture("other.tga");
    // The second "mark" must get its first index back, while "other" has no file and still takes
    // an index of its own.
    for (const char* name : {"click", "hover", "defeat", "victory", "other", "mark"}) {
        loaded.indices.push_back(resources.getSound(name));
    }
    resources.uploadPendingTextures();
    loaded.indices.push_back(resources.getSound("late"));
    loaded.indices.push_back(resources.getSound("victory"));
    // Asking for a name again, even after the upload, must return the same Texture object.
    EXPECT_EQ(resources.getTexture("textures.tga"), atlas);
    // No second uploadPendingTextures() follows, so this texture is recorded in whatever state
    // getTexture() leaves it after the first frame's upload.
    Texture* late = resources.getTexture("late.tga");

    loaded.soundNames = resources.soundNames;
    for (const auto& clip : resources.sounds) {
        loaded.clips.push_back({clip->empty(), clip->channels(), clip->sampleRate(), clip->pcm()});
    }
    for (const Texture* texture : {atlas, other, late}) {
        loaded.textures.push_back({texture->textureId != 0, texture->width, texture->height,
                                   texture->opaqueTopRowTiles, readBack(*texture)});
    }
    // Plays every index, those with empty clips included. Nothing is compared here; the calls only
    // have to come through.
    for (int index = 0; index < static_cast<int>(resources.sounds.size()); ++index) {
        resources.playSound(index);
    }
    return loaded;
}

// A media folder: the game's own media, then spoiled as a case says.
struct MediaCase {
    const char* name;
    // Changes the copied folder before either load. It gets the context's largest texture size
    // because one case has to exceed it.
    std::function<void(const fs::path& folder, int maxTextureSize)> spoil;
    bool atlasUploaded;
};

void PrintTo(const MediaCase& c, std::ostream* out) {
    *out << c.name;
}

void truncateFile(const fs::path& path, std::uintmax_t size) {
    fs::resize_file(path, size);
}

class MediaPreloadTest : public testing::TestWithParam<MediaCase> {
protected:
    MediaPreloadTest() {
        // OpenAL Soft takes its output driver from this variable, and the null driver needs no
        // sound hardware. It is set before any Resources are built.
        setenv("ALSOFT_DRIVERS", "null", 1);
        // Works on a copy, so the cases can remove and cut files without touching the folder the
        // other tests read.
        fs::copy(QUORVEL_RESOURCES_DIR, folder.path(), fs::copy_options::recursive);
        TgaFile other = positionImage(8, 4);
        writeFile(folder.path() / "other.tga", other.bytes());
        writeFile(folder.path() / "late.tga", positionImage(4, 2).bytes());
        settings.resourcesFolder = folder.withSlash();
    }

    TempFolder folder;
    Settings settings;
};

// The Resources that took the worker's results hand out the same indices, the same samples,
// the same textures and the same failures as Resources that loaded every file themselves.
TEST_P(MediaPreloadTest, ResourcesEndUpAsLoadingEveryFileThemselves) {
    // The window comes first because glGetIntegerv() and the texture calls need a current GL
    // context.
    GlWindow window;
    ASSERT_TRUE(window.ok());
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    // Spoiling comes before both loads, so both see the same files. It must also precede the
    // preload, whose worker may read files as soon as it is constructed.
    GetParam().spoil(folder.path(), maxSize);

    const Loaded plain = loadAsTheGameDoes(settings, nullptr);
    Loaded preloaded;
    {
        MediaPreload preload(settings.resourcesFolder);
        preloaded = loadAsTheGameDoes(settings, &preload);
    }

    EXPECT_EQ(preloaded.indices, plain.indices);
    // mark, reveal and unmark take 0 to 2, and click, hover, defeat, victory and other take 3 to
    // 7. The repeated mark gives 0, late takes 8 and the repeated victory gives 6. The list is the
    // same for every case, so a missing or damaged file must not shift the numbering.
    EXPECT_EQ(preloaded.indices, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 0, 8, 6}));
    EXPECT_EQ(preloaded.soundNames, plain.soundNames);
    // Stops here on different sizes, since the loop below indexes both lists by the length of one.
    ASSERT_EQ(preloaded.clips.size(), plain.clips.size());
    for (std::size_t i = 0; i < plain.clips.size(); ++i) {
        EXPECT_TRUE(preloaded.clips[i] == plain.clips[i]) << plain.soundNames[i];
    }
    ASSERT_EQ(preloaded.textures.size(), plain.textures.size());
    for (std::size_t i = 0; i < plain.textures.size(); ++i) {
        const LoadedTexture& a = preloaded.textures[i];
        const LoadedTexture& b = plain.textures[i];
        EXPECT_EQ(a.uploaded, b.uploaded) << i;
        EXPECT_EQ(a.width, b.width) << i;
        EXPECT_EQ(a.height, b.height) << i;
        EXPECT_EQ(a.opaqueTopRowTiles, b.opaqueTopRowTiles) << i;
        // Comparing inside EXPECT_TRUE keeps the pixel bytes out of the failure message.
        EXPECT_TRUE(a.rgba == b.rgba) << i;
    }
    // The comparison is about something: the files that are there loaded.
    EXPECT_EQ(plain.textures[0].uploaded, GetParam().atlasUploaded);
    // The fixture writes other.tga itself and no case spoils it, so it must load every time. The
    // same goes for mark.ogg below.
    EXPECT_TRUE(plain.textures[1].uploaded);
    EXPECT_FALSE(plain.clips[0].empty); // mark
    EXPECT_TRUE(plain.clips[7].empty);  // other: there is no such file
}

INSTANTIATE_TEST_SUITE_P(
    MediaPreload, MediaPreloadTest,
    testing::Values(MediaCase{"EveryFileInPlace", [](const fs::path&, int) {}, true},
                    MediaCase{"MissingAndDamagedFiles",
                              [](const fs::path& folder, int) {
                                  fs::remove(folder / "victory.ogg");
                                  truncateFile(folder / "reveal.ogg",
                                               fs::file_size(folder / "reveal.ogg") / 2);
                                  // Thirty bytes end inside the first Ogg page: its header takes
                                  // 27 bytes and a segment table before the Vorbis data starts.
                                  truncateFile(folder / "hover.ogg", 30);
                                  // Fewer pixel bytes than the header claims.
                                  truncateFile(folder / "textures.tga",
                                               fs::file_size(folder / "textures.tga") - 1);
                              },
                              false},
                    MediaCase{"CompressedAtlas",
                              [](const fs::path& folder, int) {
                                  TgaFile rle = positionImage(32, 32);
                                  // Type 10 is run-length encoded true colour, which is expected
                                  // to be refused, not uploaded.
                                  rle.imageType = 10;
                                  writeFile(folder / "textures.tga", rle.bytes());
                              },
                              false},
                    MediaCase{"AtlasWiderThanTheLargestTexture",
                              [](const fs::path& folder, int maxTextureSize) {
                                  TgaFile wide = positionImage(1, 1);
                                  // One pixel past the limit and one row high. With a limit of
                                  // 16384 the width is 16385 and the pixels take 65540 bytes, so
                                  // the data agrees with the header and the width is what gets the
                                  // file refused.
                                  wide.width = maxTextureSize + 1;
                                  wide.pixels.assign(static_cast<std::size_t>(wide.width) * 4, 255);
                                  writeFile(folder / "textures.tga", wide.bytes());
                              },
                              false},
                    MediaCase{"A24BitAtlas",
                              [](const fs::path& folder, int) {
                                  TgaFile rgb = positionImage(16, 16);
                                  rgb.bitsPerPixel = 24;
                                  // Three bytes a pixel, 768 in all. Unlike the other replaced
                                  // atlases this one must upload.
                                  rgb.pixels.resize(16 * 16 * 3);
                                  for (std::size_t i = 0; i < rgb.pixels.size(); ++i) {
                                      // The cast wraps at 256, so byte 37 holds 259 - 256 = 3, and
                                      // neighbouring bytes differ.
                                      rgb.pixels[i] = static_cast<unsigned char>(i * 7);
                                  }
                                  writeFile(folder / "textures.tga", rgb.bytes());
                              },
                              true},
                    MediaCase{"AtlasAndSoundsAreFolders",
                              [](const fs::path& folder, int) {
                                  // A folder under a file's name exists and on some systems can
                                  // even be opened, though not read as a file. It has to count as
                                  // a failed load for both an image and a sound.
                                  for (const char* name : {"textures.tga", "click.ogg"}) {
                                      fs::remove(folder / name);
                                      fs::create_directory(folder / name);
                                  }
                              },
                              false}),
    [](const testing::TestParamInfo<MediaCase>& info) { return info.param.name; });

// A missing media folder: nothing to preload, and the same silent, untextured start.
TEST(MediaPreload, AMissingFolderLeavesEverythingToTheResources) {
    setenv("ALSOFT_DRIVERS", "null", 1);
    GlWindow window;
    ASSERT_TRUE(window.ok());
    TempFolder folder;
    Settings settings;
    // The temporary folder exists but "nothing" below it does not. The closing slash matters
    // because file names are appended directly to the folder string.
    settings.resourcesFolder = (folder.path() / "nothing").string() + "/";
    MediaPreload preload(settings.resourcesFolder);
    const Loaded loaded = loadAsTheGameDoes(settings, &preload);
    for (const LoadedClip& clip : loaded.clips) {
        EXPECT_TRUE(clip.empty);
    }
    for (const LoadedTexture& texture : loaded.textures) {
        EXPECT_FALSE(texture.uploaded);
        // A texture that did not load still reports a width of 16.
        EXPECT_EQ(texture.width, 16);
    }
}

// Each result is handed out once; a second Resources on the same preload loads for itself.
TEST(MediaPreload, HandsEachResultOutOnce) {
    const std::string folder = QUORVEL_RESOURCES_DIR;
    MediaPreload preload(folder);
    TgaImage image;
    // Asked for straight after construction and expected to succeed, so the call has to wait for
    // the worker instead of reporting that nothing is ready yet.
    EXPECT_TRUE(preload.takeImage(folder + "textures.tga", 16384, image));
    EXPECT_TRUE(image.ok());
    TgaImage again;
    EXPECT_FALSE(preload.takeImage(folder + "textures.tga", 16384, again));
    EXPECT_FALSE(again.ok());
    const std::unique_ptr<AudioClip> clip = preload.takeClip(folder + "click.ogg");
    ASSERT_NE(clip, nullptr);
    EXPECT_FALSE(clip->empty());
    EXPECT_EQ(preload.takeClip(folder + "click.ogg"), nullptr);
    // A name the preload does not know gives null, not an empty clip, which tells the caller to
    // load the file itself.
    EXPECT_EQ(preload.takeClip(folder + "other.ogg"), nullptr);

    // Too large for the GL context at hand: left to the Resources, which reject it.
    MediaPreload second(folder);
    // Needs a fresh preload, because the first one has already given its atlas away. The limit is
    // one less than the image's width, the smallest excess that must be refused.
    EXPECT_FALSE(second.takeImage(folder + "textures.tga", image.width - 1, again));
    EXPECT_FALSE(again.ok());
}

// A preload nobody takes from is joined when it goes, as on a start that fails before the
// first frame. A std::thread destroyed while still joinable ends the program through
// std::terminate, so the copy of this program that drops its preloads untaken must come to
// its own exit. Finishing twice is harmless and leaves the results to be taken.
void dropPreloadsUntaken() {
    const std::string folder = QUORVEL_RESOURCES_DIR;
    for (int i = 0; i < 3; ++i) {
        MediaPreload preload(folder);
    }
    MediaPreload preload(folder);
    preload.finish();
    preload.finish();
    if (preload.takeClip(folder + "click.ogg") == nullptr) {
        std::exit(2);
    }
}

TEST(MediaPreload, IsJoinedWhenItGoesUntaken) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            dropPreloadsUntaken();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

std::vector<unsigned char> firstFrame(Application& app) {
    app.drawFrame();
    return readPixels(app.framebufferWidth, app.framebufferHeight);
}

// The whole game started the way the entry point starts it, against a game that loads its
// media itself: the same sound indices, samples and first frame.
TEST(MediaPreload, TheGameStartsAsWithoutIt) {
    setenv("ALSOFT_DRIVERS", "null", 1);
    TempFolder data;
    // Plain copies of what a start produced, so two games that ran one after the other can be
    // compared once both are gone.
    struct Start {
        std::vector<int> indices;
        std::vector<std::string> soundNames;
        std::vector<std::vector<short>> pcm;
        std::vector<unsigned char> frame;
    };
    const auto startGame = [&](bool withPreload) {
        Settings settings;
        settings.resetToDefaults();
        settings.dataFolder = data.withSlash();
        settings.resourcesFolder = QUORVEL_RESOURCES_DIR;
        Start start;
        // Declared before the application, which holds only a raw pointer to it. Locals are
        // destroyed in reverse order, so the preload outlives its user.
        std::unique_ptr<MediaPreload> preload;
        if (withPreload) {
            preload = std::make_unique<MediaPreload>(settings.resourcesFolder);
        }
        auto app = std::make_unique<Application>(settings, preload.get());
        EXPECT_EQ(app->start(), -1);
        // A start without a window returns an empty result, which the check on plain.frame below
        // turns into a failure.
        if (app->window == nullptr) {
            return start;
        }
        start.indices = {app->board.markSound, app->board.revealSound, app->board.unmarkSound,
                         app->defeatSound, app->victorySound};
        start.soundNames = app->resources.soundNames;
        for (const auto& clip : app->resources.sounds) {
            start.pcm.push_back(clip->pcm());
        }
        start.frame = firstFrame(*app);
        // Sounds and pixels are copied before this call, while the application still holds its
        // window and media.
        app->teardown();
        return start;
    };
    const Start plain = startGame(false);
    const Start preloaded = startGame(true);
    // Without this, two starts that both failed would compare equal and the test would pass.
    ASSERT_FALSE(plain.frame.empty());
    EXPECT_EQ(preloaded.indices, plain.indices);
    EXPECT_EQ(preloaded.soundNames, plain.soundNames);
    EXPECT_EQ(plain.soundNames.size(), 7u);
    EXPECT_TRUE(preloaded.pcm == plain.pcm);
    EXPECT_TRUE(preloaded.frame == plain.frame);
}

} // namespace
