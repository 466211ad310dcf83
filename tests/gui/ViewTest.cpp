/*
 * Feeds simulated keys, wheel steps, cursor moves and clicks to a started game and checks which
 * button ends up selected and which view is current. Input mostly enters through the harness;
 * where the answer of a handler matters, the test calls the menu directly. Outcomes are read back
 * from selectedIndex, the selected flags of the buttons, currentView, and the hover and press
 * fields of the board. Some tests first set board or game state by hand, so that the change made
 * by the input can be seen.
 */
#include "support/GameHarness.h"

#include <gtest/gtest.h>

namespace {

// The main menu right after start-up, the cursor resting on empty space.
class ViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here makes gtest skip the test body, so the tests can use game.app
        // without checking it.
        ASSERT_TRUE(game.started);
        // A cursor over a button would select it; from this spot the tests start with
        // selectedIndex at -1.
        game.moveTo(1.0f, 1.0f);
    }
    Gui::MainMenuView& menu() { return game.app->mainMenu; }
    Gui::View* current() { return game.app->currentView; }

    // gtest builds a new fixture for each test, so no selection, view or chosen game carries over
    // to the next one.
    GameHarness game;
};

} // namespace

TEST_F(ViewTest, SpaceOrEnterWithNothingSelectedIsNotConsumed) {
    ASSERT_EQ(menu().selectedIndex, -1);
    EXPECT_FALSE(menu().onKey(GLFW_KEY_SPACE, 0, GLFW_PRESS, 0));
    EXPECT_FALSE(menu().onKey(GLFW_KEY_ENTER, 0, GLFW_PRESS, 0));
    EXPECT_EQ(current(), &menu());
}

TEST_F(ViewTest, KeyRepeatsAndReleasesDoNotMoveTheSelection) {
    game.key(GLFW_KEY_DOWN, GLFW_PRESS);
    EXPECT_EQ(menu().selectedIndex, 0);
    // If these three events counted like the press, the index would run on from 0 to 3.
    game.key(GLFW_KEY_DOWN, GLFW_REPEAT);
    game.key(GLFW_KEY_DOWN, GLFW_REPEAT);
    game.key(GLFW_KEY_DOWN, GLFW_RELEASE);
    EXPECT_EQ(menu().selectedIndex, 0);
}

TEST_F(ViewTest, DownAndUpWrapAroundTheButtons) {
    // The order is Play 0, Records 1, Options 2, Exit 3. Up from -1 lands on the last button, and
    // Down from 3 wraps to 0.
    game.tap(GLFW_KEY_UP);
    EXPECT_EQ(menu().selectedIndex, 3); // from none, Up selects Exit
    game.tap(GLFW_KEY_DOWN);
    EXPECT_EQ(menu().selectedIndex, 0);
    game.tap(GLFW_KEY_UP);
    EXPECT_EQ(menu().selectedIndex, 3);
    game.moveTo(1.0f, 1.0f);
    game.tap(GLFW_KEY_DOWN);
    EXPECT_EQ(menu().selectedIndex, 0); // from none, Down selects Play
    EXPECT_TRUE(menu().playButton.selected);
    EXPECT_FALSE(menu().exitButton.selected);
}

TEST_F(ViewTest, WheelMovesTheSelectionInsteadOfZooming) {
    const float distance = game.app->camera.distance;
    // A negative offset steps down the list like the Down key, and a positive one steps back up.
    game.scroll(-1.0);
    EXPECT_EQ(menu().selectedIndex, 0);
    game.scroll(-1.0);
    EXPECT_EQ(menu().selectedIndex, 1);
    game.scroll(1.0);
    EXPECT_EQ(menu().selectedIndex, 0);
    // Zero is neither direction, so it must not be taken for a step.
    game.scroll(0.0);
    EXPECT_EQ(menu().selectedIndex, 0);
    EXPECT_EQ(game.app->camera.distance, distance);
}

TEST_F(ViewTest, CursorSelectsTheButtonUnderItAndDropsTheSelectionOffButtons) {
    const Gui::Rect r = menu().recordsButton.rect;
    game.moveTo(r.right, r.bottom); // the edges count as inside
    EXPECT_EQ(menu().selectedIndex, 1);
    EXPECT_TRUE(menu().recordsButton.selected);
    // Half a unit past the inclusive right edge is already outside.
    game.moveTo(r.right + 0.5f, r.bottom);
    EXPECT_EQ(menu().selectedIndex, -1);
    EXPECT_FALSE(menu().recordsButton.selected);
    game.tap(GLFW_KEY_DOWN);
    game.moveTo(1.0f, 2.0f);
    EXPECT_EQ(menu().selectedIndex, -1); // also a keyboard selection
}

