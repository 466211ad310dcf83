#pragma once

#include "app/Application.h"
#include "platform/Gl.h"
#include "scene/CameraControls.h"
#include "support/GameHarness.h"
#include "support/ReadBack.h"

#include <gtest/gtest.h>

#include <memory>

// A test on the whole game in its window (a GameHarness) with the in-game screen current, so
// that every event the screen passes on reaches the board and the camera, a known bomb
// layout and the camera at rest. Frames are drawn and advanced with chosen frame times and
// not swapped, so that a test can read back what a frame drew.
class GameFixture : public ::testing::Test {
protected:
    void SetUp() override {
        game = std::make_unique<GameHarness>([this](Settings& settings) { configure(settings); });
        app = game->app.get();
        ASSERT_TRUE(game->started);
        // A game ready to play on the board behind the in-game screen.
        app->currentView = &app->playView;
        app->newGame();
        // The speeds live for the whole process; every case starts with the camera at rest.
        controlSpeeds = ControlSpeeds{};
        // A known bomb layout for every first reveal.
        app->board.randomSource = [] { return RandomSource::withSeed(20240611); };
    }

    void TearDown() override {
        app = nullptr;
        game.reset();
    }

    // Chance to change the options before the Application is built from them.
    virtual void configure(Settings&) {}

    Board& board() { return app->board; }
    Camera& camera() { return app->camera; }

    void press(int key) { game->key(key, GLFW_PRESS); }
    void release(int key) { game->key(key, GLFW_RELEASE); }
    void pressButton(int button) { game->mouse(button, GLFW_PRESS); }
    void releaseButton(int button) { game->mouse(button, GLFW_RELEASE); }
    void moveCursor(double x, double y) { game->moveTo(x, y); }
    void scroll(double dy) { game->scroll(dy); }

    // One frame as the main loop runs it, minus the swap and the event polling.
    void frame(double dt = 0.0) {
        app->drawFrame();
        app->advance(dt);
    }
    void frames(int count, double dt) {
        for (int i = 0; i < count; ++i) {
            frame(dt);
        }
    }

    struct ScreenPoint {
        double x;
        double y;
    };
    // Where a world point appears in the window, in pixels from the top-left, as the board is
    // drawn now.
    ScreenPoint screenOf(Vec3 p) {
        app->board.render();
        const GlTransform drawn;
        GLdouble x = 0;
        GLdouble y = 0;
        GLdouble z = 0;
        drawn.project(p, x, y, z);
        return {x, drawn.viewport[3] - y};
    }

    // Puts the cursor over the box and lets a frame pick it. Returns whether the box came
    // out as the hovered one (a nearer box may hide it).
    bool hover(int index) {
        const ScreenPoint at = screenOf(app->board.boxes[index].center);
        moveCursor(at.x, at.y);
        frame();
        return app->board.hoveredIndex == index;
    }

    // Hovers some unrevealed box, nearest to the viewer first. Returns its index or -1.
    int hoverAnyUnrevealed() {
        for (int i = static_cast<int>(app->board.boxes.size()) - 1; i >= 0; --i) {
            if (!app->board.boxes[i].revealed && hover(i)) {
                return i;
            }
        }
        return -1;
    }

    void click(int button) { game->click(button); }

    int markedCount() const {
        int count = 0;
        for (const Box& box : app->board.boxes) {
            count += box.marked ? 1 : 0;
        }
        return count;
    }

    int revealedCount() const {
        int count = 0;
        for (const Box& box : app->board.boxes) {
            count += box.revealed ? 1 : 0;
        }
        return count;
    }

    std::unique_ptr<GameHarness> game;
    Application* app = nullptr;
};
