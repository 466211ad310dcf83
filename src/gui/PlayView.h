/*
 * Keeps the clock and bomb count current and raises the overlay when the game ends. Until then its
 * mouse handlers return false, which leaves the input to the board, and update() switches between
 * both displays.
 */
#pragma once

#include "gui/View.h"

namespace Gui {

// The head-up display while playing, and the end-of-game overlay.
class PlayView : public View {
public:
    explicit PlayView(Application& app);

    void back() override;
    bool onKey(int key, int scancode, int action, int mods) override;
    bool onMouseButton(int button, int action) override;
    bool onCursorMove(float x, float y) override;
    bool onScroll(float dy) override;
    void layout() override;
    void update(double dt) override;

    void playAgain();

    Label bombsLabel;
    Label resultLabel;
    Button playAgainButton;
    Label recordLabel;
    Label timeLabel;

private:
    void buildOverlay();
    void hideOverlay();
};

} // namespace Gui
