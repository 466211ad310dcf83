/*
 * Builds the name of a save's temporary file and parses the process id back out, so both functions
 * must agree on the format.
 */
#include "platform/common/TemporaryName.h"

namespace Files {

namespace {

constexpr const char* suffix = ".tmp";
constexpr std::size_t suffixSize = 4;
// A process id has at most nine digits here, so that it fits every system's id type.
constexpr std::size_t processDigits = 9;

} // namespace

std::string temporaryName(const std::string& name, unsigned long process, unsigned counter) {
    return name + "." + std::to_string(process) + "." + std::to_string(counter) + suffix;
}

unsigned long temporaryOwner(const std::string& file, const std::string& name) {
    // The length test comes first: it leaves at least one character for middle and keeps the later
    // subtractions from wrapping.
    if (file.size() <= name.size() + 1 + suffixSize || file.compare(0, name.size(), name) != 0 ||
        file[name.size()] != '.' || file.compare(file.size() - suffixSize, suffixSize, suffix) != 0) {
        return 0;
    }
    // With name data.bin, data.bin.812.3.tmp leaves 812.3 here, and 812 is returned.
    const std::string middle = file.substr(name.size() + 1, file.size() - name.size() - 1 - suffixSize);
    const std::size_t dot = middle.find('.');
    if (dot == 0 || dot == std::string::npos || dot + 1 == middle.size() ||
        middle.find_first_not_of("0123456789.") != std::string::npos ||
        middle.find('.', dot + 1) != std::string::npos || dot > processDigits) {
        return 0;
    }
    // At most nine digits get here, so stoul cannot overflow or throw.
    return std::stoul(middle.substr(0, dot));
}

} // namespace Files
