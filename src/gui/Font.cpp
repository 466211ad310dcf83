#include "gui/Font.h"

#include "app/Settings.h"
#include "resources/Resources.h"

#include <fstream>

namespace Font {

Texture* fontTexture = nullptr;
std::array<std::int8_t, 103> glyphAdvances{};

namespace {

// Entries the file does not reach stay as they were (zero for a fresh font).
void readAdvances(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return;
    }
    for (std::int8_t& advance : glyphAdvances) {
        char byte = 0;
        if (!file.get(byte)) {
            break;
        }
        advance = static_cast<std::int8_t>(byte);
    }
}

} // namespace

void load(Resources& resources) {
    if (fontTexture != nullptr) {
        return;
    }
    fontTexture = resources.getTexture("textures.tga");
    readAdvances(resources.settings->resourcesFolder + "font.bin");
}

} // namespace Font
