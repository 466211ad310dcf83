/*
 * Shows the best times of the three difficulties and a Back button that returns to the main menu.
 */
#pragma once

#include "gui/View.h"

namespace Gui {

class RecordsView : public View {
public:
    explicit RecordsView(Application& app);

    void back() override;
    void layout() override;

    Button backButton;
    Label complexLabel;
    Label complexTimeLabel;
    Label mediumLabel;
    Label mediumTimeLabel;
    Label recordsLabel;
    Label simpleLabel;
    Label simpleTimeLabel;
};

} // namespace Gui
