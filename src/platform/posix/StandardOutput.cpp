/*
 * Writes text to stdout and flushes at once, so a failure shows in the returned result.
 */
#include "platform/StandardOutput.h"

#include <cstdio>

namespace StandardOutput {

bool write(const std::string& text) {
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    return (std::fflush(stdout) == 0) && written && std::ferror(stdout) == 0;
}

} // namespace StandardOutput
