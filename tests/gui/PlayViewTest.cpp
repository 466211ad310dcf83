/*
 * Checks the play screen: the bomb count and clock during a game, and the overlay with verdict,
 * record line and Play Again button after it. The fixture starts a Simple game, and tests set the
 * application's state directly instead of playing to an end. Overlay and labels follow that state
 * during a frame, so nearly every check comes after a call to frame, whose argument is the time in
 * seconds that passes. The later tests cover which input reaches the board and which stays with
 * the overlay.
 */
#include "support/GameHarness.h"

#include <gtest/gtest.h>

namespace {

// A Simple game chosen from the difficulty menu, one frame drawn.
class PlayViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(game.started);
        game.moveTo(1.0f, 1.0f);
        app().showView(app().difficultyMenu);
        app().difficultyMenu.simpleButton.onActivate();
        // The labels are filled while a frame runs, so one is needed before a test can read them.
        game.frame();
    }
    Application& app() { return *game.app; }
    Gui::PlayView& view() { return game.app->playView; }

    // The verdict the rules leave when a game ends, and their switch to this screen.
    void endGame(bool won, bool newRecord, double best) {
        app().gameState = Over;
        app().won = won;
        app().newRecord = newRecord;
        // Best times are stored per difficulty, and a negative value means there is none. The
        // overlay itself does not appear until the next frame.
        game.settings.bestTimes[app().difficulty] = best;
        app().showView(view());
    }
    bool overlayShown() {
        return view().dimBackground && view().resultLabel.visible && view().recordLabel.visible &&
               view().playAgainButton.visible;
    }
    // Not simply the opposite of overlayShown: an overlay with some parts visible and some hidden
    // fails both checks.
    bool overlayHidden() {
        return !view().dimBackground && !view().resultLabel.visible && !view().recordLabel.visible &&
               !view().playAgainButton.visible;
    }

    GameHarness game;
};

} // namespace

TEST_F(PlayViewTest, HeadUpDisplayShowsBombsLeftAndTime) {
    EXPECT_EQ(app().currentView, &view());
    EXPECT_TRUE(overlayHidden());
    EXPECT_EQ(view().bombsLabel.text, "Bombs:16");
    EXPECT_EQ(view().timeLabel.text, "Time:00.0");
    EXPECT_FLOAT_EQ(view().bombsLabel.rect.right, 635.0f);
    EXPECT_FLOAT_EQ(view().bombsLabel.rect.top, 5.0f);
    EXPECT_FLOAT_EQ(view().timeLabel.rect.left, 5.0f);
    EXPECT_FLOAT_EQ(view().timeLabel.rect.top, 5.0f);
    EXPECT_EQ(view().timeLabel.size, 48.0f);
}

TEST_F(PlayViewTest, ClockStandsStillUntilTheGameRuns) {
    // The game is still Ready, so these three seconds must not be counted.
    game.frame(3.0);
    EXPECT_EQ(view().timeLabel.text, "Time:00.0");
    app().gameState = Running;
    // 61.25 seconds is one minute and 1.25 seconds. The minutes part appears only once a minute
    // has passed.
    game.frame(61.25);
    EXPECT_EQ(view().timeLabel.text, "Time:01:01.2");
    app().board.bombsLeft = 3;
    game.frame(0.0);
    EXPECT_EQ(view().bombsLabel.text, "Bombs:3");
}

// The clock gains a glyph at ten seconds, a minute, ten minutes and so on, and the count when
// it goes from 9 to 10 or below zero: the labels keep laying them out in the arrays they have,
// so a running game allocates nothing frame by frame.
TEST_F(PlayViewTest, GrowingClockAndCountKeepTheirGlyphArrays) {
    app().gameState = Running;
    const Gui::Label& time = view().timeLabel;
    const Gui::Label& bombs = view().bombsLabel;
    // A vector that has to grow moves its elements to new storage, so unchanged data pointers at
    // the end show that the arrays were kept.
    const float* timeVertices = time.vertices.data();
    const float* timeTexCoords = time.texCoords.data();
    const float* bombVertices = bombs.vertices.data();
    const float* bombTexCoords = bombs.texCoords.data();
    struct Step {
        double dt;
        int bombsLeft;
        const char* time;
        const char* count;
    };
    // The times add up: 9.95, 10.05, 60.05, 600.05, 6000.05 and finally 600000.05 seconds, which
    // is 10000 minutes. The count goes through both signs and up to three digits.
    for (const Step& step :
         {Step{9.95, 9, "Time:09.9", "Bombs:9"}, Step{0.1, 10, "Time:10.0", "Bombs:10"},
          Step{50.0, -1, "Time:01:00.0", "Bombs:-1"}, Step{540.0, -10, "Time:10:00.0", "Bombs:-10"},
          Step{5400.0, -100, "Time:100:00.0", "Bombs:-100"},
          Step{594000.0, 16, "Time:10000:00.0", "Bombs:16"}}) {
        app().board.bombsLeft = step.bombsLeft;
        game.frame(step.dt);
        EXPECT_EQ(time.text, step.time);
        EXPECT_EQ(bombs.text, step.count);
    }
    EXPECT_EQ(time.vertices.data(), timeVertices);
    EXPECT_EQ(time.texCoords.data(), timeTexCoords);
    EXPECT_EQ(bombs.vertices.data(), bombVertices);
    EXPECT_EQ(bombs.texCoords.data(), bombTexCoords);
}

