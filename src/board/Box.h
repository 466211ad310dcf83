#pragma once

#include "math/Vec3.h"

#include <array>
#include <cstdint>

struct Settings;
enum class ColourblindMode : std::int32_t;
struct Camera;
struct Texture;

// The atlas "textures.tga" shared by every box: requested from the Resources by the first
// Board::setup after an Application is built, and null again when that Application (whose
// Resources own the texture) goes away. Null before that.
extern Texture* atlasTexture;

// The eight corners of the cube of half extent h around c, numbered as a box's cubeCorners.
std::array<Vec3, 8> cornersAround(const Vec3& c, float h);

// One cell of the grid. Plain record, stored by value in Board::boxes.
struct Box {
    bool labelDirty = false;
    bool bomb = false;
    bool marked = false;
    bool safe = false;
    bool revealed = false;
    int bombNeighbours = 0;
    int markedNeighbours = 0;
    std::array<Vec3, 4> labelCorners{};
    std::array<Vec3, 8> cubeCorners{};
    Vec3 color{};
    bool hovered = false;
    // Shows the hovered look while the middle button is held over a number this box borders
    // (opening around a number); `hovered` stays the box under the pointer alone.
    bool aroundHovered = false;
    Settings* settings = nullptr;
    Vec3 center{};
    float size = 0.0f;
    struct TexCoord {
        float u = 0.0f;
        float v = 0.0f;
    };
    std::array<TexCoord, 4> texCoords{};

    // Colour, atlas tile and cube corners from the box's state and the display options
    // (box looks), with the half-texel inset taken from the atlas width.
    void updateAppearance();
    // Bits of drawCube's face mask, one per face of the cube.
    enum Face : unsigned {
        PlusZ = 1u << 0,
        PlusX = 1u << 1,
        MinusZ = 1u << 2,
        MinusX = 1u << 3,
        PlusY = 1u << 4,
        MinusY = 1u << 5,
        AllFaces = 0x3Fu,
    };
    // The faces given by the mask as one quad batch in the given colour (board drawing).
    void drawCube(const Vec3& colour, unsigned faces = AllFaces) const;
    // The camera-facing label quad (board drawing).
    void updateLabel(const Camera& camera);
    // Distance along the ray to the nearest of the twelve triangles, or -1 (picking).
    float intersect(const Vec3& origin, const Vec3& direction) const;
};