TEST_F(ViewTest, PressNeverActivatesAndReleaseOverAButtonDoes) {
    const Gui::Rect r = menu().optionsButton.rect;
    game.moveTo((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    game.mouse(GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS);
    // A press alone leaves the menu showing; the action belongs to the release.
    EXPECT_EQ(current(), &menu());
    game.mouse(GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE);
    EXPECT_EQ(current(), &game.app->optionsMenu);
}

TEST_F(ViewTest, ReleaseOffAllButtonsActivatesNothing) {
    game.tap(GLFW_KEY_DOWN); // Play selected by keyboard, cursor on empty space
    // The click needs the cursor over some button, so the keyboard selection alone does not run
    // Play.
    game.click();
    EXPECT_EQ(current(), &menu());
}

TEST_F(ViewTest, ClickActivatesTheKeyboardSelectionWhileTheCursorRestsOnAnotherButton) {
    const Gui::Rect r = menu().recordsButton.rect;
    game.moveTo((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    ASSERT_EQ(menu().selectedIndex, 1);
    game.tap(GLFW_KEY_DOWN); // Options
    // The cursor still lies on Records, which lets the click through, but what runs is the
    // selected button, index 2.
    game.click();
    EXPECT_EQ(current(), &game.app->optionsMenu);
}

TEST_F(ViewTest, RightOrMiddleClickOnAButtonWithoutASecondaryActionRunsNothing) {
    const Gui::Rect r = menu().playButton.rect;
    game.moveTo((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    // The release counts as handled although no action runs; activateSelected below is what tells
    // whether one ran. Its argument is the GLFW button number: 0 left, 1 right, 2 middle.
    EXPECT_TRUE(menu().onMouseButton(GLFW_MOUSE_BUTTON_RIGHT, GLFW_RELEASE));
    EXPECT_TRUE(menu().onMouseButton(GLFW_MOUSE_BUTTON_MIDDLE, GLFW_RELEASE));
    EXPECT_EQ(current(), &menu());
    EXPECT_FALSE(menu().activateSelected(1));
    EXPECT_FALSE(menu().activateSelected(2));
    EXPECT_TRUE(menu().activateSelected(0));
    EXPECT_EQ(current(), &game.app->difficultyMenu);
}

TEST_F(ViewTest, ActivateWithNothingSelectedReportsNothingRan) {
    EXPECT_FALSE(menu().activateSelected(0));
}

TEST_F(ViewTest, EscapeClearsTheBoardHoverThenGoesBack) {
    game.clickOn(menu().playButton);
    ASSERT_EQ(current(), &game.app->difficultyMenu);
    Board& board = game.app->board;
    // Set up as if a board cell were hovered. hoverDirty starts false, so finding it true
    // afterwards shows that Escape marked it.
    board.hoverEnabled = true;
    board.hoverDirty = false;
    board.hoveredIndex = 3;
    game.tap(GLFW_KEY_ESCAPE);
    EXPECT_EQ(current(), &menu());
    EXPECT_FALSE(board.hoverEnabled);
    EXPECT_TRUE(board.hoverDirty);
    EXPECT_EQ(board.hoveredIndex, -1);
}

TEST_F(ViewTest, EscapeOnTheMainMenuBeforeAnyGameQuits) {
    game.tap(GLFW_KEY_ESCAPE);
    // Quitting shows in two places, the running flag of the application and the close flag of the
    // GLFW window.
    EXPECT_FALSE(game.app->running);
    EXPECT_TRUE(glfwWindowShouldClose(game.app->window));
}

TEST_F(ViewTest, ExitButtonQuits) {
    game.clickOn(menu().exitButton);
    EXPECT_FALSE(game.app->running);
    EXPECT_TRUE(glfwWindowShouldClose(game.app->window));
}

TEST_F(ViewTest, EscapeOnTheMainMenuReturnsToAnyChosenGameEvenAFinishedOne) {
    game.clickOn(menu().playButton);
    game.clickOn(game.app->difficultyMenu.simpleButton);
    ASSERT_EQ(current(), &game.app->playView);
    game.tap(GLFW_KEY_ESCAPE);
    ASSERT_EQ(current(), &menu());
    // Once a game has been chosen, Escape on the main menu leads back to playView instead of
    // quitting, and a finished game makes no difference.
    game.app->gameState = Over;
    game.tap(GLFW_KEY_ESCAPE);
    EXPECT_EQ(current(), &game.app->playView);
    EXPECT_TRUE(game.app->running);
}

TEST_F(ViewTest, ShowViewEndsAPressOrDragInProgress) {
    Board& board = game.app->board;
    // Stands for a held left button; -1 means that none is held.
    board.pressedButton = 0;
    board.dragging = true;
    game.app->showView(game.app->recordsView);
    EXPECT_EQ(board.pressedButton, -1);
    EXPECT_FALSE(board.dragging);
}

TEST_F(ViewTest, ShowViewSelectsTheButtonUnderTheStoredCursor) {
    game.app->showView(game.app->difficultyMenu);
    const Gui::Rect r = game.app->difficultyMenu.mediumButton.rect;
    game.moveTo((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    // The cursor stays put from here on, so the view shown last gets no move event to select
    // Medium, index 1, by.
    game.app->showView(menu());
    game.app->showView(game.app->difficultyMenu);
    EXPECT_EQ(game.app->difficultyMenu.selectedIndex, 1);
}

TEST_F(ViewTest, PlayAlwaysLeadsToTheDifficultyChoice) {
    game.clickOn(menu().playButton);
    game.clickOn(game.app->difficultyMenu.simpleButton);
    game.tap(GLFW_KEY_ESCAPE);
    // A game has already been chosen here, yet Play asks for the difficulty again, whereas Escape
    // would return to that game.
    game.clickOn(menu().playButton);
    EXPECT_EQ(current(), &game.app->difficultyMenu);
}
