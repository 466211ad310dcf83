#pragma once

#include <functional>

struct GLFWwindow;

// A request from outside the window to end the game as its close button would: a signal
// from the desktop's logout, kill, Ctrl+C or a closed terminal, or the end of the session.
namespace EndRequest {

// Installed at the top of main. SIGTERM, SIGINT and SIGHUP only set a flag; each handler
// is reset by its own signal, so a second one of the same kind ends a stuck game at once.
void install();

// Whether an end was requested since install; the main loop looks once a frame.
bool requested();

// Where the system may end the process without waiting for the main loop, save runs at that
// moment: Windows ends a GUI program's process soon after telling its windows that the
// session ends; Xlib ends the process with exit() when the display is lost. Signals reach
// the main loop. An empty save (at the window's teardown) forgets the one given before.
void saveAtSessionEnd(GLFWwindow* window, std::function<void()> save);

} // namespace EndRequest
