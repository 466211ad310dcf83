#pragma once

// UTF-8 inside the game, UTF-16 at the Windows API. Only the Windows platform files
// include this.
#include <string>

namespace TextWindows {

std::wstring wide(const std::string& utf8);
std::string utf8(const std::wstring& wide);

} // namespace TextWindows
