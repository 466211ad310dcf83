/*
 * Turns a box's state and the display settings into cube corners, a colour and four texture
 * coordinates, all stored back in the box. updateAppearance drives the work: it picks a tile
 * number and a colour from the tables here and has tileCoords or bombCoords turn the tile into an
 * atlas rectangle. The stored values stay as they were when a flag, the centre or the size
 * changes, until updateAppearance runs again.
 */
#include "board/Box.h"

#include "app/Settings.h"
#include "resources/AtlasLayout.h"
#include "resources/Texture.h"

Texture* atlasTexture = nullptr;

namespace {

constexpr int tilesPerRow = Atlas::tilesPerRow;
constexpr int bombTile = 10;

// Revealed boxes by bombNeighbours 1 to 6.
constexpr Vec3 numberColours[6] = {
    {0.5f, 0.0f, 1.0f}, {0.25f, 0.25f, 1.0f}, {0.0f, 0.5f, 0.0f},
    {1.0f, 1.0f, 0.0f}, {1.0f, 0.5f, 0.0f},   {0.75f, 0.0f, 0.0f},
};

// Unrevealed boxes with colours on, by tile: plain, hovered, marked, marked and hovered.
constexpr Vec3 unrevealedColours[4] = {
    {1.0f, 1.0f, 1.0f}, {0.0f, 0.5f, 0.0f}, {0.75f, 0.0f, 0.0f}, {1.0f, 0.5f, 0.0f}};

constexpr Vec3 white{1.0f, 1.0f, 1.0f};

// Falls back to 16 while there is no atlas, so that the division in tileCoords stays defined.
float atlasWidth() {
    return atlasTexture != nullptr ? static_cast<float>(atlasTexture->width) : 16.0f;
}

// Tile t of the top row of the atlas. The half-texel inset keeps nearest filtering from
// picking up the neighbouring tile's edge texels.
std::array<Box::TexCoord, 4> tileCoords(int t) {
    // Half a texel as a fraction of the width: 0.5 / 256, about 0.002, for an atlas 256 wide. The
    // same value insets v, so it relies on a square atlas.
    const float e = 0.5f / atlasWidth();
    const float uMin = static_cast<float>(t) / tilesPerRow + e;
    const float uMax = static_cast<float>(t + 1) / tilesPerRow - e;
    const float vMin = 15.0f / tilesPerRow + e;
    const float vMax = 1.0f - e;
    return {{{uMin, vMin}, {uMax, vMin}, {uMax, vMax}, {uMin, vMax}}};
}

std::array<Box::TexCoord, 4> bombCoords() {
    const float uMin = static_cast<float>(bombTile) / tilesPerRow;
    const float uMax = static_cast<float>(bombTile + 1) / tilesPerRow;
    return {{{uMin, 0.9375f}, {uMax, 0.9375f}, {uMax, 1.0f}, {uMin, 1.0f}}};
}

} // namespace

std::array<Vec3, 8> cornersAround(const Vec3& c, float h) {
    return {{{c.x - h, c.y - h, c.z - h},
             {c.x + h, c.y - h, c.z - h},
             {c.x + h, c.y + h, c.z - h},
             {c.x - h, c.y + h, c.z - h},
             {c.x - h, c.y - h, c.z + h},
             {c.x + h, c.y - h, c.z + h},
             {c.x + h, c.y + h, c.z + h},
             {c.x - h, c.y + h, c.z + h}}};
}

void Box::updateAppearance() {
    const bool shrink = !revealed && marked && settings != nullptr && settings->shrinkMarkedBoxes;
    // The second argument is a half extent: a box of size 1 reaches 0.5 either way from its
    // centre, or 0.25 when shrunk, which halves each edge.
    cubeCorners = cornersAround(center, size * (shrink ? 0.25f : 0.5f));

    if (!revealed) {
        const ColourblindMode mode =
            settings != nullptr ? settings->colourblindMode : ColourblindMode::UseColours;
        const bool coloursOn =
            mode == ColourblindMode::UseColours || mode == ColourblindMode::UseColoursAndSymbols;
        const bool symbolsOn =
            mode == ColourblindMode::UseColoursAndSymbols || mode == ColourblindMode::UseSymbols;
        // Mark counts 2 and hover counts 1, so a marked box under the pointer gets 3, the last
        // entry of unrevealedColours. The same number is the tile when symbols are on.
        const int state = (marked ? 2 : 0) + (hovered || aroundHovered ? 1 : 0);
        color = coloursOn ? unrevealedColours[state] : white;
        texCoords = tileCoords(symbolsOn ? state : 0);
    } else if (!bomb) {
        // Counts 0 to 6 take tiles 3 to 9, ending just before bombTile. Two bomb neighbours give
        // tile 5 and numberColours[1]; zero has no table entry and leaves color unchanged.
        texCoords = tileCoords(bombNeighbours + 3);
        if (bombNeighbours >= 1 && bombNeighbours <= 6) {
            color = numberColours[bombNeighbours - 1];
        }
    } else {
        texCoords = bombCoords();
        color = white;
    }
}
