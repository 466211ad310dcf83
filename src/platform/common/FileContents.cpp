#include "platform/Files.h"

// Reads only through the platform's own calls (openRegularFile, sizeOf, FileSave), so one copy
// serves every system.

namespace Files {

bool readRegularFile(const std::string& path, std::size_t maxBytes, std::vector<unsigned char>& bytes) {
    bytes.clear();
    const InputFile file = openRegularFile(path);
    if (!file) {
        return false;
    }
    const std::uint64_t size = sizeOf(file.get());
    bytes.resize(static_cast<std::size_t>(size < maxBytes ? size : maxBytes));
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file.get()));
    return true;
}

ReadResult readFile(const std::string& path, std::size_t maxBytes, std::vector<unsigned char>& bytes) {
    const FileSave file(path);
    return file.read(maxBytes, bytes);
}

} // namespace Files
