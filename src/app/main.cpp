#include "app/Application.h"
#include "app/Settings.h"
#include "platform/Folders.h"

#include <memory>

int main() {
    auto settings = std::make_unique<Settings>();
    settings->resetToDefaults();
    settings->dataFolder = Folders::userDataFolder();
    settings->resourcesFolder = Folders::resourcesFolder();
    settings->loadSettings();

    auto application = std::make_unique<Application>(*settings);
    const int exitCode = application->run();
    settings->saveSettings();
    application.reset();
    return exitCode;
}
