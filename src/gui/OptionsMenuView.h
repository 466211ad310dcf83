/*
 * Lets the player change the settings, one row per option, with a tooltip for the selected row.
 * Input reaches a row's button through onKey() or the base class, and the button calls one of the
 * step functions here or a toggle of the Application.
 */
#pragma once

#include "gui/View.h"

namespace Gui {

class OptionsMenuView : public View {
public:
    explicit OptionsMenuView(Application& app);

    void back() override;
    bool onKey(int key, int scancode, int action, int mods) override;
    void layout() override;
    void update(double dt) override;

    void increaseVolume();
    void decreaseVolume();
    void nextDragButton();
    void previousDragButton();
    void increaseThreshold();
    void decreaseThreshold();
    void increaseSensitivity();
    void decreaseSensitivity();

    Button backButton;
    // Index of Back within buttons, set by the constructor; onKey() uses it to keep Left and Right
    // from activating Back.
    int backIndex = 0;
    Button cameraModeButton;
    Label cameraModeValue;
    Button colourblindButton;
    Label colourblindValue;
    Button cameraDragButtonButton;
    Label cameraDragButtonValue;
    Button sensitivityButton;
    Label sensitivityValue;
    Button thresholdButton;
    Label thresholdValue;
    Button saturatedButton;
    Label saturatedValue;
    Label titleLabel;
    Button shrinkButton;
    Label shrinkValue;
    Button volumeButton;
    Label volumeValue;
    Label tooltipLabel;
    Button wireframeButton;
    Label wireframeValue;
};

} // namespace Gui
