#pragma once

#include <string>

// The two folders the game needs from the operating system. Both results end in '/'
// (or are empty).
namespace Folders {

// The per-user data folder for the game ("<base>/Ostrebind/Quorvel/"), created with its
// parents if missing. Empty when no base folder can be found: data.bin then lives in the
// working directory.
std::string userDataFolder();

// "<folder of the running executable>/Resources/".
std::string resourcesFolder();

} // namespace Folders
