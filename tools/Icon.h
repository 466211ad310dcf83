#pragma once

#include "Canvas.h"

#include <vector>

// The desktop icon: a block of boxes with the game's bomb on top, painted at 256 x 256 with
// the bomb tile taken from the finished atlas.
Canvas paintIcon(const Canvas& atlas);

// The canvas as a PNG file (8-bit RGBA, stored deflate blocks: no compression library).
std::vector<unsigned char> toPng(const Canvas& canvas);
