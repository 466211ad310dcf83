#pragma once

#include <string>

// "SS.d" below a minute, "MM:SS.d" from a minute on, "N/A" for a negative time.
std::string formatTime(double seconds);
