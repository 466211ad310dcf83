/*
 * Shows the start screen, whose buttons open the other menus or quit and whose layout follows the
 * window size.
 */
#pragma once

#include "gui/View.h"

namespace Gui {

class MainMenuView : public View {
public:
    explicit MainMenuView(Application& app);

    void back() override;
    void layout() override;

    Button exitButton;
    Button optionsButton;
    Button playButton;
    Button recordsButton;
    Label titleLabel;
    Label versionLabel;
};

} // namespace Gui
