#include "app/Application.h"

#include "gui/Font.h"
#include "platform/Files.h"
#include "platform/Gl.h"
#include "resources/MediaNames.h"

Application* theApplication = nullptr;

Application::Application(Settings& settings, MediaPreload* preload)
    : settings(&settings), resources(&settings, preload), board(*this, camera), difficultyMenu(*this),
      mainMenu(*this), optionsMenu(*this), playView(*this), recordsView(*this) {
    currentView = &mainMenu;
    camera.eye = {0.0f, 0.0f, 10.0f};
    camera.target = {0.0f, 0.0f, 0.0f};
    camera.maxDistance = 20.0f;
    camera.minDistance = 5.0f;
    camera.up = {0.0f, 1.0f, 0.0f};
    camera.distance = 10.0f;
    camera.gimbalLocked = settings.gimbalLocked;
    camera.pitch = 0.0f;
    camera.yaw = 0.0f;
    theApplication = this;
    camera.reset();
    defeatSound = resources.getSound(Media::defeatSound);
    victorySound = resources.getSound(Media::victorySound);
    running = true;
}

Application::~Application() {
    // The process-wide shares of the media point into this Application's Resources: they
    // go with it, so a later Application (as in the tests) loads its own.
    atlasTexture = nullptr;
    Font::fontTexture = nullptr;
    Font::glyphAdvances = {};
    Gui::View::soundsLoaded = false;
    Gui::View::lastHoverIndexSet = false;
    // If a second Application was built before this one goes, the pointer already names the second
    // and must stay.
    if (theApplication == this) {
        theApplication = nullptr;
    }
}

// Landed saves are taken in first, so the new snapshot starts from up-to-date settings.
void Application::saveSettings() {
    collectSaves();
    if (!settings->dataFolder.empty()) {
        saveWriter.handOver(settings->snapshot());
    }
}

void Application::collectSaves() {
    if (const std::optional<DataFile::Snapshot> landed = saveWriter.takeLanded()) {
        settings->saveLanded(*landed);
    }
}

bool Application::finishSaving() {
    if (settings->dataFolder.empty()) {
        return true;
    }
    const auto deadline = std::chrono::steady_clock::now() + SaveWriter::closeTime;
    collectSaves();
    // Nothing left to save: nothing is handed over, and the close waits only for a save
    // already under way. A data.bin deleted since this copy last saved is written again; one
    // another program holds is there, and is not waited for.
    DataFile::Snapshot last = settings->snapshot();
    if (last.holdsNothing()) {
        Files::FileSave file(last.path());
        file.retryUntil(std::chrono::steady_clock::now());
        std::vector<unsigned char> bytes;
        last.fileWanted = file.read(Settings::fileSize, bytes) == Files::ReadResult::Missing;
    }
    if (!last.holdsNothing()) {
        saveWriter.handOver(last);
    }
    const bool done = saveWriter.finish(deadline);
    collectSaves();
    return done;
}

void Application::quit() {
    running = false;
    if (window != nullptr) {
        glfwSetWindowShouldClose(window, GLFW_TRUE);
    }
}
