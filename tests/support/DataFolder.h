#pragma once

#include "app/Settings.h"
#include "support/TempFolder.h"

// The smallest link of the test fixtures: default Settings whose data folder is a fresh
// temporary folder, removed with everything in it.
struct DataFolder {
    DataFolder() { settings.dataFolder = folder.withSlash(); }

    // Another copy of the game on the same folder, with what its data.bin holds now.
    Settings stored() const {
        Settings read;
        read.dataFolder = folder.withSlash();
        read.loadSettings();
        return read;
    }

    TempFolder folder;
    Settings settings;
};
