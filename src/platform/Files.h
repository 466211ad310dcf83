#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace Files {

struct CloseFile {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using InputFile = std::unique_ptr<std::FILE, CloseFile>;

// Opens path for binary reading only if it is a regular file (a symlink to one counts).
// A pipe, a device or a folder is never waited on: they give null, like a missing file,
// so a stray named pipe where a game file should be cannot hang the start.
InputFile openRegularFile(const std::string& path);

// The size in bytes of a file opened by openRegularFile.
std::uint64_t sizeOf(std::FILE* file);

// The whole of a regular file, at most maxBytes of it. False when it cannot be opened.
bool readRegularFile(const std::string& path, std::size_t maxBytes, std::vector<unsigned char>& bytes);

// Where a write to path really lands: path itself, or, when path is a symbolic link (or a
// chain of them), the file the last link names, whether that file exists yet or not.
std::string resolveLinks(const std::string& path);

// Replaces the file at path with bytes so that a crash, a full disk or a failed write
// leaves either the old file or the new one, never a mixture: the bytes go to a temporary
// file in the same folder, are flushed to disk and then renamed over path. A path that is
// a symbolic link is written through: the file it names is replaced and the link stays.
bool writeAtomically(const std::string& path, const std::vector<unsigned char>& bytes);

} // namespace Files
