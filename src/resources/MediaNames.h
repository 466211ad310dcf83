#pragma once

#include <array>

// The names of the game's media in its Resources folder, as the game requests them and the
// media generator writes them.
namespace Media {

inline constexpr const char* atlasFile = "textures.tga";
inline constexpr const char* fontFile = "font.bin";

// Sounds are requested by name; each is the file of that name with soundExtension.
inline constexpr const char* soundExtension = ".ogg";
inline constexpr const char* markSound = "mark";
inline constexpr const char* revealSound = "reveal";
inline constexpr const char* unmarkSound = "unmark";
inline constexpr const char* clickSound = "click";
inline constexpr const char* hoverSound = "hover";
inline constexpr const char* defeatSound = "defeat";
inline constexpr const char* victorySound = "victory";

// Every sound, in the order a starting game requests them (the board's, the screens', the
// Application's).
inline constexpr std::array<const char*, 7> soundNames{markSound,  revealSound, unmarkSound, clickSound,
                                                       hoverSound, defeatSound, victorySound};

} // namespace Media
