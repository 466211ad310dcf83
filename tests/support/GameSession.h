#pragma once

#include "support/Process.h"
#include "support/TempFolder.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

// The real game binary running on the test's X display with a private data folder
// (XDG_DATA_HOME in a temporary folder), driven with xdotool and watched with ImageMagick.
class GameSession {
public:
    explicit GameSession(std::map<std::string, std::optional<std::string>> env = {},
                         const std::string& binary = QUORVEL_BINARY);
    ~GameSession();

    // Starts the game and waits for its window to be mapped. False if it never showed.
    bool start();
    // The data folder the game uses: <XDG_DATA_HOME>/Ostrebind/Quorvel/.
    std::string dataFolder() const;
    std::vector<unsigned char> dataBin() const;
    const std::string& window() const { return windowId; }

    // Real input through XTEST.
    void moveTo(int x, int y);
    void click(int button = 1);
    void clickAt(int x, int y, int button = 1);
    void key(const std::string& keys);
    // Saves a screenshot of the window; returns the path.
    std::string screenshot(const std::string& name);
    // Red, green, blue of one pixel of a screenshot.
    static std::array<int, 3> pixel(const std::string& png, int x, int y);
    // Window size as reported by xdotool.
    std::array<int, 2> windowSize();
    // Asks the game to close as a window manager would.
    void requestClose();
    std::optional<int> waitForExit(std::chrono::milliseconds timeout = std::chrono::seconds(20));
    Process& process() { return *game; }

    TempFolder home;
    TempFolder shots;

private:
    std::map<std::string, std::optional<std::string>> environment;
    std::string binaryPath;
    std::unique_ptr<Process> game;
    std::string windowId;
};

// Runs a command, returning its trimmed standard output.
std::string runText(const std::vector<std::string>& argv);
