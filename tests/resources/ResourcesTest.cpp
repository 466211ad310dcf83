/*
 * Loads textures and sounds through Resources from real files and checks the records that come
 * back. A texture test writes a TGA built by the shared helpers, opens a GL window, calls
 * uploadPendingTextures and requests the image, then reads its texels back from GL. A texture
 * requested before a context exists is a record with name 0 and a 16 x 16 size, which a later
 * uploadPendingTextures fills in place. A failed texture keeps name 0, and a failed sound is an
 * empty entry at a valid index, so neither stops the caller.
 */
#include "resources/Resources.h"
#include "app/Settings.h"
#include "platform/Gl.h"
#include "resources/TgaTestFiles.h"
#include "support/GlWindow.h"
#include "support/NamedPipe.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// Binary mode keeps Windows from expanding each 0x0A byte into two, which would shift the pixels
// after it. The stream closes on return, so the whole file is on disk before the test asks for it.
void writeFile(const std::filesystem::path& path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Stream buffer iterators keep whitespace bytes, which formatted reading would skip. A file that
// does not open gives an empty vector.
std::vector<unsigned char> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

#ifndef _WIN32
// Each entry of this folder is one open descriptor. The iterator's own descriptor is counted as
// well, so only the difference between two counts means something.
std::size_t openFileCount() {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                                  std::filesystem::directory_iterator()));
}
#endif

// Needs a current context, and a record whose size matches the texture GL holds, since GL writes
// into the vector without knowing its length. The texture stays bound afterwards, and callers rely
// on that when they query its parameters.
std::vector<unsigned char> readBack(const Texture& texture) {
    std::vector<unsigned char> rgba(static_cast<std::size_t>(texture.width) * texture.height * 4);
    glBindTexture(GL_TEXTURE_2D, texture.textureId);
    // Rows must follow each other without gaps, as the vector's size assumes. An alignment of 8
    // would pad rows of odd width and could write past the end.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
}

// Resources over a temporary media folder. A silent audio device keeps the texture tests free
// of sound-card noise.
class ResourcesTest : public testing::Test {
protected:
    // Runs before the test body, so the variable is set before any Resources is constructed there.
    // The last argument, 1, replaces a value already in the environment.
    ResourcesTest() {
#ifndef _WIN32
        setenv("ALSOFT_DRIVERS", "null", 1);
#endif
        // The slash is needed because a media path is the folder and the name joined as they
        // stand.
        settings.resourcesFolder = folder.withSlash();
    }

    TempFolder folder;
    // Resources is given a pointer to this member. The tests keep their Resources as a local, so
    // the settings outlive it.
    Settings settings;
};

TEST_F(ResourcesTest, UploadsA32BitImageWithRowsInFileOrder) {
    GlWindow window;
    ASSERT_TRUE(window.ok());
    writeFile(folder.path() / "image.tga", positionImage(256, 256).bytes());
    Resources resources(&settings);
    resources.uploadPendingTextures();
    Texture* texture = resources.getTexture("image.tga");
    ASSERT_NE(texture->textureId, 0u);
    EXPECT_EQ(texture->width, 256);
    EXPECT_EQ(texture->height, 256);
    EXPECT_EQ(readBack(*texture), expectedRgba(256, 256));
    // readBack left this texture bound, so the queries below ask about it and not another one.
    GLint filter = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
    EXPECT_EQ(filter, GL_NEAREST);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &filter);
    EXPECT_EQ(filter, GL_NEAREST);
}

TEST_F(ResourcesTest, TextureRequestedBeforeAndAfterTheContextIsOneUpload) {
    writeFile(folder.path() / "textures.tga", positionImage(32, 16).bytes());
    Resources resources(&settings);
    // There is no context yet, so the record holds only the path and the default size. The same
    // pointer must stay good through the upload and the second request.
    Texture* early = resources.getTexture("textures.tga");
    EXPECT_EQ(early->path, folder.withSlash() + "textures.tga");
    EXPECT_EQ(early->textureId, 0u);
    EXPECT_EQ(early->width, 16);

    GlWindow window;
    ASSERT_TRUE(window.ok());
    resources.uploadPendingTextures();
    const unsigned name = early->textureId;
    ASSERT_NE(name, 0u);
    EXPECT_EQ(early->width, 32);
    EXPECT_EQ(early->height, 16);

    Texture* late = resources.getTexture("textures.tga");
    // Nothing is pending by now, so this pass must leave the texture's name alone.
    resources.uploadPendingTextures();
    EXPECT_EQ(late, early);
    EXPECT_EQ(late->textureId, name);
    EXPECT_EQ(resources.textures.size(), 1u);
    // No second texture name was ever made: the next one GL hands out is the one after ours.
    GLuint next = 0;
    // This counts on names being given in sequence: if ours is 1, the next is 2, while a second
    // upload under a new name would have made it 3.
    glGenTextures(1, &next);
    EXPECT_EQ(next, name + 1);
    glDeleteTextures(1, &next);
}

