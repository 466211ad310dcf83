#pragma once

#include <string>

// One image of the resources folder. The record stays at its address until the Resources
// are destroyed.
struct Texture {
    unsigned textureId = 0; // GL texture name; 0 until uploaded
    std::string path;
    int height = 16; // from the image header once read
    int width = 16;
};
