#pragma once

#include "Canvas.h"

#include <vector>

// The icon: a block of boxes with the game's bomb on top on a rounded sand square, painted at
// size x size with the bomb tile taken from the finished atlas. A maskable icon (for a web
// app's launcher, which cuts its own circle or squircle out of it) fills the whole square with
// sand and keeps the block and bomb inside the central circle of 40 % of its size.
Canvas paintIcon(const Canvas& atlas, int size = 256, bool maskable = false);

// The canvas as a PNG file (8-bit RGBA, stored deflate blocks: no compression library).
std::vector<unsigned char> toPng(const Canvas& canvas);

// The icon as a Windows .ico file: 16, 32 and 48 pixels as 32-bit bitmaps (scaled down from
// the canvas), and the full canvas as a PNG entry.
std::vector<unsigned char> toIco(const Canvas& canvas);