TEST_F(PlayViewTest, FirstClickOnTheBoardStartsTheClock) {
    game.moveTo(320.0f, 320.0f);
    game.frame(); // the pick ray is computed after drawing
    game.click();
    EXPECT_EQ(app().gameState, Running);
    game.frame(2.0);
    EXPECT_EQ(view().timeLabel.text, "Time:02.0");
}

// A best of -1.0 means no record. The last two fields are the texts the overlay must show.
struct OverlayCase {
    const char* name;
    bool won;
    bool newRecord;
    double best;
    const char* title;
    const char* record;
};

class PlayViewOverlayTest : public PlayViewTest, public ::testing::WithParamInterface<OverlayCase> {};

TEST_P(PlayViewOverlayTest, ShowsTheVerdictAndTheRecordLine) {
    const OverlayCase& c = GetParam();
    Board& board = app().board;
    // Plants an active hover on a box, so that the checks below can show the ended game clearing
    // it.
    board.hoverEnabled = true;
    board.hoveredIndex = 2;
    board.hoverDirty = false;
    endGame(c.won, c.newRecord, c.best);
    game.frame();
    EXPECT_TRUE(overlayShown());
    EXPECT_EQ(view().resultLabel.text, c.title);
    EXPECT_EQ(view().recordLabel.text, c.record);
    EXPECT_EQ(view().playAgainButton.text, "Play Again");
    EXPECT_FALSE(board.hoverEnabled);
    EXPECT_EQ(board.hoveredIndex, -1);
    // Three lines stacked around the centre, a margin apart.
    EXPECT_FLOAT_EQ((view().recordLabel.rect.top + view().recordLabel.rect.bottom) / 2, 320.0f);
    // At 640 pixels the margin is 5. The record line keeps the centre even when its text is empty,
    // as in the loss without a record.
    EXPECT_FLOAT_EQ(view().resultLabel.rect.bottom + 5.0f, view().recordLabel.rect.top);
    EXPECT_FLOAT_EQ(view().recordLabel.rect.bottom + 5.0f, view().playAgainButton.rect.top);
}

// A new record is announced in place of the time. A win that only equals the best shows the time,
// and without any best the line stays empty.
INSTANTIATE_TEST_SUITE_P(
    Table, PlayViewOverlayTest,
    ::testing::Values(OverlayCase{"WinWithNewRecord", true, true, 12.5, "Victory!", "New Record!"},
                      OverlayCase{"WinWithEqualTime", true, false, 30.0, "Victory!", "Record:30.0"},
                      OverlayCase{"LossWithoutRecord", false, false, -1.0, "GAME OVER", ""},
                      OverlayCase{"LossWithRecord", false, false, 61.25, "GAME OVER", "Record:01:01.2"}),
    [](const ::testing::TestParamInfo<OverlayCase>& info) { return std::string(info.param.name); });

TEST_F(PlayViewTest, OverlayIsBuiltOncePerEndedGame) {
    endGame(false, false, 30.0);
    game.frame();
    // Both inputs of the overlay change after it was built, yet the next frame must keep the first
    // verdict and time.
    game.settings.bestTimes[0] = 10.0;
    app().won = true;
    game.frame();
    EXPECT_EQ(view().resultLabel.text, "GAME OVER");
    EXPECT_EQ(view().recordLabel.text, "Record:30.0");
}

TEST_F(PlayViewTest, PlayAgainRemovesTheOverlayOnTheNextFrame) {
    endGame(false, false, -1.0);
    game.frame();
    // The click resets the game state at once, while the overlay waits for the next frame.
    game.clickOn(view().playAgainButton);
    EXPECT_EQ(app().gameState, Ready);
    EXPECT_TRUE(view().dimBackground); // still up until the next update
    game.frame();
    EXPECT_TRUE(overlayHidden());
    EXPECT_EQ(app().currentView, &view());
}

TEST_F(PlayViewTest, NewGameKeyRestartsAndRemovesTheOverlayOnTheNextFrame) {
    endGame(true, true, 20.0);
    game.frame();
    game.tap(GLFW_KEY_F2);
    EXPECT_EQ(app().gameState, Ready);
    game.frame();
    EXPECT_TRUE(overlayHidden());

    // The second half presses the same key in the middle of a running game, where state and clock
    // must be reset too.
    app().gameState = Running;
    app().elapsedTime = 42.0;
    game.tap(GLFW_KEY_F2);
    EXPECT_EQ(app().gameState, Ready);
    EXPECT_EQ(app().elapsedTime, 0.0);
}