TEST_F(ResourcesTest, TextureRequestedAfterTheContextUploadsAtOnce) {
    GlWindow window;
    ASSERT_TRUE(window.ok());
    writeFile(folder.path() / "a.tga", positionImage(4, 4).bytes());
    Resources resources(&settings);
    // Nothing has been requested yet, so this pass has no texture to upload. The request that
    // follows must not need another pass.
    resources.uploadPendingTextures();
    const Texture* texture = resources.getTexture("a.tga");
    EXPECT_NE(texture->textureId, 0u);
    EXPECT_NE(resources.getTexture("b.tga"), texture); // names are compared exactly
}

// A page's GL context can be lost and given back empty: every texture is read again from its
// file into the name its record holds, and no new name is made.
TEST_F(ResourcesTest, UploadsEveryTextureAgainFromItsFileUnderItsOwnName) {
    GlWindow window;
    ASSERT_TRUE(window.ok());
    writeFile(folder.path() / "textures.tga", positionImage(32, 16).bytes());
    writeFile(folder.path() / "other.tga", positionImage(8, 8).bytes());
    Resources resources(&settings);
    Texture* atlas = resources.getTexture("textures.tga");
    // Puts a record without a GL name among those that are uploaded again.
    Texture* missing = resources.getTexture("missing.tga");
    resources.uploadPendingTextures();
    // Requested after the pending pass, so the test covers both routes: the atlas was uploaded by
    // that pass, this one by getTexture itself.
    Texture* other = resources.getTexture("other.tga");
    const unsigned atlasName = atlas->textureId;
    const unsigned otherName = other->textureId;
    const std::uint16_t opaque = atlas->opaqueTopRowTiles;
    ASSERT_NE(atlasName, 0u);
    ASSERT_NE(otherName, 0u);
    EXPECT_EQ(missing->textureId, 0u);

    // What a new context holds under the old names: nothing of the images.
    const std::vector<unsigned char> blank(4 * 4 * 4, 0);
    // If a texture were skipped later, it would still be 4 x 4 zero texels and the comparison with
    // its image would fail.
    for (const unsigned name : {atlasName, otherName}) {
        glBindTexture(GL_TEXTURE_2D, name);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, blank.data());
    }
    // With nothing bound, the second upload has to bind each name itself to reach the right
    // texture.
    glBindTexture(GL_TEXTURE_2D, 0);

    // The result is true even though missing.tga has no file: a texture that never got a name does
    // not count as lost.
    EXPECT_TRUE(resources.uploadTexturesAgain());
    EXPECT_EQ(atlas->textureId, atlasName);
    EXPECT_EQ(other->textureId, otherName);
    EXPECT_EQ(missing->textureId, 0u);
    EXPECT_EQ(readBack(*atlas), expectedRgba(32, 16));
    EXPECT_EQ(readBack(*other), expectedRgba(8, 8));
    EXPECT_EQ(atlas->opaqueTopRowTiles, opaque);
    GLint filter = 0;
    // The last readBack left the other texture bound, so the atlas has to be bound again before
    // its filter is queried.
    glBindTexture(GL_TEXTURE_2D, atlasName);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
    EXPECT_EQ(filter, GL_NEAREST);
    GLuint next = 0;
    glGenTextures(1, &next);
    // With names 1 and 2 in use the next must be 3. A higher number would mean the second upload
    // had made names of its own.
    EXPECT_EQ(next, std::max(atlasName, otherName) + 1);
    glDeleteTextures(1, &next);

    // A file gone since the start: that texture does not come back, and the caller hears so.
    std::filesystem::remove(folder.path() / "other.tga");
    // The lost texture keeps its name although its image could not be read, and the atlas still
    // holds its own.
    EXPECT_FALSE(resources.uploadTexturesAgain());
    EXPECT_EQ(other->textureId, otherName);
    EXPECT_EQ(readBack(*atlas), expectedRgba(32, 16));
}

