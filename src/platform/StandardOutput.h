#pragma once

#include <string>

namespace StandardOutput {

// Writes text to the program's standard output. False when it could not be written in
// full (no standard output, a closed one, a full disk).
bool write(const std::string& text);

} // namespace StandardOutput
