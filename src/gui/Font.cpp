/*
 * Fills the process-wide font state that labels lay out and draw with: the atlas texture from
 * Resources and the glyph advances from a file.
 */
#include "gui/Font.h"

#include "app/Settings.h"
#include "platform/Files.h"
#include "resources/MediaNames.h"
#include "resources/Resources.h"

#include <vector>

namespace Font {

Texture* fontTexture = nullptr;
std::array<std::int8_t, Atlas::advanceCount> glyphAdvances{};

namespace {

void readAdvances(const std::string& path) {
    std::vector<unsigned char> bytes;
    // If the read fails, the advances keep their earlier values.
    if (Files::readRegularFile(path, glyphAdvances.size(), bytes)) {
        setAdvances(bytes.data(), bytes.size());
    }
}

} // namespace

void setAdvances(const unsigned char* bytes, std::size_t size) {
    for (std::size_t i = 0; i < glyphAdvances.size() && i < size; ++i) {
        // Bytes are taken as signed, so 255 becomes an advance of -1.
        glyphAdvances[i] = static_cast<std::int8_t>(bytes[i]);
    }
}

void load(Resources& resources) {
    // The texture pointer doubles as the loaded flag.
    if (fontTexture != nullptr) {
        return;
    }
    fontTexture = resources.getTexture(Media::atlasFile);
    readAdvances(resources.settings->resourcesFolder + Media::fontFile);
}

} // namespace Font
