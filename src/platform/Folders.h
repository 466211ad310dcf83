#pragma once

#include <string>

// The two folders the game needs from the operating system. Both results end in '/'
// (or are empty).
namespace Folders {

// The per-user data folder for the game ("<base>/Ostrebind/Quorvel/"), created with its
// parents if missing. The base is an absolute folder (never the working folder); empty when
// there is none: the game then plays without a data file.
std::string userDataFolder();

// Creates every missing folder along folder (a result of userDataFolder) with the same
// permissions as at start; existing ones are left alone.
void makeFolderChain(const std::string& folder);

// Where data.bin lives and where the controls are described, in words for the command
// line's help.
std::string dataFileLocation();
std::string manualLocation();

// "<folder of the running executable>/Resources/".
std::string resourcesFolder();

} // namespace Folders