TEST_F(PlayViewTest, EscapeFromTheOverlayAndBackShowsTheSameOverlay) {
    endGame(true, false, 30.0);
    game.frame();
    game.tap(GLFW_KEY_ESCAPE);
    EXPECT_EQ(app().currentView, &app().mainMenu);
    game.frame();
    // From the main menu Escape leads back to the play view, where the overlay must be complete
    // again.
    game.tap(GLFW_KEY_ESCAPE);
    EXPECT_EQ(app().currentView, &view());
    game.frame();
    EXPECT_TRUE(overlayShown());
    EXPECT_EQ(view().resultLabel.text, "Victory!");
    EXPECT_EQ(view().recordLabel.text, "Record:30.0");
}

TEST_F(PlayViewTest, EscapeDuringAGameLeavesTheClockRunning) {
    app().gameState = Running;
    game.tap(GLFW_KEY_ESCAPE);
    ASSERT_EQ(app().currentView, &app().mainMenu);
    // These five seconds pass on the main menu and still count; with the one after the return the
    // clock shows 6.
    game.frame(5.0);
    game.tap(GLFW_KEY_ESCAPE);
    game.frame(1.0);
    EXPECT_EQ(view().timeLabel.text, "Time:06.0");
}

TEST_F(PlayViewTest, MouseNeverReachesTheBoardOverTheOverlayButKeysDo) {
    endGame(false, false, -1.0);
    game.frame();
    Board& board = app().board;
    // A point in the open area, so the presses meet the overlay and not its button.
    game.moveTo(100.0f, 100.0f);
    game.mouse(GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS);
    EXPECT_EQ(board.pressedButton, -1);
    game.mouse(GLFW_MOUSE_BUTTON_RIGHT, GLFW_PRESS);
    EXPECT_EQ(board.pressedButton, -1);
    game.mouse(GLFW_MOUSE_BUTTON_RIGHT, GLFW_RELEASE);
    game.mouse(GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE);
    EXPECT_EQ(app().gameState, Over);
    game.key(GLFW_KEY_W, GLFW_PRESS); // a camera key
    // Keys still pass through, so the camera can be turned around the finished board.
    EXPECT_TRUE(board.heldPitchMinus);
    game.key(GLFW_KEY_W, GLFW_RELEASE);
    EXPECT_FALSE(board.heldPitchMinus);
}

TEST_F(PlayViewTest, MouseReachesTheBoardWhilePlaying) {
    game.moveTo(100.0f, 100.0f);
    game.mouse(GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS);
    // 0 is the left button's number in GLFW, and -1 means that none is held.
    EXPECT_EQ(app().board.pressedButton, 0);
    // False means the view did not consume the event, which is what lets it go on to the board.
    EXPECT_FALSE(view().onCursorMove(100.0f, 100.0f));
    EXPECT_FALSE(view().onMouseButton(GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE));
}

TEST_F(PlayViewTest, WheelZoomsWhilePlayingAndMovesTheSelectionOverTheOverlay) {
    Camera& camera = app().camera;
    const float distance = camera.distance;
    game.scroll(1.0);
    EXPECT_LT(camera.distance, distance);
    endGame(false, false, -1.0);
    game.frame();
    const float zoomed = camera.distance;
    // The overlay takes the wheel: the notch selects Play Again, index 0, and the camera distance
    // must stay exactly as it was.
    game.scroll(-1.0);
    EXPECT_EQ(view().selectedIndex, 0);
    EXPECT_EQ(camera.distance, zoomed);
}

TEST_F(PlayViewTest, ResizeRecentresTheOverlayAndKeepsItsTexts) {
    endGame(true, true, 8.0);
    game.frame();
    game.resize(1280, 720);
    game.frame();
    EXPECT_EQ(view().resultLabel.text, "Victory!");
    EXPECT_EQ(view().recordLabel.text, "New Record!");
    EXPECT_FLOAT_EQ((view().recordLabel.rect.left + view().recordLabel.rect.right) / 2, 640.0f);
    EXPECT_FLOAT_EQ((view().recordLabel.rect.top + view().recordLabel.rect.bottom) / 2, 360.0f);
    EXPECT_FLOAT_EQ((view().playAgainButton.rect.left + view().playAgainButton.rect.right) / 2, 640.0f);
    // The margin at this size is 90 / 16 = 5.625, which puts the right edge at 1274.375.
    EXPECT_FLOAT_EQ(view().bombsLabel.rect.right, 1280.0f - 90.0f / 16.0f);
}

TEST_F(PlayViewTest, OverlaySelectsPlayAgainAtOnceWhenTheCursorIsOnIt) {
    // The hidden button already has its rectangle, so the cursor can be placed on it before the
    // game ends. While it is hidden it cannot be selected, hence the -1.
    const Gui::Rect r = view().playAgainButton.rect;
    game.moveTo((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    EXPECT_EQ(view().selectedIndex, -1);
    endGame(false, false, -1.0);
    // The mouse does not move again, so building the overlay has to look up what lies under the
    // cursor.
    game.frame();
    EXPECT_EQ(view().selectedIndex, 0);
    EXPECT_TRUE(view().playAgainButton.selected);
}
