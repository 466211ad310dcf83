#include "board/Box.h"

Texture* atlasTexture = nullptr;

void Box::updateAppearance() {}
