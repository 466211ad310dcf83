#pragma once

#include "app/Application.h"
#include "app/Settings.h"
#include "support/DataFolder.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>

// A whole game on a DataFolder's settings: the real Application on default settings whose
// data folder is a fresh temporary folder and whose media are the build's Resources. Without
// start() it has no window, which is all the board's rules need; start() opens the 640 x 640
// window (under Xvfb) as the main loop does first, and the window is torn down with the game.
//
// The in-process fixtures make one chain, from the smallest up: DataFolder (settings on a
// temporary folder), WholeGame, then on it RulesGame (a seeded board without a window),
// GameHarness (the game started in its window, input through the window callbacks, frames),
// GameFixture (a test on a GameHarness at the in-game screen) and GameModel (a game without
// a window kept in step with the real binary). The real binary itself, a separate process
// driven through xdotool, is GameSession; Player drives one with a GameModel beside it.
class WholeGame : public DataFolder {
public:
    // configure may change the settings before the Application is built from them.
    explicit WholeGame(const std::function<void(Settings&)>& configure = {},
                       const std::string& resourcesFolder = QUORVEL_RESOURCES_DIR) {
        settings.resourcesFolder = resourcesFolder;
        if (configure) {
            configure(settings);
        }
        app = std::make_unique<Application>(settings);
    }
    ~WholeGame() {
        if (started) {
            app->teardown();
        }
    }
    WholeGame(const WholeGame&) = delete;
    WholeGame& operator=(const WholeGame&) = delete;

    // Opens the window and lays out the main menu as the main loop's start does. False when
    // the window did not come up.
    bool start() {
        started = app->start() == -1;
        return started;
    }

    // Waits until the saves handed to the game's save writer are on disk (or have failed).
    bool waitForSaves() {
        return app->saveWriter.waitForSaves(std::chrono::steady_clock::now() + std::chrono::seconds(10));
    }

    std::unique_ptr<Application> app;
    bool started = false;
};
