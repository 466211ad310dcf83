#include "gui/TimeFormat.h"

std::string formatTime(double) { return "N/A"; }
