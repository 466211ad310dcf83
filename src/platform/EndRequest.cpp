#include "platform/EndRequest.h"

#include <csignal>

namespace {

// The one thing a handler may safely do: set a flag that the main loop reads.
volatile std::sig_atomic_t endRequested = 0;

void onEndSignal(int) {
    endRequested = 1;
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

void saveAtSessionEnd(GLFWwindow*, std::function<void()>) {}

} // namespace EndRequest
