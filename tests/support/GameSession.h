#pragma once

#include "support/Process.h"
#include "support/TempFolder.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A screenshot held in memory: 8-bit red, green, blue per pixel, rows from the top.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;

    bool empty() const { return rgb.empty(); }
    std::array<int, 3> at(int x, int y) const;
    // Reads a binary PPM (P6, maxval 255) as ImageMagick writes it.
    static Image readPpm(const std::string& path);
    // Pixels of the rectangle [left, right) x [top, bottom) whose colours differ by more than
    // tolerance on some channel; both images must have the same size.
    int countDifferences(const Image& other, int left, int top, int right, int bottom,
                         int tolerance = 24) const;
};

// The real game binary running on the test's X display with a private data folder
// (XDG_DATA_HOME in a temporary folder), driven with xdotool and watched with ImageMagick.
class GameSession {
public:
    explicit GameSession(std::map<std::string, std::optional<std::string>> env = {},
                         const std::string& binary = QUORVEL_BINARY);
    // When the test failed, the screenshots and the game's evidence (its exit, its standard
    // error, the backtrace of a core it dumped) are kept in build/e2e-shots/<test>/, and the
    // evidence is printed into the test's output.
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
    void keyDown(const std::string& keys);
    void keyUp(const std::string& keys);
    void mouseDown(int button);
    void mouseUp(int button);
    // The pointer moved and a button pressed and released there in one xdotool command, as a
    // player moves and clicks in one motion: the events reach the game back to back.
    void moveAndClick(int x, int y, int button = 1);
    // Wheel notches: positive towards the screen (X button 4), negative away from it (5).
    void wheel(int notches);
    // Resizes the window as a window manager would (xdotool windowsize).
    void resize(int width, int height);
    // Waits until the game has finished `frames` more frames than when called. Needs the
    // seeded test binary (the frame counter); false on a timeout or with another binary.
    bool waitFrames(int frames = 3, std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // Frames finished so far, or -1 when the game keeps no count.
    std::int64_t framesSoFar() const;
    // A screenshot in memory; the PNG is kept under the test's screenshot folder too.
    Image capture(const std::string& name);
    // Window size as reported by xdotool.
    std::array<int, 2> windowSize();
    // Asks the game to close as a window manager would.
    void requestClose();
    std::optional<int> waitForExit(std::chrono::milliseconds timeout = std::chrono::seconds(20));
    Process& process() { return *game; }

    // Commands the game is started under (strace, for instance), before start(); the window
    // is then found by its title alone.
    std::vector<std::string> launcher;
    // What the game's standard output and error are, before start().
    Process::Streams streams;
    TempFolder home;
    TempFolder shots;
    // The game's working folder, of its own, where a core it dumps lands under a relative
    // core pattern.
    std::string workingFolder() const { return home.path().string() + "/work"; }
    // The file the seeded binary counts its frames into.
    std::string framesFile() const { return home.path().string() + "/frames"; }
    // The moments the seeded binary finished its frames, from the steady clock, and the
    // longest wait between two frames that finished within [from, to].
    std::vector<std::chrono::steady_clock::time_point> frameTimes() const;
    std::chrono::milliseconds longestFrameGap(std::chrono::steady_clock::time_point from,
                                              std::chrono::steady_clock::time_point to) const;

private:
    std::map<std::string, std::optional<std::string>> environment;
    std::string binaryPath;
    std::unique_ptr<Process> game;
    std::string windowId;
};

// The seeded test binary: every bomb placement uses this seed; frames are counted.
std::map<std::string, std::optional<std::string>> seededEnvironment(std::uint32_t seed);

// Runs a command, returning its trimmed standard output.
std::string runText(const std::vector<std::string>& argv);
