/*
 * Writes text's bytes, embedded zeros included, and flushes stdout before returning.
 */
#include "platform/StandardOutput.h"

#include <cstdio>

namespace StandardOutput {

void write(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

} // namespace StandardOutput
