#include "app/GameMain.h"

#include "app/Application.h"
#include "app/Settings.h"
#include "platform/Folders.h"

#include <memory>

int playGame(const std::function<void(Application&)>& prepare, const std::function<void()>& afterFrame) {
    auto settings = std::make_unique<Settings>();
    settings->resetToDefaults();
    settings->dataFolder = Folders::userDataFolder();
    settings->resourcesFolder = Folders::resourcesFolder();
    settings->loadSettings();

    auto application = std::make_unique<Application>(*settings);
    if (prepare) {
        prepare(*application);
    }
    const int exitCode = application->run(afterFrame);
    settings->saveSettings();
    application.reset();
    return exitCode;
}
