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

// Where the system may end the process without waiting for the main loop (Windows ends a
// GUI program's process soon after telling its windows that the session ends), save runs
// at that moment. Elsewhere nothing is needed: signals reach the main loop.
void saveAtSessionEnd(GLFWwindow* window, std::function<void()> save);

} // namespace EndRequest
