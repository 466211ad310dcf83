#pragma once

#include "Canvas.h"

#include <vector>

// The desktop icon: a block of boxes with the game's bomb on top, painted at 256 x 256 with
// the bomb tile taken from the finished atlas.
Canvas paintIcon(const Canvas& atlas);

// The canvas as a PNG file (8-bit RGBA, stored deflate blocks: no compression library).
std::vector<unsigned char> toPng(const Canvas& canvas);

// The icon as a Windows .ico file: 16, 32 and 48 pixels as 32-bit bitmaps (scaled down from
// the canvas), and the full canvas as a PNG entry.
std::vector<unsigned char> toIco(const Canvas& canvas);
