#include "platform/EndRequest.h"

#include <windows.h>

#define GLFW_EXPOSE_NATIVE_WIN32
#include <GLFW/glfw3.h>
#include <GLFW/glfw3native.h>

#include <utility>

namespace {

// A GUI program gets no console events; the end of the session comes to its windows as
// WM_ENDSESSION, and the process may be ended as soon as that message returns, before the
// main loop runs again. GLFW's own window procedure does not pass that message on, so the
// game's window procedure sits in front of it. Main thread only, like the window.
bool sessionEnded = false;
WNDPROC glfwProcedure = nullptr;
std::function<void()> saveNow;

LRESULT CALLBACK gameProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ENDSESSION && wParam == TRUE) {
        sessionEnded = true;
        if (saveNow) {
            saveNow();
        }
        return 0;
    }
    return CallWindowProcW(glfwProcedure, window, message, wParam, lParam);
}

} // namespace

namespace EndRequest {

void install() {}

bool requested() {
    return sessionEnded;
}

void saveAtSessionEnd(GLFWwindow* window, std::function<void()> save) {
    const HWND handle = glfwGetWin32Window(window);
    if (handle == nullptr) {
        return;
    }
    saveNow = std::move(save);
    const auto previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(handle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(gameProcedure)));
    // Every GLFW window has the same procedure; a second window must not chain to ours.
    if (previous != gameProcedure) {
        glfwProcedure = previous;
    }
}

} // namespace EndRequest
