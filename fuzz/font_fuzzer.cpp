// font.bin of any length, then a label laid out with any text, any size (every float bit
// pattern) and any alignment code, -1 and codes above 8 included. Input: 4 bytes of size,
// 4 bytes of alignment, 1 byte of font length (times 2, so up to 510 bytes: short files and
// ones longer than the 103 advances), the font bytes, then the text.
#include "app/Settings.h"
#include "gui/Font.h"
#include "gui/Label.h"
#include "resources/Resources.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

Settings* settings = nullptr;
Resources* resources = nullptr;

int drawableCount(const std::string& text) {
    int count = 0;
    for (const char c : text) {
        const auto ch = static_cast<unsigned char>(c);
        count += ch >= 33 && ch <= 126 ? 1 : 0;
    }
    return count;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // No sound device: the label's media come from a folder that holds none.
    setenv("ALSOFT_DRIVERS", "null", 1);
    settings = new Settings;
    settings->resourcesFolder = "/nonexistent/";
    resources = new Resources(settings);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    if (size < 9) {
        return -1;
    }
    float labelSize = 0.0f;
    std::int32_t alignment = 0;
    std::memcpy(&labelSize, data, 4);
    std::memcpy(&alignment, data + 4, 4);
    std::size_t fontLength = static_cast<std::size_t>(data[8]) * 2;
    data += 9;
    size -= 9;
    fontLength = fontLength < size ? fontLength : size;
    Font::glyphAdvances = {};
    Font::setAdvances(data, fontLength);
    Gui::Label label(*resources);
    label.size = labelSize;
    label.alignment = static_cast<Gui::Alignment>(alignment);
    label.position = {320.0f, 320.0f};
    label.text.assign(reinterpret_cast<const char*>(data + fontLength), size - fontLength);
    label.layoutText();
    const int glyphs = drawableCount(label.text);
    if (label.glyphCount != glyphs || label.vertices.size() != 8 * static_cast<std::size_t>(glyphs) ||
        label.texCoords.size() != 8 * static_cast<std::size_t>(glyphs) || label.width < 0.0f) {
        std::abort();
    }
    return 0;
}
