/*
 * Draws screens of the game in a real window and checks the resulting pixels. A test brings the
 * game into a state and calls checkScreen, which grabs the back buffer once with the widgets and
 * once without them; where the two images differ, text was drawn. The widgets come from
 * app.currentView, so the wanted view must be shown first. The image with the widgets can also be
 * saved for viewing.
 */
#include "support/GameHarness.h"
#include "support/ReadBack.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The framebuffer as RGB rows from the top.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;
    // Points at the red, green and blue bytes of one pixel, without a bounds check. With a width
    // of 640, pixel (2, 1) starts at byte 3 * (640 + 2) = 1926.
    const unsigned char* at(int x, int y) const {
        return &rgb[3 * (static_cast<std::size_t>(y) * width + x)];
    }
};

Image grab(const Application& app) {
    Image image;
    image.width = app.framebufferWidth;
    image.height = app.framebufferHeight;
    glReadBuffer(GL_BACK);
    const std::vector<unsigned char> raw = readPixels(image.width, image.height, GL_RGB);
    image.rgb.resize(raw.size());
    const std::size_t row = 3 * static_cast<std::size_t>(image.width);
    for (int y = 0; y < image.height; ++y) {
        // OpenGL returns the bottom row first, so the rows are copied in reverse: at a height of
        // 640, image row 0 comes from raw row 639. Afterwards y grows downwards, as in the
        // widgets' rectangles.
        std::copy_n(&raw[(image.height - 1 - y) * row], row, &image.rgb[y * row]);
    }
    return image;
}

// Screenshots for a person to look at, when QUORVEL_SCREENSHOT_DIR names a folder.
void save(const Image& image, const std::string& name) {
    const char* folder = std::getenv("QUORVEL_SCREENSHOT_DIR");
    if (folder == nullptr) {
        return;
    }
    std::ofstream out(std::string(folder) + "/" + name + ".ppm", std::ios::binary);
    // A binary PPM header gives the size and 255 as the largest value, then the raw RGB rows
    // follow from the top, just as Image stores them.
    out << "P6\n" << image.width << " " << image.height << "\n255\n";
    out.write(reinterpret_cast<const char*>(image.rgb.data()),
              static_cast<std::streamsize>(image.rgb.size()));
}

std::vector<Gui::Label*> visibleWidgets(Gui::View& view) {
    std::vector<Gui::Label*> widgets;
    for (Gui::Button* button : view.buttons) {
        // A widget without glyphs draws no text, so it would fail the pixel count in checkScreen.
        if (button->visible && button->glyphCount > 0) {
            widgets.push_back(button);
        }
    }
    for (Gui::Label* label : view.labels) {
        if (label->visible && label->glyphCount > 0) {
            widgets.push_back(label);
        }
    }
    return widgets;
}

