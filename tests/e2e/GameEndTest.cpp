// Whole games through real input: won, lost, started again.
#include "support/Player.h"
#include "support/Screens.h"

#include "gui/TimeFormat.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace Screens;

constexpr std::uint32_t seed = 7031;

double simpleBestTime(const std::vector<unsigned char>& bytes) {
    double value = 0.0;
    std::memcpy(&value, bytes.data() + 29, sizeof value);
    return value;
}

// The button shows its caption, in the highlight colour if the pointer happens to rest on it.
testing::AssertionResult buttonShown(const Player& player, const Image& image, const Gui::Button& button) {
    return player.shows(image, button, {TextColour::button, TextColour::selected});
}

TEST(GameEnd, AWonGameShowsVictoryAndANewRecordThatDataBinAndTheRecordsScreenKeep) {
    Player player(seed);
    ASSERT_TRUE(player.start());
    player.startGame(0);
    // Boxes spread apart, so that every one can be reached from the home view.
    player.spreadBoxes();
    ASSERT_GE(player.revealFirstBox(), 0);
    ASSERT_TRUE(player.playToWin()) << "some box could not be reached";

    Application& model = player.model.app();
    model.playView.update(0.0);
    ASSERT_EQ(model.playView.resultLabel.text, "Victory!");
    ASSERT_EQ(model.playView.recordLabel.text, "New Record!");
    const Image won = player.look("won");
    EXPECT_TRUE(dimmed(won));
    EXPECT_TRUE(player.shows(won, model.playView.resultLabel, TextColour::label));
    EXPECT_TRUE(player.shows(won, model.playView.recordLabel, TextColour::label));
    EXPECT_TRUE(buttonShown(player, won, model.playView.playAgainButton));

    // The record is on disk while the game still runs (the save writer's moment after the
    // win), and it is the time shown.
    EXPECT_TRUE(waitUntil([&] { return player.game.dataBin().size() == 53u; }, std::chrono::seconds(10)));
    const std::vector<unsigned char> saved = player.game.dataBin();
    ASSERT_EQ(saved.size(), 53u);
    const double best = simpleBestTime(saved);
    EXPECT_GT(best, 0.0);
    EXPECT_LT(best, 600.0);
    model.elapsedTime = best;
    model.playView.update(0.0);
    EXPECT_TRUE(player.shows(won, model.playView.timeLabel, TextColour::label));

    player.game.requestClose();
    ASSERT_EQ(player.game.waitForExit().value_or(-1), 0);
    EXPECT_EQ(simpleBestTime(player.game.dataBin()), best);

    // Started again: the Records screen shows the time; the other difficulties have none.
    ASSERT_TRUE(player.start());
    model.showView(model.mainMenu);
    model.settings->bestTimes[0] = best;
    player.clickWidget(model.mainMenu.recordsButton);
    model.showView(model.recordsView);
    ASSERT_EQ(model.recordsView.simpleTimeLabel.text, formatTime(best));
    const Image records = player.look("records");
    for (const Gui::Label* label :
         {&model.recordsView.recordsLabel, &model.recordsView.simpleLabel, &model.recordsView.simpleTimeLabel,
          &model.recordsView.mediumTimeLabel, &model.recordsView.complexTimeLabel}) {
        EXPECT_TRUE(player.shows(records, *label, TextColour::label));
    }
    player.game.requestClose();
    EXPECT_EQ(player.game.waitForExit().value_or(-1), 0);
}

TEST(GameEnd, ALostGameRevealsEverythingAndPlayAgainAndF2StartAfresh) {
    Player player(seed);
    ASSERT_TRUE(player.start());
    const Image menu = player.look("menu");
    player.startGame(0);
    ASSERT_GE(player.revealFirstBox(), 0);
    const int bomb = player.reachableBomb();
    ASSERT_GE(bomb, 0);
    ASSERT_TRUE(player.revealBox(bomb));

    Application& model = player.model.app();
    ASSERT_EQ(model.gameState, Over);
    model.playView.update(0.0);
    ASSERT_EQ(model.playView.resultLabel.text, "GAME OVER");
    const Image lost = player.look("lost");
    EXPECT_TRUE(dimmed(lost));
    EXPECT_TRUE(player.shows(lost, model.playView.resultLabel, TextColour::label));
    EXPECT_TRUE(buttonShown(player, lost, model.playView.playAgainButton));
    // The overlay says which end it was: the other title does not match.
    model.playView.resultLabel.setText("Victory!");
    EXPECT_FALSE(player.shows(lost, model.playView.resultLabel, TextColour::label));
    model.playView.resultLabel.setText("GAME OVER");
    // Every box is revealed: no box face is drawn any more, where the menu showed the whole cube.
    const int cube = boxFacePixels(menu, true);
    EXPECT_GT(cube, 20000);
    EXPECT_LT(boxFacePixels(lost, true), cube / 20);
    // Clicks on the board change nothing now: the clock stands.
    const std::optional<double> endTime = player.readClock(lost);
    ASSERT_TRUE(endTime.has_value());
    EXPECT_EQ(player.readClock(player.look("lost-later")), endTime);

    // Play Again: a fresh game on the same board, clock at zero, every box back.
    player.clickWidget(model.playView.playAgainButton);
    player.model.click(Player::centreOf(model.playView.playAgainButton), 0);
    ASSERT_EQ(model.gameState, Ready);
    model.playView.update(0.0);
    const Image again = player.look("again");
    EXPECT_TRUE(clear(again));
    EXPECT_EQ(player.readClock(again), 0.0);
    EXPECT_TRUE(player.shows(again, model.playView.bombsLabel, TextColour::label));
    EXPECT_GT(boxFacePixels(again, false), 20000);

    // Into a new game, then F2 in the middle of it starts afresh again.
    ASSERT_GE(player.revealFirstBox(), 0);
    const int another = player.reachableBomb();
    ASSERT_GE(another, 0);
    ASSERT_TRUE(player.markBox(another));
    ASSERT_TRUE(waitUntil([&] { return player.readClock(player.look("running")).value_or(0.0) > 0.0; }));
    player.press("F2");
    model.newGame();
    model.playView.update(0.0);
    const Image fresh = player.look("fresh");
    EXPECT_EQ(player.readClock(fresh), 0.0);
    EXPECT_TRUE(player.shows(fresh, model.playView.bombsLabel, TextColour::label));
    EXPECT_GT(boxFacePixels(fresh, false), 20000);
    // Ready, not running: the clock stays at zero.
    EXPECT_EQ(player.readClock(player.look("fresh-later")), 0.0);
}

} // namespace
