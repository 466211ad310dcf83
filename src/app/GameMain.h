#pragma once

#include <functional>

class Application;

// What the entry point does: default settings with the player's data and media folders,
// data.bin read, the Application built and run, data.bin written, everything torn down.
// Returns the exit code of Application::run. The seeded test build gives prepare (a bomb
// seed) and afterFrame (a frame counter); the game gives neither.
int playGame(const std::function<void(Application&)>& prepare = {},
             const std::function<void()>& afterFrame = {});
