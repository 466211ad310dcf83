#pragma once

// The values of the game's answers to the page's questions (GameMainWeb.cpp), which the page
// reads from its facts (tools/PageFacts.cpp writes them into facts.js).

// What a tap at the cursor would reach (quorvelTapTarget).
enum class TapTarget : int {
    // The ray has not been aimed at the cursor yet (the next frame aims it).
    NotAimed = -1,
    // A screen's own buttons (a menu, the end of a game), which a tap always left-clicks.
    Screen = 0,
    // The board of a running game, where "Tap marks" decides.
    Board = 1,
    // A number on that board the game can open around (its marks equal it and a box is left
    // to open): the page sends the middle button.
    Number = 2,
    // The board before the first reveal, where nothing can be marked yet and a tap reveals.
    UnplayedBoard = 3,
};

// The bits of what a reload would cost now (quorvelAtStake).
namespace AtStake {
// An option changed since data.bin last reached the browser's storage (or since the start,
// when nothing has reached it).
inline constexpr int optionChange = 1;
// A best time, likewise.
inline constexpr int bestTime = 2;
// The game under way (the clock running).
inline constexpr int gameUnderWay = 4;
} // namespace AtStake