bool overlap(const Gui::Rect& a, const Gui::Rect& b) {
    // The strict comparisons let boxes share an edge, as name and time do in the widest row of the
    // records screen.
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

class ScreenDrawingTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on without a
    // started game.
    void SetUp() override { ASSERT_TRUE(game.started); }

    // Draws the current screen with and without its widgets; every widget must have put
    // reddish text pixels inside its own box (glyph cells hang 3/16 below it), none may
    // overlap another's box, and everything must lie inside the window.
    void checkScreen(const std::string& name) {
        Application& app = *game.app;
        game.frame();
        app.drawFrame();
        const Image shown = grab(app);
        save(shown, name);
        std::vector<Gui::Label*> widgets = visibleWidgets(*app.currentView);
        // Returns before anything is hidden. With no widgets, the loops below would pass without
        // checking anything.
        ASSERT_FALSE(widgets.empty());
        for (Gui::Label* widget : widgets) {
            widget->visible = false;
        }
        app.drawFrame();
        const Image bare = grab(app);
        // Only widgets that were visible before are in this list, so the others stay hidden.
        for (Gui::Label* widget : widgets) {
            widget->visible = true;
        }
        for (std::size_t i = 0; i < widgets.size(); ++i) {
            const Gui::Rect r = widgets[i]->rect;
            EXPECT_GE(r.left, 0.0f) << name << " " << widgets[i]->text;
            EXPECT_GE(r.top, 0.0f) << name << " " << widgets[i]->text;
            EXPECT_LE(r.right, static_cast<float>(app.framebufferWidth)) << name << " " << widgets[i]->text;
            EXPECT_LE(r.bottom, static_cast<float>(app.framebufferHeight)) << name << " " << widgets[i]->text;
            for (std::size_t j = i + 1; j < widgets.size(); ++j) {
                EXPECT_FALSE(overlap(r, widgets[j]->rect))
                    << name << ": " << widgets[i]->text << " / " << widgets[j]->text;
            }
            EXPECT_GT(textPixels(shown, bare, *widgets[i]), 20) << name << " " << widgets[i]->text;
        }
    }

    static int textPixels(const Image& shown, const Image& bare, const Gui::Label& widget) {
        const int x0 = std::max(0, static_cast<int>(widget.rect.left));
        const int x1 = std::min(shown.width - 1, static_cast<int>(widget.rect.right));
        const int y0 = std::max(0, static_cast<int>(widget.rect.top));
        // At size 32 the searched area reaches 32 * 3 / 16 = 6 pixels below the box. All four
        // limits are clamped because at() needs valid coordinates even when the window checks
        // above have failed.
        const int y1 =
            std::min(shown.height - 1, static_cast<int>(widget.rect.bottom + widget.size * 3 / 16));
        int count = 0;
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                const unsigned char* a = shown.at(x, y);
                const unsigned char* b = bare.at(x, y);
                const bool changed = a[0] != b[0] || a[1] != b[1] || a[2] != b[2];
                // Reddish means much red and little blue. Green is not tested, so red labels,
                // orange buttons and their yellow highlight all count, while the changed flag
                // keeps out background that was reddish already.
                count += changed && a[0] > 150 && a[2] < 100 ? 1 : 0;
            }
        }
        return count;
    }

    GameHarness game;
};

} // namespace

TEST_F(ScreenDrawingTest, MainMenu) {
    checkScreen("main-menu-640");
}

TEST_F(ScreenDrawingTest, MainMenuWide) {
    // A real resize of the window: the size callback lays the menu out again.
    glfwSetWindowSize(game.app->window, 1280, 720);
    // The new size may arrive later, and GLFW runs its callbacks while events are processed. The
    // loop waits at most about 200 * 0.05 = 10 seconds.
    for (int i = 0; i < 200 && game.app->framebufferHeight != 720; ++i) {
        glfwWaitEventsTimeout(0.05);
    }
    ASSERT_EQ(game.app->framebufferWidth, 1280);
    ASSERT_EQ(game.app->framebufferHeight, 720);
    // 360 is half the new height and 90 / 32 is 2.8125, so the button must end at 357.1875, just
    // above the middle.
    EXPECT_FLOAT_EQ(game.app->mainMenu.recordsButton.rect.bottom, 360.0f - 90.0f / 32.0f);
    checkScreen("main-menu-1280x720");
}

TEST_F(ScreenDrawingTest, DifficultyMenu) {
    game.app->showView(game.app->difficultyMenu);
    checkScreen("difficulty-640");
}

TEST_F(ScreenDrawingTest, Records) {
    game.settings.bestTimes = {42.3, 754.9, -1.0};
    game.app->showView(game.app->recordsView);
    checkScreen("records-640");
}

TEST_F(ScreenDrawingTest, OptionsWithTheWidestRow) {
    game.settings.colourblindMode = ColourblindMode::UseColoursAndSymbols;
    game.app->showView(game.app->optionsMenu);
    const Gui::Rect r = game.app->optionsMenu.thresholdButton.rect;
    // The rectangle is read after showView, and the pointer goes 2 pixels inside its top-left
    // corner, so the row is checked with the mouse over it.
    game.moveTo(r.left + 2.0f, r.top + 2.0f);
    checkScreen("options-640");
}

TEST_F(ScreenDrawingTest, InGameDisplay) {
    Application& app = *game.app;
    app.showView(app.difficultyMenu);
    app.difficultyMenu.mediumButton.onActivate();
    app.gameState = Running;
    game.frame(83.4);
    checkScreen("in-game-640");
}

TEST_F(ScreenDrawingTest, EndOfGameOverlay) {
    Application& app = *game.app;
    app.showView(app.difficultyMenu);
    app.difficultyMenu.simpleButton.onActivate();
    game.frame();
    // Entry 0 belongs to the simple difficulty, the one started above.
    game.settings.bestTimes[0] = 95.5;
    app.gameState = Over;
    app.won = false;
    app.newRecord = false;
    app.showView(app.playView);
    checkScreen("game-over-640");
}