struct BadImage {
    const char* name;
    int imageType;
    int colourMapType;
    // A negative width stands for one more than the context's largest texture, a number known only
    // once the window is open.
    int width;
    int height;
    int bitsPerPixel;
    int expectedWidth; // the texture's size afterwards
    int expectedHeight;
};

// The fixture already derives from testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class ResourcesRejects : public ResourcesTest, public testing::WithParamInterface<BadImage> {};

TEST_P(ResourcesRejects, ImageWithNameZeroAndClosesTheFile) {
    const BadImage& c = GetParam();
    GlWindow window;
    ASSERT_TRUE(window.ok());
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    // The pixels stay those of a 4 x 4 image, 64 bytes, whatever the header is changed to say.
    TgaFile file = positionImage(4, 4);
    file.imageType = c.imageType;
    file.colourMapType = c.colourMapType;
    file.width = c.width < 0 ? maxSize + 1 : c.width;
    file.height = c.height;
    file.bitsPerPixel = c.bitsPerPixel;
    writeFile(folder.path() / "bad.tga", file.bytes());

    Resources resources(&settings);
    resources.uploadPendingTextures();
#ifdef _WIN32
    const Texture* texture = resources.getTexture("bad.tga");
    // Windows refuses to delete a file that is still open.
    EXPECT_TRUE(std::filesystem::remove(folder.path() / "bad.tga"));
#else
    // Counted after the window and Resources exist, so descriptors they hold are in both counts
    // and only getTexture can make a difference.
    const std::size_t filesBefore = openFileCount();
    const Texture* texture = resources.getTexture("bad.tga");
    EXPECT_EQ(openFileCount(), filesBefore);
#endif
    EXPECT_EQ(texture->textureId, 0u);
    EXPECT_EQ(texture->width, c.expectedWidth);
    EXPECT_EQ(texture->height, c.expectedHeight);
}

// A header refused outright leaves the default 16 x 16. The last case has a usable size, 8 x 2,
// and 32 bytes of pixels that the file does hold, so only its pixel depth is refused and the
// header's size is kept. The names become part of the test names, so they may hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Resources, ResourcesRejects,
                         testing::Values(BadImage{"RunLengthEncoded", 10, 0, 4, 4, 32, 16, 16},
                                         BadImage{"ColourMapped", 1, 1, 4, 4, 32, 16, 16},
                                         BadImage{"ZeroWidth", 2, 0, 0, 4, 32, 16, 16},
                                         BadImage{"AboveTheLargestTexture", 2, 0, -1, 4, 32, 16, 16},
                                         BadImage{"SixteenBitPixels", 2, 0, 8, 2, 16, 8, 2}),
                         [](const testing::TestParamInfo<BadImage>& info) { return info.param.name; });

TEST_F(ResourcesTest, MissingImageLeavesAnUntexturedDefault) {
    GlWindow window;
    ASSERT_TRUE(window.ok());
    Resources resources(&settings);
    resources.uploadPendingTextures();
    // A record comes back even without a file, so the pointer can be used at once.
    const Texture* texture = resources.getTexture("nothing.tga");
    EXPECT_EQ(texture->textureId, 0u);
    EXPECT_EQ(texture->width, 16);
    EXPECT_EQ(texture->height, 16);
}

TEST_F(ResourcesTest, A24BitImageUploadsAsRgba) {
    GlWindow window;
    ASSERT_TRUE(window.ok());
    TgaFile rgb;
    rgb.width = 1;
    rgb.height = 1;
    rgb.bitsPerPixel = 24;
    // Blue, green and red in file order, so the texel reads back as 3, 2, 1 with an alpha of 255
    // added.
    rgb.pixels = {1, 2, 3};
    writeFile(folder.path() / "rgb.tga", rgb.bytes());
    Resources resources(&settings);
    resources.uploadPendingTextures();
    EXPECT_EQ(readBack(*resources.getTexture("rgb.tga")), (std::vector<unsigned char>{3, 2, 1, 255}));
}

