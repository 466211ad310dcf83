#pragma once

#include <cstdint>

// One step of an option value with wrap-around at both ends: value + delta, and past the top
// it becomes the minimum, below the bottom the maximum. Computed wide, so any stored value
// (INT_MAX, INT_MIN, or anything else data.bin held) steps without overflow.
template <typename T> T wrapStep(T value, int delta, int minimum, int maximum) {
    const std::int64_t next = static_cast<std::int64_t>(value) + delta;
    if (next > maximum) {
        return static_cast<T>(minimum);
    }
    if (next < minimum) {
        return static_cast<T>(maximum);
    }
    return static_cast<T>(next);
}
