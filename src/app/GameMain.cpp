/*
 * Builds the settings in an order that matters: defaults first, then the folders, then the stored
 * values, so dataFolder is already set when loadSettings runs.
 */
#include "app/GameMain.h"

#include "app/Settings.h"
#include "platform/Folders.h"

#include <cstdio>

std::unique_ptr<Settings> startingSettings(const std::function<void(const Settings&)>& foldersKnown) {
    auto settings = std::make_unique<Settings>();
    settings->resetToDefaults();
    settings->dataFolder = Folders::userDataFolder();
    // An empty folder is only reported; the callback and the load still run.
    if (settings->dataFolder.empty()) {
        std::fprintf(stderr, "quorvel: no absolute folder for data.bin was found; playing with the default "
                             "options, nothing is saved\n");
    }
    settings->resourcesFolder = Folders::resourcesFolder();
    if (foldersKnown) {
        foldersKnown(*settings);
    }
    settings->loadSettings();
    return settings;
}
