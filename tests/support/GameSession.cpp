#include "support/GameSession.h"

#include <fstream>
#include <iterator>
#include <sstream>

namespace {

std::string trim(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

} // namespace

std::string runText(const std::vector<std::string>& argv) {
    std::string output;
    Process::run(argv, &output);
    return trim(output);
}

GameSession::GameSession(std::map<std::string, std::optional<std::string>> env, const std::string& binary)
    : environment(std::move(env)), binaryPath(binary) {
    environment.emplace("XDG_DATA_HOME", home.path().string());
    // Silent and free of ALSA messages unless a test chooses its own audio set-up.
    environment.emplace("ALSOFT_DRIVERS", "null");
}

GameSession::~GameSession() {
    if (game && game->running()) {
        game->kill();
    }
}

bool GameSession::start() {
    game = std::make_unique<Process>(std::vector<std::string>{binaryPath}, environment);
    const std::string pid = std::to_string(game->pid());
    const bool shown = waitUntil([&] {
        if (!game->running()) {
            return true;
        }
        std::string found = runText({"xdotool", "search", "--onlyvisible", "--pid", pid, "--name", "^Quorvel$"});
        if (found.empty()) {
            return false;
        }
        windowId = found.substr(0, found.find('\n'));
        return true;
    });
    if (!shown || windowId.empty()) {
        return false;
    }
    // Keyboard focus follows the pointer on a display without a window manager.
    moveTo(320, 320);
    return true;
}

std::string GameSession::dataFolder() const { return home.path().string() + "/Ostrebind/Quorvel/"; }

std::vector<unsigned char> GameSession::dataBin() const {
    std::ifstream file(dataFolder() + "data.bin", std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void GameSession::moveTo(int x, int y) {
    Process::run({"xdotool", "mousemove", "--window", windowId, std::to_string(x), std::to_string(y)});
}

void GameSession::click(int button) { Process::run({"xdotool", "click", std::to_string(button)}); }

void GameSession::clickAt(int x, int y, int button) {
    moveTo(x, y);
    click(button);
}

void GameSession::key(const std::string& keys) { Process::run({"xdotool", "key", keys}); }

std::string GameSession::screenshot(const std::string& name) {
    const std::string path = shots.path().string() + "/" + name + ".png";
    Process::run({"import", "-window", windowId, path});
    return path;
}

std::array<int, 3> GameSession::pixel(const std::string& png, int x, int y) {
    const std::string text = runText({"convert", png, "-format",
                                      "%[fx:int(255*p{" + std::to_string(x) + "," + std::to_string(y) +
                                          "}.r+0.5)] %[fx:int(255*p{" + std::to_string(x) + "," +
                                          std::to_string(y) + "}.g+0.5)] %[fx:int(255*p{" + std::to_string(x) +
                                          "," + std::to_string(y) + "}.b+0.5)]",
                                      "info:"});
    std::array<int, 3> rgb{-1, -1, -1};
    std::istringstream(text) >> rgb[0] >> rgb[1] >> rgb[2];
    return rgb;
}

std::array<int, 2> GameSession::windowSize() {
    const std::string text = runText({"xdotool", "getwindowgeometry", "--shell", windowId});
    std::array<int, 2> size{0, 0};
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("WIDTH=", 0) == 0) {
            size[0] = std::stoi(line.substr(6));
        } else if (line.rfind("HEIGHT=", 0) == 0) {
            size[1] = std::stoi(line.substr(7));
        }
    }
    return size;
}

void GameSession::requestClose() { Process::run({QUORVEL_WM_CLOSE, windowId}); }

std::optional<int> GameSession::waitForExit(std::chrono::milliseconds timeout) { return game->wait(timeout); }
