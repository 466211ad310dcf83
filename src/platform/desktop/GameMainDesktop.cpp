#include "app/GameMain.h"

#include "app/Application.h"
#include "app/Settings.h"
#include "resources/MediaPreload.h"

#include <memory>
#include <optional>

int playGame(const std::function<void(Application&)>& prepare, const std::function<void()>& afterFrame) {
    // The sounds and the atlas decode on a worker while data.bin is read, the Application is
    // built and the window made; the worker is joined before the first frame, or here on an
    // early exit.
    std::optional<MediaPreload> preload;
    const std::unique_ptr<Settings> settings =
        startingSettings([&preload](const Settings& folders) { preload.emplace(folders.resourcesFolder); });

    auto application = std::make_unique<Application>(*settings, &*preload);
    if (prepare) {
        prepare(*application);
    }
    const int exitCode = application->run(afterFrame);
    application->finishSaving();
    application.reset();
    return exitCode;
}
