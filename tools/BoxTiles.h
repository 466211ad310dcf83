#pragma once

#include "Canvas.h"
#include "Glyphs.h"

// Paints the box tiles of the atlas's top tile row: the four cube faces (plain, hovered,
// marked, marked and hovered), the numbers 1 to 6 and the bomb.
void paintBoxTiles(Canvas& atlas, const FontFile& digitFont);
