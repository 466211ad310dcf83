#include "gui/Font.h"

namespace Font {
Texture* fontTexture = nullptr;
std::array<std::int8_t, 103> glyphAdvances{};
void load(Resources&) {}
} // namespace Font
