#pragma once

#include "app/Application.h"
#include "app/Settings.h"
#include "support/TempFolder.h"

// A whole Application without a window, on settings kept in a temporary folder: what the
// board's rules and grid need (game state, sounds, settings, camera).
struct TestGame {
    TempFolder folder;
    Settings settings = makeSettings(folder);
    Application app{settings};
    Board& board = app.board;

    static Settings makeSettings(const TempFolder& folder) {
        Settings settings;
        settings.dataFolder = folder.withSlash();
        settings.resourcesFolder = QUORVEL_RESOURCES_DIR;
        return settings;
    }
};
