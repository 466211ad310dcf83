// Writes the page's facts (facts.js) from the game's own definitions: the options the page
// needs before the game's module runs, the Camera Drag Button values, the browser key codes
// of the controls' key actions and Escape, and how long the start waits for the browser's
// storage, the names of the game's files in their folders, and the values of the game's
// answers to the page's questions. The web build runs it under node, joins its output to the
// front of page.js and gives it to the game's script before the page's half of the platform.

#include "app/DataFileFormat.h"
#include "app/Settings.h"
#include "platform/Folders.h"
#include "platform/web/PageAnswers.h"
#include "platform/web/StorageWeb.h"

#include <GLFW/glfw3.h>

#include <cstdio>
#include <cstdlib>

namespace {

// The browser's key code (KeyboardEvent.keyCode) of a key the game binds, as the page's GLFW
// maps it back to the GLFW key: letters and digits are their own codes.
int browserKeyCode(int glfwKey) {
    if ((glfwKey >= GLFW_KEY_A && glfwKey <= GLFW_KEY_Z) ||
        (glfwKey >= GLFW_KEY_0 && glfwKey <= GLFW_KEY_9)) {
        return glfwKey;
    }
    if (glfwKey >= GLFW_KEY_F1 && glfwKey <= GLFW_KEY_F12) {
        return 112 + (glfwKey - GLFW_KEY_F1);
    }
    switch (glfwKey) {
    case GLFW_KEY_ESCAPE:
        return 27;
    case GLFW_KEY_TAB:
        return 9;
    default:
        std::fprintf(stderr, "PageFacts: no browser key code for GLFW key %d\n", glfwKey);
        std::exit(1);
    }
}

struct NamedAction {
    const char* name;
    KeyAction action;
};

// The names the page's controls use (data-action in index.html).
constexpr NamedAction actions[] = {
    {"contract", Contract},   {"expand", Expand},         {"viewBack", ViewBack},
    {"viewTop", ViewTop},     {"viewFront", ViewFront},   {"viewLeft", ViewLeft},
    {"viewHome", ViewHome},   {"viewRight", ViewRight},   {"viewBottom", ViewBottom},
    {"pitchPlus", PitchPlus}, {"pitchMinus", PitchMinus}, {"newGame", NewGame},
    {"rollMinus", RollMinus}, {"rollPlus", RollPlus},     {"toggleSaturated", ToggleSaturated},
    {"yawMinus", YawMinus},   {"yawPlus", YawPlus},       {"zoomIn", ZoomIn},
    {"zoomOut", ZoomOut},
};
static_assert(sizeof actions / sizeof actions[0] == KeyActionCount, "every key action has a name");

} // namespace

int main() {
    const Settings defaults;
    std::printf("// The page's facts, written by the build from the game's own definitions\n"
                "// (tools/PageFacts.cpp): never edit.\n");
    std::printf("const facts = {\n");
    std::printf("  dragThreshold: %d,\n", static_cast<int>(defaults.dragThreshold));
    std::printf("  cameraDragButton: %d,\n", static_cast<int>(defaults.cameraDragButton));
    std::printf("  cameraDragButtons: { left: %d, right: %d, both: %d, none: %d },\n",
                static_cast<int>(CameraDragButton::LeftButton),
                static_cast<int>(CameraDragButton::RightButton), static_cast<int>(CameraDragButton::Both),
                static_cast<int>(CameraDragButton::None));
    std::printf("  storageOpen: %d,\n", Storage::openWaitMilliseconds);
    // data.bin's path in the data folder the game mounts is the folder and then this.
    std::printf("  dataFileName: \"%s\",\n", DataFile::pathIn("").c_str());
    std::printf("  resourcesFolder: \"%s\",\n", Folders::resourcesFolder().c_str());
    std::printf("  tapTargets: { notAimed: %d, screen: %d, board: %d, number: %d, unplayedBoard: %d },\n",
                static_cast<int>(TapTarget::NotAimed), static_cast<int>(TapTarget::Screen),
                static_cast<int>(TapTarget::Board), static_cast<int>(TapTarget::Number),
                static_cast<int>(TapTarget::UnplayedBoard));
    std::printf("  atStake: { optionChange: %d, bestTime: %d, gameUnderWay: %d },\n", AtStake::optionChange,
                AtStake::bestTime, AtStake::gameUnderWay);
    std::printf("  keys: {\n    back: %d,\n", browserKeyCode(GLFW_KEY_ESCAPE));
    for (const NamedAction& named : actions) {
        std::printf("    %s: %d,\n", named.name, browserKeyCode(defaults.keyBindings[named.action]));
    }
    std::printf("  },\n};\n");
    return 0;
}
