#pragma once

#include "math/Vec3.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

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
    // Laid out like the box's own fields from labelDirty to size, each input where the box
    // keeps the field it copies (computed, shrinkMarkedBoxes and colourblindMode take the
    // places of labelDirty, safe and markedNeighbours), so the two compare word by word.
    struct AppearanceInputs {
        bool computed = false;
        bool bomb = false;
        bool marked = false;
        bool shrinkMarkedBoxes = false;
        bool revealed = false;
        bool hovered = false;
        int bombNeighbours = 0;
        ColourblindMode colourblindMode{};
        const Settings* settings = nullptr;
        Vec3 center{};
        float size = 0.0f;
        int atlasWidth = 0;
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
    // The eight bytes at offset of the record at p.
    static std::uint64_t word(const void* p, std::size_t offset) {
        std::uint64_t w;
        std::memcpy(&w, static_cast<const unsigned char*>(p) + offset, sizeof w);
        return w;
    }
    // Eight bytes in memory order as one word.
    static constexpr std::uint64_t bytes(std::array<std::uint8_t, 8> b) {
        return std::bit_cast<std::uint64_t>(b);
    }
    // Whether currentAppearanceInputs() differs from appearanceInputs, without building the
    // record, floats bit for bit; now holds the shared inputs as they are now, for boxes with
    // settings now.settings (any other box reads its own).
    bool appearanceInputsChanged(const SharedAppearanceInputs& now) const {
        if (settings != now.settings) {
            return appearanceInputsChanged(sharedAppearanceInputs(settings));
        }
        // Eight bytes at a time: the state bytes, the neighbour count with the colour mode,
        // the settings, and the centre with the size. Floats compare bit for bit: the same
        // bits give the same looks (a zero's sign or a NaN included). The two bytes after the
        // state flags hold no field and are masked out.
        const AppearanceInputs& was = appearanceInputs;
        constexpr std::uint64_t stateFlags = bytes({0, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0, 0});
        constexpr std::uint64_t storedFlags = bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0});
        constexpr std::uint64_t computedFlag = bytes({1, 0, 0, 0, 0, 0, 0, 0});
        constexpr std::uint64_t shrinkFlag = bytes({0, 0, 0, 1, 0, 0, 0, 0});
        const std::uint64_t flags =
            (word(this, 0) & stateFlags) | computedFlag | (now.shrinkMarkedBoxes ? shrinkFlag : 0);
        const std::uint64_t counts = std::bit_cast<std::uint64_t>(
            std::array<std::int32_t, 2>{bombNeighbours, static_cast<std::int32_t>(now.colourblindMode)});
        const std::uint64_t differ = (flags ^ (word(&was, 0) & storedFlags)) | (counts ^ word(&was, 8)) |
                                     (word(this, 16) ^ word(&was, 16)) | (word(this, 24) ^ word(&was, 24)) |
                                     (word(this, 32) ^ word(&was, 32)) |
                                     static_cast<std::uint32_t>(was.atlasWidth ^ now.atlasWidth);
        return differ != 0;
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
    // The faces given by the mask as one quad batch in the given colour (board drawing).
    void drawCube(const Vec3& colour, unsigned faces = AllFaces) const;
    // The camera-facing label quad (board drawing).
    void updateLabel(const Camera& camera);
    // Distance along the ray to the nearest of the twelve triangles, or -1 (picking).
    float intersect(const Vec3& origin, const Vec3& direction) const;
};

// The word-by-word comparison of appearanceInputsChanged relies on these places.
static_assert(offsetof(Box, bomb) == offsetof(Box::AppearanceInputs, bomb) &&
              offsetof(Box, marked) == offsetof(Box::AppearanceInputs, marked) &&
              offsetof(Box, revealed) == offsetof(Box::AppearanceInputs, revealed) &&
              offsetof(Box, hovered) == offsetof(Box::AppearanceInputs, hovered) &&
              offsetof(Box::AppearanceInputs, computed) == 0 &&
              offsetof(Box::AppearanceInputs, shrinkMarkedBoxes) == 3 && offsetof(Box, hovered) == 5 &&
              offsetof(Box, bombNeighbours) == 8 && offsetof(Box::AppearanceInputs, bombNeighbours) == 8 &&
              offsetof(Box::AppearanceInputs, colourblindMode) == 12 && offsetof(Box, settings) == 16 &&
              offsetof(Box::AppearanceInputs, settings) == 16 && offsetof(Box, center) == 24 &&
              offsetof(Box::AppearanceInputs, center) == 24 && offsetof(Box, size) == 36 &&
              offsetof(Box::AppearanceInputs, size) == 36 && sizeof(Box::AppearanceInputs) >= 40 &&
              sizeof(bool) == 1 && sizeof(ColourblindMode) == 4);
