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

// A desktop program saves on a thread of its own; a page gets no threads from a static
// host (they need cross-origin isolation headers), so there a save runs where it is asked
// for, into the page's in-memory files.
#ifdef __EMSCRIPTEN__
inline constexpr bool savesOnAThread = false;
#else
inline constexpr bool savesOnAThread = true;
#endif

} // namespace Program
