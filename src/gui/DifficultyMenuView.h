/*
 * Declares the menu that offers three grid sizes, with the table of their edges and bombs.
 */
#pragma once

#include "gui/View.h"

namespace Gui {

// edge cubed must be at least bombs + 8, as placeBombs keeps eight boxes clear: 64 - 8 = 56 leaves
// room for 16.
struct Difficulty {
    const char* name;
    int edge; // boxes along each axis
    int bombs;
};

// Index 0 "Simple", 1 "Medium", 2 "Complex".
inline constexpr Difficulty difficulties[3] = {{"Simple", 4, 16}, {"Medium", 6, 48}, {"Complex", 8, 128}};

class DifficultyMenuView : public View {
public:
    explicit DifficultyMenuView(Application& app);

    void back() override;
    void layout() override;
    void startGame(int difficultyIndex);

    Button backButton;
    Button complexButton;
    Label difficultyLabel;
    Button mediumButton;
    Button simpleButton;
};

} // namespace Gui
