#pragma once

#include <string>
#include <vector>

namespace Files {

// Replaces the file at path with bytes so that a crash, a full disk or a failed write
// leaves either the old file or the new one, never a mixture: the bytes go to a temporary
// file in the same folder, are flushed to disk and then renamed over path.
bool writeAtomically(const std::string& path, const std::vector<unsigned char>& bytes);

} // namespace Files
