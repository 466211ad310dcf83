#include "gui/TimeFormat.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace {

// "%f", cut right after the first digit behind the decimal point (truncated, not rounded).
std::string tenthsText(double seconds) {
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%f", seconds);
    const std::string text = buffer;
    const std::size_t point = text.find('.');
    if (point == std::string::npos) {
        return text.substr(0, 1);
    }
    return text.substr(0, point + 2);
}

// Whole minutes of a non-negative finite time. No game lasts that long, but a record read
// from data.bin can hold any double: up to 2^63 minutes they are exact (doubles that large
// are whole numbers, so the 128-bit conversion loses nothing), beyond that they come from the
// double itself.
struct Minutes {
    bool any;
    bool belowTen;
    std::string text;
};

Minutes wholeMinutes(double seconds) {
    constexpr double exactLimit = 60.0 * 9223372036854775808.0; // 60 * 2^63
    if (seconds < exactLimit) {
        const auto minutes = static_cast<std::uint64_t>(static_cast<unsigned __int128>(seconds) / 60);
        return {minutes > 0, minutes < 10, std::to_string(minutes)};
    }
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.0f", std::floor(seconds / 60.0));
    return {true, false, buffer};
}

} // namespace

std::string formatTime(double seconds) {
    if (!(seconds >= 0.0) || std::isinf(seconds)) {
        return "N/A";
    }
    // -0.0 is the time 0 ("%f" would print its sign).
    seconds = seconds + 0.0;
    // The seconds within the minute, exact (seconds - minutes * 60 can round badly).
    const double s = std::fmod(seconds, 60.0);
    std::string text = tenthsText(s);
    if (s < 10.0) {
        text = "0" + text;
    }
    const Minutes minutes = wholeMinutes(seconds);
    if (minutes.any) {
        text = minutes.text + ":" + text;
        if (minutes.belowTen) {
            text = "0" + text;
        }
    }
    return text;
}
