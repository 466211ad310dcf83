#pragma once

#include "support/GameModel.h"
#include "support/GameSession.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>

// Plays the seeded game through real input, keeping a GameModel in step with it: the model
// says where to click and what the screen must show afterwards.
class Player {
public:
    explicit Player(std::uint32_t seed, std::map<std::string, std::optional<std::string>> env = {});

    // Starts (or, after an exit, starts again) the game on the same data folder.
    bool start();

    // The middle of a widget's text box, as the model lays it out.
    static Pixel centreOf(const Gui::Label& widget);
    // Moves the pointer there and waits until the game has drawn frames with it.
    void pointAt(Pixel pixel);
    // Points at the widget and clicks it (X button 1 left, 3 right).
    void clickWidget(const Gui::Label& widget, int button = 1);
    // Presses keys with the pointer resting on the window, then lets frames pass.
    void press(const std::string& keys);
    // Lets the game draw a few frames, so that input sent so far has taken effect.
    void settle(int frames = 3);

    // Main menu: Play, then the difficulty; the model follows.
    void startGame(int difficulty = 0);
    // Holds the Expand key until the boxes stand as far apart as they go.
    void spreadBoxes();

    // Left or right click on a box, in the game and in the model. False when the box cannot
    // be reached from the current camera.
    bool revealBox(int index);
    bool markBox(int index);
    // A middle click on the revealed number (opening around it), in the game and in the
    // model. False when no pixel has it as its target.
    bool openAround(int number);
    // A first reveal on the box nearest the camera that can be reached; returns its index.
    int revealFirstBox();
    // Reveals every safe box and marks every bomb; false if some box cannot be reached.
    bool playToWin();
    // The index of a bomb that can be clicked, or -1.
    int reachableBomb();

    // A screenshot after the game has drawn what was sent so far.
    Image look(const std::string& name);
    // Whether the screenshot shows the label's text in the colour (or in one of the colours)
    // where the model lays it out; the message gives the match numbers either way.
    testing::AssertionResult shows(const Image& image, const Gui::Label& label, const Vec3& colour) const;
    testing::AssertionResult shows(const Image& image, const Gui::Label& label,
                                   std::initializer_list<Vec3> colours) const;

    // The game time shown by the in-game screen, found by laying out every candidate text
    // "Time:..." from 0 to `limit` seconds and matching it with the screenshot.
    std::optional<double> readClock(const Image& image, double limit = 120.0);

    GameSession game;
    GameModel model;
    TextMatcher text;

private:
    bool clickBox(int index, int xButton);
};
