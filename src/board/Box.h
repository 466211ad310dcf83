#pragma once

#include "math/Vec3.h"

#include <array>
#include <bit>
#include <cstdint>

struct Settings;
enum class ColourblindMode : std::int32_t;
struct Camera;
struct Texture;

// The atlas "textures.tga" shared by every box: requested from the Resources by the first
// Board::setup after an Application is built, and null again when that Application (whose
// Resources own the texture) goes away. Null before that.
extern Texture* atlasTexture;

// One cell of the grid. Plain record, stored by value in Board::boxes. The fields the hover
// refresh reads on every box (the state, the looks inputs then the cube corners) come first,
// so that pass over the whole block touches as few cache lines of each record as it can.
struct Box {
    bool labelDirty = false;
    bool bomb = false;
    bool marked = false;
    bool safe = false;
    bool revealed = false;
    bool hovered = false;
    int bombNeighbours = 0;
    int markedNeighbours = 0;
    Settings* settings = nullptr;
    Vec3 center{};
    float size = 0.0f;
    // Everything updateAppearance reads, as it was at its last call. The hover refresh passes
    // over a box whose inputs are unchanged since, as recomputing would write the same values.
    struct AppearanceInputs {
        bool computed = false;
        bool revealed = false;
        bool bomb = false;
        bool marked = false;
        bool hovered = false;
        bool shrinkMarkedBoxes = false;
        int bombNeighbours = 0;
        ColourblindMode colourblindMode{};
        int atlasWidth = 0;
        const Settings* settings = nullptr;
        Vec3 center{};
        float size = 0.0f;
    };
    AppearanceInputs appearanceInputs{};

    std::array<Vec3, 8> cubeCorners{};
    std::array<Vec3, 4> labelCorners{};
    Vec3 color{};
    struct TexCoord {
        float u = 0.0f;
        float v = 0.0f;
    };
    std::array<TexCoord, 4> texCoords{};
    // Colour, atlas tile and cube corners from the box's state and the display options
    // (box looks), with the half-texel inset taken from the atlas width.
    void updateAppearance();
    // The inputs of updateAppearance as they are now.
    AppearanceInputs currentAppearanceInputs() const;
    // The inputs that come from the display options and the atlas rather than from the box.
    struct SharedAppearanceInputs {
        const Settings* settings = nullptr;
        bool shrinkMarkedBoxes = false;
        ColourblindMode colourblindMode{};
        int atlasWidth = 0;
    };
    static SharedAppearanceInputs sharedAppearanceInputs(const Settings* settings);
    // Whether currentAppearanceInputs() differs from appearanceInputs, without building the
    // record, floats bit for bit; now holds the shared inputs as they are now, for boxes with
    // settings now.settings (any other box reads its own).
    bool appearanceInputsChanged(const SharedAppearanceInputs& now) const {
        if (settings != now.settings) {
            return appearanceInputsChanged(sharedAppearanceInputs(settings));
        }
        const AppearanceInputs& was = appearanceInputs;
        return !was.computed || was.revealed != revealed || was.bomb != bomb || was.marked != marked ||
               was.hovered != hovered || was.bombNeighbours != bombNeighbours || was.settings != settings ||
               was.shrinkMarkedBoxes != now.shrinkMarkedBoxes || was.colourblindMode != now.colourblindMode ||
               was.atlasWidth != now.atlasWidth || !sameBits(was.center, center) || !sameBits(was.size, size);
    }
    // Floats compared bit for bit: the same bits give the same looks (a zero's sign or a NaN
    // included), and the comparison needs no floating-point unit.
    static bool sameBits(float a, float b) {
        return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
    }
    static bool sameBits(const Vec3& a, const Vec3& b) {
        return sameBits(a.x, b.x) && sameBits(a.y, b.y) && sameBits(a.z, b.z);
    }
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
    // The faces given by the mask as quads in the given colour, inside a quad batch that the
    // caller begins and ends (board drawing).
    void drawCube(const Vec3& colour, unsigned faces = AllFaces) const;
    // The camera-facing label quad (board drawing).
    void updateLabel(const Camera& camera);
    // Distance along the ray to the nearest of the twelve triangles, or -1 (picking).
    float intersect(const Vec3& origin, const Vec3& direction) const;
};
