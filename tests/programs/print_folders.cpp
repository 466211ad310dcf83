// Prints the two folders the game would use, one per line: data folder, then resources.
#include "platform/Folders.h"

#include <cstdio>

int main() {
    std::printf("%s\n%s\n", Folders::userDataFolder().c_str(), Folders::resourcesFolder().c_str());
    return 0;
}
