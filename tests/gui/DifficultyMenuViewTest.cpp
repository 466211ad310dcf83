/*
 * Checks the difficulty menu inside the process through GameHarness: where its buttons lie, what
 * choosing one does to the application, and that leaving it changes nothing. Choices are made by
 * calling onActivate directly, while the ways out go through simulated key and mouse input.
 * Activating a difficulty switches to the play view, so a test that needs the menu again has to
 * show it again.
 */
#include "support/GameHarness.h"

#include <gtest/gtest.h>

TEST(DifficultyMenuViewTest, MediumIsCentredOnTheWindow) {
    GameHarness game;
    ASSERT_TRUE(game.started);
    game.app->showView(game.app->difficultyMenu);
    const Gui::DifficultyMenuView& menu = game.app->difficultyMenu;
    // Vertical positions grow downwards. With a height of 65 around 320, Medium spans 287.5 to
    // 352.5, so Simple ends at 282.5 and Complex starts at 357.5.
    EXPECT_FLOAT_EQ((menu.mediumButton.rect.left + menu.mediumButton.rect.right) / 2, 320.0f);
    EXPECT_FLOAT_EQ((menu.mediumButton.rect.top + menu.mediumButton.rect.bottom) / 2, 320.0f);
    EXPECT_FLOAT_EQ(menu.mediumButton.rect.bottom - menu.mediumButton.rect.top, 65.0f);
    EXPECT_FLOAT_EQ(menu.simpleButton.rect.bottom, menu.mediumButton.rect.top - 5.0f);
    EXPECT_FLOAT_EQ(menu.complexButton.rect.top, menu.mediumButton.rect.bottom + 5.0f);
    EXPECT_EQ(menu.backButton.size, 48.0f);
    EXPECT_EQ(menu.backButton.rect.left, 5.0f);
    EXPECT_EQ(menu.backButton.rect.bottom, 635.0f);
    EXPECT_EQ(menu.difficultyLabel.text, "Difficulty");
}

// The index serves both as the position in the menu's button list and as the difficulty number the
// application stores.
struct DifficultyCase {
    int index;
    int edge;
    int bombs;
};

class DifficultyChoiceTest : public ::testing::TestWithParam<DifficultyCase> {};

TEST_P(DifficultyChoiceTest, StartsAFreshGameOnThatBoard) {
    GameHarness game;
    ASSERT_TRUE(game.started);
    Application& app = *game.app;
    app.showView(app.difficultyMenu);
    // A clock that is not zero beforehand makes the reset to 0.0 below visible.
    app.elapsedTime = 12.0;
    app.difficultyMenu.buttons[GetParam().index]->onActivate();
    EXPECT_EQ(app.currentView, &app.playView);
    EXPECT_EQ(app.difficulty, GetParam().index);
    EXPECT_EQ(app.board.countX, GetParam().edge);
    EXPECT_EQ(app.board.countY, GetParam().edge);
    EXPECT_EQ(app.board.countZ, GetParam().edge);
    EXPECT_EQ(app.board.bombCount, GetParam().bombs);
    EXPECT_EQ(app.gameState, Ready);
    EXPECT_EQ(app.elapsedTime, 0.0);
}

// The boards hold 64, 216 and 512 boxes, so the bomb counts are not one fixed share of them: 16
// and 128 are a quarter, 48 is less.
INSTANTIATE_TEST_SUITE_P(Table, DifficultyChoiceTest,
                         ::testing::Values(DifficultyCase{0, 4, 16}, DifficultyCase{1, 6, 48},
                                           DifficultyCase{2, 8, 128}));

TEST(DifficultyMenuViewTest, BackAndEscapeLeaveBoardAndDifficultyAlone) {
    GameHarness game;
    ASSERT_TRUE(game.started);
    Application& app = *game.app;
    app.showView(app.difficultyMenu);
    // Complex sets difficulty 2 and an edge of 8, the values that must still stand after both ways
    // out.
    app.difficultyMenu.complexButton.onActivate();
    app.showView(app.difficultyMenu);
    game.tap(GLFW_KEY_ESCAPE);
    EXPECT_EQ(app.currentView, &app.mainMenu);
    app.showView(app.difficultyMenu);
    game.clickOn(app.difficultyMenu.backButton);
    EXPECT_EQ(app.currentView, &app.mainMenu);
    EXPECT_EQ(app.difficulty, 2);
    EXPECT_EQ(app.board.countX, 8);
}

TEST(DifficultyMenuViewTest, ChoosingTheSameDifficultyRestartsTheGame) {
    GameHarness game;
    ASSERT_TRUE(game.started);
    Application& app = *game.app;
    app.showView(app.difficultyMenu);
    app.difficultyMenu.simpleButton.onActivate();
    // Puts a game in progress by hand, so that choosing Simple again has a state and a clock to
    // reset.
    app.gameState = Running;
    app.elapsedTime = 30.0;
    app.showView(app.difficultyMenu);
    app.difficultyMenu.simpleButton.onActivate();
    EXPECT_EQ(app.gameState, Ready);
    EXPECT_EQ(app.elapsedTime, 0.0);
}
