#include "platform/EndRequest.h"

#include <csignal>
#include <cstdlib>
#include <utility>

namespace {

// The one thing a handler may safely do: set a flag that the main loop reads.
volatile std::sig_atomic_t endRequested = 0;

void onEndSignal(int) {
    endRequested = 1;
}

// The close's save for a process that ends without returning from main: Xlib ends the game
// with exit() when the display is lost, in the middle of a frame. Run by exit, on the main
// thread, at most once.
std::function<void()> saveAtExit;

void runSaveAtExit() {
    if (saveAtExit) {
        const std::function<void()> save = std::move(saveAtExit);
        saveAtExit = nullptr;
        save();
    }
}

} // namespace

namespace EndRequest {

void install() {
    struct sigaction action {};
    action.sa_handler = onEndSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART: a signal in the middle of a file or display call does not fail that call.
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        sigaction(signal, &action, nullptr);
    }
}

bool requested() {
    return endRequested != 0;
}

void saveAtSessionEnd(GLFWwindow*, std::function<void()> save) {
    static const bool registered = std::atexit(runSaveAtExit) == 0;
    static_cast<void>(registered);
    saveAtExit = std::move(save);
}

} // namespace EndRequest
