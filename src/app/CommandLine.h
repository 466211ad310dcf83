#pragma once

#include <optional>
#include <string>

// The two options every program answers, looked at before anything else: "--help" gives
// a short usage, "--version" the version line. Any other argument is ignored (launchers
// may pass their own). Returns the text to print, or nothing when the game is to start.
std::optional<std::string> commandLineAnswer(int argc, const char* const* argv);
