#include "gui/TimeFormat.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace {

// "%f", cut right after the first digit behind the decimal point (truncated, not rounded).
std::string tenthsText(double seconds) {
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%f", seconds);
    std::string text = buffer;
    const std::size_t point = text.find('.');
    if (point == std::string::npos) {
        return text.substr(0, 1);
    }
    return text.substr(0, point + 2);
}

// Whole minutes as decimal text. Beyond the 64-bit range (times no game reaches, but a
// stored record may hold) the text comes from the double itself.
std::string minutesText(double minutes) {
    if (minutes < 9.0e18) {
        return std::to_string(static_cast<std::int64_t>(minutes));
    }
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.0f", minutes);
    return buffer;
}

} // namespace

std::string formatTime(double seconds) {
    if (!(seconds >= 0.0) || std::isinf(seconds)) {
        return "N/A";
    }
    // fmod is exact, so these are the whole minutes and the seconds within the minute even
    // where seconds / 60 would round up to the next minute.
    const double s = std::fmod(seconds, 60.0);
    const double minutes = std::round((seconds - s) / 60.0);
    std::string text = tenthsText(s);
    if (s < 10.0) {
        text = "0" + text;
    }
    if (minutes > 0.0) {
        text = minutesText(minutes) + ":" + text;
        if (minutes < 10.0) {
            text = "0" + text;
        }
    }
    return text;
}
