#pragma once

// The one game every in-process figure of the bench plays: made by main, reached from the
// benchmarks through app().
#include "app/Application.h"
#include "app/Settings.h"
#include "gui/DifficultyMenuView.h"

#include <cstdint>
#include <filesystem>
#include <memory>

namespace Bench {

constexpr std::uint32_t seed = 20240611;

// A screen with nothing on it, for the empty frame.
class EmptyView : public Gui::View {
public:
    explicit EmptyView(Application& app) : View(app) { dimBackground = false; }
    void back() override {}
};

struct Game {
    std::filesystem::path dataFolder;
    Settings settings;
    std::unique_ptr<Application> app;
    std::unique_ptr<EmptyView> empty;
};

// The game app() and benchGame() return from now on.
void useGame(Game& game);
Game& benchGame();
Application& app();

// The difficulties the figures play, by their index in the game's table: the smallest board
// and the largest.
inline constexpr int simple = 0;
inline constexpr int complex = 2;
// The board of a difficulty of the game's table (its index there), fresh and Ready, in the
// home view, the in-game screen current and the cursor over the background.
void readyBoard(int difficulty);
// Likewise with the board of difficulty, its name and size, but other bombs.
void readyBoard(int difficulty, int bombs);
// Every second box without a bomb, in index order, revealed directly (no spreading).
void revealEveryOtherSafeBox();
// Every box revealed and labelled, the game over and lost.
void lostBoard();

} // namespace Bench
