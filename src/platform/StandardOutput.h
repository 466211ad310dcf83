#pragma once

#include <string>

namespace StandardOutput {

// Writes text to the program's standard output, where there is one to write to.
void write(const std::string& text);

} // namespace StandardOutput
