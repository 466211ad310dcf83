/*
 * Checks the main menu's layout at two window sizes and its selection after a resize. Sizes and
 * gaps derive from a layout unit, an eighth of the window's shorter side, and the margin is a
 * sixteenth of that unit.
 */
#include "support/GameHarness.h"

#include <gtest/gtest.h>

TEST(MainMenuViewTest, LaysOutAColumnAroundTheCentreAt640) {
    GameHarness game;
    ASSERT_TRUE(game.started);
    const Gui::MainMenuView& menu = game.app->mainMenu;
    EXPECT_EQ(menu.layoutUnit(), 80.0f);
    EXPECT_EQ(menu.titleLabel.size, 96.0f);
    EXPECT_EQ(menu.versionLabel.size, 48.0f);
    for (const Gui::Button* button : menu.buttons) {
        EXPECT_EQ(button->size, 80.0f);
        EXPECT_FLOAT_EQ((button->rect.left + button->rect.right) / 2, 320.0f) << button->text;
    }
    // The gap between Records and Options straddles the centre: half a margin either side of 320
    // gives 317.5 and 322.5.
    EXPECT_EQ(menu.recordsButton.rect.bottom, 317.5f);
    EXPECT_EQ(menu.optionsButton.rect.top, 322.5f);
    EXPECT_EQ(menu.playButton.rect.bottom, menu.recordsButton.rect.top - 5.0f);
    EXPECT_EQ(menu.exitButton.rect.top, menu.optionsButton.rect.bottom + 5.0f);
    EXPECT_EQ(menu.titleLabel.rect.top, 5.0f);
    EXPECT_EQ(menu.versionLabel.rect.left, 5.0f);
    EXPECT_EQ(menu.versionLabel.rect.bottom, 635.0f);
    EXPECT_EQ(menu.titleLabel.text, "Quorvel");
    EXPECT_EQ(menu.versionLabel.text, "Version 1.0.0");
    const std::vector<std::string> captions = {"Play", "Records", "Options", "Exit"};
    for (std::size_t i = 0; i < captions.size(); ++i) {
        EXPECT_EQ(menu.buttons[i]->text, captions[i]);
    }
}

TEST(MainMenuViewTest, ResizeLaysTheMenuOutAroundTheNewCentre) {
    GameHarness game;
    ASSERT_TRUE(game.started);
    game.resize(1280, 720);
    const Gui::MainMenuView& menu = game.app->mainMenu;
    // The shorter side counts, so 720 / 8 gives 90 and the margin becomes 5.625.
    EXPECT_EQ(menu.layoutUnit(), 90.0f);
    EXPECT_EQ(menu.recordsButton.rect.bottom, 360.0f - 90.0f / 32.0f);
    EXPECT_EQ(menu.optionsButton.rect.top, 360.0f + 90.0f / 32.0f);
    EXPECT_FLOAT_EQ((menu.playButton.rect.left + menu.playButton.rect.right) / 2, 640.0f);
    EXPECT_EQ(menu.versionLabel.rect.bottom, 720.0f - 90.0f / 16.0f);
    EXPECT_EQ(game.app->framebufferWidth, 1280);
}

TEST(MainMenuViewTest, ResizeKeepsTheSelectionOnTheButtonUnderTheCursor) {
    GameHarness game;
    ASSERT_TRUE(game.started);
    // The point is (640, 347.1875), at the right edge of the old window and clear of its column of
    // buttons, so nothing is selected yet.
    game.moveTo(640.0f, 360.0f - 90.0f / 32.0f - 10.0f); // on Records once the window is 1280 x 720
    EXPECT_EQ(game.app->mainMenu.selectedIndex, -1);
    // The cursor does not move again, so the selection must come from the resize itself. Index 1
    // is Records.
    game.resize(1280, 720);
    EXPECT_EQ(game.app->mainMenu.selectedIndex, 1);
}
