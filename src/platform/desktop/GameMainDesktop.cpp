#include "app/GameMain.h"

#include "app/Application.h"
#include "app/Settings.h"
#include "platform/Folders.h"
#include "resources/MediaPreload.h"

#include <cstdio>
#include <memory>

int playGame(const std::function<void(Application&)>& prepare, const std::function<void()>& afterFrame) {
    auto settings = std::make_unique<Settings>();
    settings->resetToDefaults();
    settings->dataFolder = Folders::userDataFolder();
    if (settings->dataFolder.empty()) {
        std::fprintf(stderr, "quorvel: no absolute folder for data.bin was found; playing with the default "
                             "options, nothing is saved\n");
    }
    settings->resourcesFolder = Folders::resourcesFolder();
    // The sounds and the atlas decode on a worker while the Application is built and the
    // window made; the worker is joined before the first frame, or here on an early exit.
    MediaPreload preload(settings->resourcesFolder);
    settings->loadSettings();

    auto application = std::make_unique<Application>(*settings, &preload);
    if (prepare) {
        prepare(*application);
    }
    const int exitCode = application->run(afterFrame);
    application->finishSaving();
    application.reset();
    return exitCode;
}
