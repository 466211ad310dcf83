/*
 * Scans the arguments in order and builds the text for the first option it knows, leaving printing
 * and exiting to the caller. The usage text is assembled on each call because Folders supplies the
 * two locations in it.
 */
#include "app/CommandLine.h"

#include "platform/Folders.h"

#include <string_view>

namespace {

std::string usage() {
    return "Usage: quorvel [--help | --version]\n"
           "\n"
           "Quorvel is mine-finding in a cube of boxes, in 3D: orbit the camera around the cube,\n"
           "reveal boxes with the left mouse button and mark bombs with the right one.\n"
           "The controls are in " +
           Folders::manualLocation() +
           ".\n"
           "\n"
           "  --help     print this help and exit\n"
           "  --version  print the version and exit\n"
           "\n"
           "Options and best times: " +
           Folders::dataFileLocation() +
           "\n"
           "\n"
           "Exit status: 0 after a normal close, 1 when the windowing library cannot start\n"
           "(no display), 2 when the window cannot be created (no suitable OpenGL).\n";
}

} // namespace

std::optional<std::string> commandLineAnswer(int argc, const char* const* argv) {
    // Starts at 1 because argv[0] is the program's name. The first match wins: "--version --help"
    // gives the version line.
    for (int i = 1; i < argc; ++i) {
        // A string_view must not be built from a null pointer, so a null entry counts as an empty
        // argument and matches nothing.
        const std::string_view argument = argv[i] != nullptr ? argv[i] : "";
        if (argument == "--help") {
            return usage();
        }
        if (argument == "--version") {
            return std::string("Quorvel ") + QUORVEL_VERSION + "\n";
        }
    }
    return std::nullopt;
}
