// formatTime on every bit pattern of a double: "N/A" for negative, NaN and infinite times,
// otherwise [MM…:]SS.d with at least two digits of minutes when there are any.
#include "gui/TimeFormat.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool digits(const std::string& text, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
    }
    return true;
}

// ^([0-9]{2,}:)?0?[0-9]{2}\.[0-9]$
bool wellFormed(const std::string& text) {
    std::size_t start = 0;
    const std::size_t colon = text.find(':');
    if (colon != std::string::npos) {
        if (colon < 2 || !digits(text, 0, colon)) {
            return false;
        }
        start = colon + 1;
    }
    const std::string rest = text.substr(start);
    if (rest.size() == 5 && rest[0] != '0') {
        return false;
    }
    const std::size_t skip = rest.size() == 5 ? 1 : 0;
    return (rest.size() == 4 || rest.size() == 5) && digits(rest, skip, skip + 2) && rest[skip + 2] == '.' &&
           digits(rest, skip + 3, skip + 4);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    // The first eight bytes (zeros where the input is shorter) are the double's bit pattern.
    unsigned char bits[sizeof(double)] = {};
    std::memcpy(bits, data, size < sizeof bits ? size : sizeof bits);
    double seconds = 0.0;
    std::memcpy(&seconds, bits, sizeof seconds);
    const std::string text = formatTime(seconds);
    const bool missing = seconds < 0.0 || std::isnan(seconds) || std::isinf(seconds);
    if (missing ? text != "N/A" : !wellFormed(text)) {
        std::fprintf(stderr, "formatTime(%a) gave \"%s\"\n", seconds, text.c_str());
        std::abort();
    }
    return 0;
}
