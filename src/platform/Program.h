#pragma once

// What the program can do where it runs.
namespace Program {

// A desktop program closes its own window when the player leaves; a web page cannot close
// the browser's tab, so there the game offers no way to leave.
#ifdef __EMSCRIPTEN__
inline constexpr bool canClose = false;
#else
inline constexpr bool canClose = true;
#endif

} // namespace Program
