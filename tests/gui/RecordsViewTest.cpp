/*
 * Tests the records screen by running the application in a GameHarness and reading the texts and
 * rectangles its labels hold after showView. Best times are set in game.settings in the order
 * simple, medium, complex, and a negative value means there is no record. They have to be set
 * before showView, because showing the screen is what turns them into text and lays out the rows.
 */
#include "support/GameHarness.h"

#include <gtest/gtest.h>

TEST(RecordsViewTest, ShowsNotAvailableWithoutRecords) {
    GameHarness game;
    ASSERT_TRUE(game.started);
    game.app->showView(game.app->recordsView);
    const Gui::RecordsView& view = game.app->recordsView;
    EXPECT_EQ(view.simpleTimeLabel.text, "N/A");
    EXPECT_EQ(view.mediumTimeLabel.text, "N/A");
    EXPECT_EQ(view.complexTimeLabel.text, "N/A");
    EXPECT_EQ(view.recordsLabel.text, "Records");
}

TEST(RecordsViewTest, ARecordSetMeanwhileShowsTheNextTimeTheScreenIsShown) {
    GameHarness game;
    ASSERT_TRUE(game.started);
    Application& app = *game.app;
    app.showView(app.recordsView);
    app.showView(app.mainMenu);
    // The second showView has to replace the N/A texts of the first. 61.25 is one minute and 1.25
    // seconds, and 9.96 is cut to one decimal rather than rounded up to 10.0.
    game.settings.bestTimes = {61.25, -1.0, 9.96};
    app.showView(app.recordsView);
    EXPECT_EQ(app.recordsView.simpleTimeLabel.text, "01:01.2");
    EXPECT_EQ(app.recordsView.mediumTimeLabel.text, "N/A");
    EXPECT_EQ(app.recordsView.complexTimeLabel.text, "09.9");
}

TEST(RecordsViewTest, RowsFormATableAsWideAsTheWidestRow) {
    GameHarness game;
    ASSERT_TRUE(game.started);
    game.settings.bestTimes = {5.5, 600.5, -1.0};
    Application& app = *game.app;
    app.showView(app.recordsView);
    const Gui::RecordsView& v = app.recordsView;
    const float left = v.simpleLabel.rect.left;
    const float right = v.simpleTimeLabel.rect.right;
    // 320 is the middle of a window 640 pixels wide, so the table is centred as a whole, not row
    // by row.
    EXPECT_FLOAT_EQ((left + right) / 2, 320.0f);
    EXPECT_FLOAT_EQ(v.mediumLabel.rect.left, left);
    EXPECT_FLOAT_EQ(v.complexLabel.rect.left, left);
    EXPECT_FLOAT_EQ(v.mediumTimeLabel.rect.right, right);
    EXPECT_FLOAT_EQ(v.complexTimeLabel.rect.right, right);
    // No gap is added between name and time, so in the widest row the two touch, and in shorter
    // rows the spare space lies between them.
    const float widest = std::max({v.simpleLabel.width + v.simpleTimeLabel.width,
                                   v.mediumLabel.width + v.mediumTimeLabel.width,
                                   v.complexLabel.width + v.complexTimeLabel.width});
    EXPECT_FLOAT_EQ(right - left, widest);
    EXPECT_FLOAT_EQ((v.mediumLabel.rect.top + v.mediumLabel.rect.bottom) / 2, 320.0f);
    EXPECT_FLOAT_EQ(v.simpleLabel.rect.bottom, v.mediumLabel.rect.top - 5.0f);
    EXPECT_FLOAT_EQ(v.complexLabel.rect.top, v.mediumLabel.rect.bottom + 5.0f);
    // Each time shares the bottom line of its name.
    EXPECT_FLOAT_EQ(v.simpleTimeLabel.rect.bottom, v.simpleLabel.rect.bottom);
    EXPECT_FLOAT_EQ(v.complexTimeLabel.rect.bottom, v.complexLabel.rect.bottom);
    EXPECT_FLOAT_EQ(v.mediumTimeLabel.rect.bottom, v.mediumLabel.rect.bottom);
}

TEST(RecordsViewTest, BackAndEscapeReturnToTheMainMenu) {
    GameHarness game;
    ASSERT_TRUE(game.started);
    Application& app = *game.app;
    app.showView(app.recordsView);
    game.tap(GLFW_KEY_ESCAPE);
    EXPECT_EQ(app.currentView, &app.mainMenu);
    app.showView(app.recordsView);
    game.clickOn(app.recordsView.backButton);
    EXPECT_EQ(app.currentView, &app.mainMenu);
}