// A damaged atlas: fewer pixel bytes than the header claims, down to the bare header of a
// 16384 x 16384 image. Texture name 0, the header's size, and the start goes on.
TEST_F(ResourcesTest, AShortImageIsRejectedWithItsHeadersSize) {
    GlWindow window;
    ASSERT_TRUE(window.ok());
    TgaFile shortFile = positionImage(2, 2);
    shortFile.pixels.resize(8); // only the first row arrived
    writeFile(folder.path() / "short.tga", shortFile.bytes());
    // No pixels are set, so the file is the header alone.
    TgaFile huge;
    huge.width = 16384;
    huge.height = 16384;
    writeFile(folder.path() / "huge.tga", huge.bytes());

    Resources resources(&settings);
    resources.uploadPendingTextures();
    const Texture* shortTexture = resources.getTexture("short.tga");
    EXPECT_EQ(shortTexture->textureId, 0u);
    EXPECT_EQ(shortTexture->width, 2);
    EXPECT_EQ(shortTexture->height, 2);
    const Texture* hugeTexture = resources.getTexture("huge.tga");
    EXPECT_EQ(hugeTexture->textureId, 0u);
    // Holds where the largest texture is at least 16384. Above the limit the size would fall back
    // to 16 x 16.
    EXPECT_EQ(hugeTexture->width, 16384);
    EXPECT_EQ(hugeTexture->height, 16384);
}

// Windows has no named pipes of this kind; its file code checks the handle's type instead.
#ifndef _WIN32
// Named pipes where media should be would hang the start (the writer here hands over a valid
// file as soon as a reader comes, so a reader that took the pipe would get the media).
TEST_F(ResourcesTest, MediaThatAreNotRegularFilesAreNotRead) {
    GlWindow window;
    ASSERT_TRUE(window.ok());
    const NamedPipe image(folder.withSlash() + "pipe.tga", positionImage(4, 4).bytes());
    // The macro is a string literal joined to the name by the compiler, so it must end in a slash.
    // A real sound makes a wrong read show up as a sound that is not empty.
    const NamedPipe sound(folder.withSlash() + "pipe.ogg", readBytes(QUORVEL_RESOURCES_DIR "click.ogg"));
    ASSERT_TRUE(image.ok());
    ASSERT_TRUE(sound.ok());
    // The link itself is no pipe but leads to one, so the check has to look at what the link
    // points to.
    std::filesystem::create_symlink(folder.path() / "pipe.ogg", folder.path() / "link.ogg");

    Resources resources(&settings);
    resources.uploadPendingTextures();
    const Texture* texture = resources.getTexture("pipe.tga");
    EXPECT_EQ(texture->textureId, 0u);
    EXPECT_EQ(texture->width, 16);
    EXPECT_TRUE(resources.sounds[static_cast<std::size_t>(resources.getSound("pipe"))]->empty());
    EXPECT_TRUE(resources.sounds[static_cast<std::size_t>(resources.getSound("link"))]->empty());
}
#endif

TEST_F(ResourcesTest, SoundRequestedTwiceIsOneIndexLoadedOnce) {
    // This test needs real sounds, so it leaves the temporary folder for the resources folder.
    settings.resourcesFolder = QUORVEL_RESOURCES_DIR;
    Resources resources(&settings);
    const int mark = resources.getSound("mark");
    const int click = resources.getSound("click");
    EXPECT_EQ(resources.getSound("mark"), mark);
    EXPECT_NE(click, mark);
    // Names stand in the order of first request, and the repeated "mark" adds none. An index is a
    // position in this order: mark is 0 and click is 1.
    EXPECT_EQ(resources.soundNames, (std::vector<std::string>{"mark", "click"}));
    ASSERT_EQ(resources.sounds.size(), 2u);
    EXPECT_FALSE(resources.sounds[mark]->empty());
}

TEST_F(ResourcesTest, MissingSoundIsAValidSilentIndex) {
    Resources resources(&settings);
    const int index = resources.getSound("nothing");
    // A failed load still takes the next index, here the first, so a caller can keep and play it
    // like any other.
    EXPECT_EQ(index, 0);
    ASSERT_EQ(resources.sounds.size(), 1u);
    EXPECT_TRUE(resources.sounds[0]->empty());
    // There is no result to compare: both calls pass by returning. The first plays an empty sound,
    // the second an index beyond the single entry.
    resources.playSound(index);
    resources.playSound(7); // an index never handed out is ignored
}

} // namespace
