// Makes the game's media: the texture atlas, the glyph advances and the sound clips.
// Usage: quorvel_media_generator <output folder> <text font file> <digit font file>
//        [icon.png [icon.ico [icon folder]]]
// The icon folder gets the icon painted at each size menus, software centres and the web app
// use (<size>.png) and the web app's maskable icons (maskable-<size>.png).

#include "BoxTiles.h"
#include "Canvas.h"
#include "Glyphs.h"
#include "Icon.h"
#include "OggWriter.h"
#include "Sounds.h"

#include "resources/AtlasLayout.h"
#include "resources/MediaNames.h"

#include <cstdio>
#include <exception>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int atlasSize = Atlas::tilesPerRow * GlyphCells::cell;
// The hicolor theme's sizes from menus to software centres, and the web app's 192.
constexpr int iconSizes[] = {32, 48, 64, 128, 192, 256, 512};
constexpr int maskableIconSizes[] = {192, 512};

std::string asFolder(std::string folder) {
    if (!folder.empty() && folder.back() != '/') {
        folder += '/';
    }
    return folder;
}

// Replaces an existing file. Closing before the test matters: buffered bytes may fail only when
// flushed, and a failed open or write leaves the stream in the same failed state, so one check
// covers all three.
void writeFile(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (!file) {
        throw std::runtime_error("cannot write " + path);
    }
}

// Negative advances keep their bit pattern: -1 is stored as 255.
std::vector<unsigned char> toBytes(const std::vector<signed char>& values) {
    return {values.begin(), values.end()};
}

// The widest options row must fit the 630 pixels between the row edges at 640 x 640.
void reportFit(const std::vector<signed char>& advances) {
    const float caption = textWidth("Colourblind Mode", advances, 48.0f);
    const float value = textWidth("Use Colours & Symbols", advances, 48.0f);
    std::printf("media: widest options row at size 48: %.1f + %.1f = %.1f of 630 pixels\n", caption, value,
                caption + value);
    // Stricter than the printed 630: at least 32 pixels must remain free, so a total of 610 is
    // rejected. The widths are printed first and can be seen even when this throws.
    if (caption + value > 630.0f - 32.0f) {
        throw std::runtime_error("the options texts do not fit the screen");
    }
}

void generate(const std::string& folder, const std::string& textFontPath, const std::string& digitFontPath,
              const std::string& iconPath, const std::string& windowsIconPath,
              const std::string& iconFolder) {
    const FontFile textFont(textFontPath);
    const FontFile digitFont(digitFontPath);
    std::printf("media: text font %s, digits %s\n", textFont.familyName().c_str(),
                digitFont.familyName().c_str());

    Canvas atlas(atlasSize, atlasSize);
    paintBoxTiles(atlas, digitFont);
    const std::vector<signed char> advances = paintGlyphTiles(atlas, textFont);
    reportFit(advances);
    writeFile(folder + Media::atlasFile, atlas.toTga());
    writeFile(folder + Media::fontFile, toBytes(advances));
    if (!iconPath.empty()) {
        const Canvas icon = paintIcon(atlas);
        writeFile(iconPath, toPng(icon));
        if (!windowsIconPath.empty()) {
            writeFile(windowsIconPath, toIco(icon));
        }
        if (!iconFolder.empty()) {
            for (int size : iconSizes) {
                writeFile(iconFolder + std::to_string(size) + ".png", toPng(paintIcon(atlas, size)));
            }
            for (int size : maskableIconSizes) {
                writeFile(iconFolder + "maskable-" + std::to_string(size) + ".png",
                          toPng(paintIcon(atlas, size, true)));
            }
        }
    }

    int serial = 0x51750001;
    for (const SoundClip& clip : makeSounds()) {
        writeFile(folder + clip.name + Media::soundExtension, encodeOgg(clip.samples, soundRate, serial++));
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4 || argc > 7) {
        std::fprintf(
            stderr,
            "usage: %s <output folder> <text font> <digit font> [icon.png [icon.ico [icon folder]]]\n",
            argv[0]);
        return 2;
    }
    try {
        generate(asFolder(argv[1]), argv[2], argv[3], argc >= 5 ? argv[4] : "", argc >= 6 ? argv[5] : "",
                 argc == 7 ? asFolder(argv[6]) : "");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "media generator: %s\n", error.what());
        return 1;
    }
    return 0;
}
