#pragma once

#include "app/SaveWriter.h"
#include "app/Settings.h"
#include "board/Board.h"
#include "gui/DifficultyMenuView.h"
#include "gui/MainMenuView.h"
#include "gui/OptionsMenuView.h"
#include "gui/PlayView.h"
#include "gui/RecordsView.h"
#include "resources/Resources.h"
#include "scene/Camera.h"

#include <array>
#include <functional>

struct GLFWwindow;

enum GameState : int { NoGame = 0, Ready = 1, Running = 2, Over = 3 };

// The root of the game: owns the media, the board, the camera and the five screens, and
// runs the frame loop. The game builds one; the window callbacks reach the one built last
// through theApplication (tests build several, one after the other).
class Application {
public:
    // preload, when given, decodes the media on a worker until the first frame (see Resources).
    explicit Application(Settings& settings, MediaPreload* preload = nullptr);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The main loop: start, frames until the window closes or the player quits, teardown.
    // afterFrame, when given, runs after every frame (the seeded test build counts frames
    // with it; the game gives none). Returns the exit code: 0 after a normal close, 1 when
    // GLFW cannot start, 2 when the window cannot be created.
    int run(const std::function<void()>& afterFrame = {});
    // The three phases of run, for tests that drive the game frame by frame.
    // start returns -1 when the window is up, else the exit code of the failed start.
    int start();
    void frame();
    int teardown();
    // The two halves of frame: drawing (board, then the current screen) and, after the
    // events are polled, advancing the clock, the board and the screen by dt.
    void drawFrame();
    void advance(double dt);
    // The frame of a web page, where the browser delivers input between page frames rather
    // than while the frame polls for it: the frame advances by the time since the last one
    // first and then draws, so input is still followed by an update before the next drawing,
    // and no screen is drawn before its first update. The browser shows the drawing when the
    // page's frame returns.
    void pageFrame();
    // On a new GL context that replaces a lost one (a web page's, which the browser may take
    // away and give back): the viewport and the fixed GL state of the start again, and every
    // texture uploaded again from its file under the name its record holds. Nothing of the
    // play changes: the screen, the board, the camera and the clock go on where they were.
    // False when a texture that was uploaded before could not be uploaded again.
    bool restoreGlState();

    void quit();
    // Hands data.bin's new contents to the save writer, as at close: after every change of a
    // stored setting and a new record. Returns at once; the disk never holds the frame.
    void saveSettings();
    // Takes the saves that landed since the last call into the settings (once a frame).
    void collectSaves();
    // The close's save: the last contents handed over, when anything is left to save, and
    // waited for until one deadline, SaveWriter::closeTime from the first call. True when
    // nothing the player changed was left unsaved.
    bool finishSaving();
    void newGame();
    void homeView();
    void showView(Gui::View& view);

    void toggleHideSaturatedIndicators();
    void toggleShrinkMarkedBoxes();
    void cycleWireframeMode(bool forward);
    void cycleColourblindMode(bool forward);
    void toggleCameraMode();
    void refreshAllBoxes();

    bool won = false;
    int difficulty = 0;
    bool newRecord = false;
    float cursorX = 0.0f;
    float cursorY = 0.0f;
    Settings* settings;
    Resources resources;
    Board board;
    GameState gameState = NoGame;
    double elapsedTime = 0.0;
    Gui::View* currentView = nullptr;
    Gui::DifficultyMenuView difficultyMenu;
    Gui::MainMenuView mainMenu;
    Gui::OptionsMenuView optionsMenu;
    Gui::PlayView playView;
    Gui::RecordsView recordsView;
    int framebufferWidth = 0;
    int framebufferHeight = 0;
    // The window's size in screen coordinates, from the same window-system event as the
    // framebuffer size, so that cursor positions are always scaled by a pair that belongs
    // together.
    int windowWidth = 0;
    int windowHeight = 0;
    // Left, right and middle mouse buttons: whether each is down now, and whether its next
    // release is to be ignored because it was down when the screen changed (that release
    // belongs to a press on another screen: neither a click, a drag end, an opening around a
    // number, nor a button activation).
    std::array<bool, 3> buttonDown{};
    std::array<bool, 3> releaseIgnored{};
    Camera camera;
    int defeatSound = 0;
    bool running = false;
    int victorySound = 0;
    GLFWwindow* window = nullptr;
    SaveWriter saveWriter;

private:
    // The start's viewport (the whole framebuffer) and its fixed GL state.
    void setViewport();
    void setFixedGlState();

    int exitCode = 0;
    double previousTime = 0.0;
};

// The one Application, for the window callbacks.
extern Application* theApplication;

// The window callbacks, exactly as GLFW calls them (input routing).
namespace Callbacks {
void error(int code, const char* description);
void key(GLFWwindow* window, int key, int scancode, int action, int mods);
void mouseButton(GLFWwindow* window, int button, int action, int mods);
void cursorPosition(GLFWwindow* window, double x, double y);
void scroll(GLFWwindow* window, double dx, double dy);
void framebufferSize(GLFWwindow* window, int width, int height);
void windowSize(GLFWwindow* window, int width, int height);
} // namespace Callbacks
