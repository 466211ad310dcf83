#pragma once

#include <string>

// "SS.d" below a minute, "MM:SS.d" from a minute on (more digits of minutes as needed),
// "N/A" for a negative time, NaN or infinity.
std::string formatTime(double seconds);
