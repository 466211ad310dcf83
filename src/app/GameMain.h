#pragma once

#include <functional>
#include <memory>

class Application;
struct Settings;

// What the entry point does: default settings with the player's data and media folders,
// data.bin read, the Application built and run, data.bin written, everything torn down.
// Returns the exit code of Application::run. The seeded test build gives prepare (a bomb
// seed) and afterFrame (a frame counter); the game gives neither. Each platform has its own
// (the desktop's loop, the page's frames); both start with startingSettings.
int playGame(const std::function<void(Application&)>& prepare = {},
             const std::function<void()>& afterFrame = {});

// The game's settings at its start: the defaults, then the player's data folder and the
// media folder, then data.bin read over the defaults. foldersKnown runs once both folders
// are set, before data.bin is read (the desktop starts decoding its media there, so that the
// decoding and the read overlap).
std::unique_ptr<Settings> startingSettings(const std::function<void(const Settings&)>& foldersKnown = {});
