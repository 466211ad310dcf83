// Whole runs of the real game under Xvfb, driven only by real input (xdotool) and judged
// by screenshots, the exit code and data.bin. The seeded test binary places the bombs from
// a known seed; a GameModel runs the same code in the test process to know where each box
// is on screen and what the screen must show.
#include "support/Player.h"
#include "support/Screens.h"

#include "gui/TimeFormat.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::uint32_t seed = 20240611;

using namespace Screens;

std::vector<unsigned char> defaultDataBin() {
    TempFolder folder;
    Settings settings;
    settings.resetToDefaults();
    settings.dataFolder = folder.withSlash();
    settings.saveSettings();
    std::ifstream file(settings.dataFilePath(), std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Leftmost and rightmost pixel of row y that is not the clear colour.
std::pair<int, int> boardSpan(const Image& image, int y) {
    int left = image.width;
    int right = -1;
    for (int x = 0; x < image.width; ++x) {
        if (!near(image.at(x, y), background, 30)) {
            left = std::min(left, x);
            right = std::max(right, x);
        }
    }
    return {left, right};
}

TEST(PlayThrough, StartsOnTheMainMenuOverTheBoardAndEscapeQuitsWithTheDefaultDataBin) {
    Player player(seed);
    ASSERT_TRUE(player.start());
    const Image menu = player.look("menu");
    Gui::MainMenuView& mainMenu = player.model.app().mainMenu;
    EXPECT_TRUE(player.shows(menu, mainMenu.titleLabel, TextColour::label));
    for (const Gui::Button* button :
         {&mainMenu.playButton, &mainMenu.recordsButton, &mainMenu.optionsButton, &mainMenu.exitButton}) {
        // The pointer rests in the middle of the window, between Records and Options.
        EXPECT_TRUE(player.shows(menu, *button, TextColour::button));
    }
    EXPECT_TRUE(near(menu.at(emptyX, emptyY), dimmedBackground));
    // The cube stands behind the dimmed menu.
    EXPECT_GT(boxFacePixels(menu, true), 20000);

    player.game.key("Escape");
    const std::optional<int> code = player.game.waitForExit(std::chrono::seconds(5));
    ASSERT_TRUE(code.has_value()) << "Escape on the main menu did not end the game";
    EXPECT_EQ(*code, 0);
    EXPECT_EQ(player.game.dataBin(), defaultDataBin());
}

TEST(PlayThrough, RevealMarkDragWheelAndTheClockRunningBehindTheMenu) {
    Player player(seed);
    ASSERT_TRUE(player.start());
    player.startGame(0);
    Application& model = player.model.app();
    Gui::PlayView& play = model.playView;

    // Ready: the clock stands at zero, all bombs to find, no overlay.
    model.playView.update(0.0);
    const Image ready = player.look("ready");
    EXPECT_TRUE(player.shows(ready, play.timeLabel, TextColour::label));
    EXPECT_TRUE(player.shows(ready, play.bombsLabel, TextColour::label));
    EXPECT_TRUE(near(ready.at(emptyX, emptyY), background));

    // The first reveal is never a bomb and starts the clock.
    const int first = player.revealFirstBox();
    ASSERT_GE(first, 0);
    ASSERT_EQ(model.gameState, Running);
    ASSERT_FALSE(model.board.boxes[static_cast<std::size_t>(first)].bomb);
    const Image revealed = player.look("revealed");
    EXPECT_TRUE(near(revealed.at(emptyX, emptyY), background)) << "the game ended on the first click";
    const std::optional<double> started = player.readClock(revealed);
    ASSERT_TRUE(started.has_value()) << "no time shown";
    Image later;
    std::optional<double> running;
    ASSERT_TRUE(waitUntil([&] {
        later = player.look("later");
        running = player.readClock(later);
        return running && *running > *started;
    })) << "the clock did not run";
    // The revealed box is no longer drawn as a box where it stood.
    const Pixel firstPixel = player.model.project(model.board.boxes[static_cast<std::size_t>(first)].center);
    EXPECT_GT(ready.countDifferences(revealed, firstPixel.x - 5, firstPixel.y - 5, firstPixel.x + 5,
                                     firstPixel.y + 5),
              10);

    // A right click marks: one bomb fewer to find.
    const int bomb = player.reachableBomb();
    ASSERT_GE(bomb, 0);
    ASSERT_TRUE(player.markBox(bomb));
    ASSERT_EQ(model.board.bombsLeft, 15);
    model.playView.update(0.0);
    const Image marked = player.look("marked");
    EXPECT_TRUE(player.shows(marked, play.bombsLabel, TextColour::label));

    // A left drag turns the camera and reveals nothing, even when it ends over a bomb.
    // It starts 30 pixels right of a bomb (beyond the 25-pixel threshold the drag begins and
    // its anchor is reset), then moves 40 more: the camera turns 40 degrees.
    Camera& camera = model.camera;
    const Camera straight = camera;
    camera.yawBy(40.0f);
    const int target = player.reachableBomb();
    ASSERT_GE(target, 0);
    const Pixel end = *player.model.pixelOf(target);
    camera = straight;
    const Pixel start{end.x + 70, end.y};
    const Pixel begin{end.x + 40, end.y};
    ASSERT_LT(start.x, 636);
    const Image beforeDrag = player.look("before-drag");
    player.pointAt(start);
    player.game.mouseDown(1);
    player.settle();
    player.game.moveTo(begin.x, begin.y);
    player.settle();
    player.game.moveTo(end.x, end.y);
    player.settle();
    player.game.mouseUp(1);
    player.model.moveCursor(start);
    player.model.press(0);
    player.model.moveCursor(begin);
    player.model.moveCursor(end);
    player.model.release(0);
    player.model.refresh();
    const Image dragged = player.look("dragged");
    EXPECT_TRUE(near(dragged.at(emptyX, emptyY), background)) << "the drag revealed a bomb";
    EXPECT_EQ(model.gameState, Running);
    EXPECT_GT(beforeDrag.countDifferences(dragged, 100, 100, 540, 540), 5000) << "the camera did not turn";

    // The wheel zooms: one notch towards the screen makes the cube wider.
    const auto [leftBefore, rightBefore] = boardSpan(dragged, 320);
    player.game.wheel(1);
    player.model.scroll(1.0);
    const Image zoomed = player.look("zoomed");
    const auto [leftAfter, rightAfter] = boardSpan(zoomed, 320);
    EXPECT_GT(rightAfter - leftAfter, rightBefore - leftBefore + 20);
    // The model follows the real camera: a click on a safe box after the turn and the zoom
    // still lands where it should, so the game goes on.
    for (std::size_t i = 0; i < model.board.boxes.size(); ++i) {
        const Box& box = model.board.boxes[i];
        if (!box.bomb && !box.revealed && !box.marked && player.revealBox(static_cast<int>(i))) {
            break;
        }
    }
    EXPECT_TRUE(near(player.look("after-zoom").at(emptyX, emptyY), background));

    // Escape to the main menu; the clock keeps running behind it; Escape comes back.
    // The clocks are read after the screenshots, so that the time reading takes does not count.
    const Image beforeMenu = player.look("before-menu");
    player.press("Escape");
    model.showView(model.mainMenu);
    const Image menu = player.look("menu");
    const auto away = std::chrono::milliseconds(1500);
    std::this_thread::sleep_for(away);
    player.press("Escape");
    model.showView(model.playView);
    const Image back = player.look("back");
    EXPECT_TRUE(player.shows(menu, model.mainMenu.titleLabel, TextColour::label));
    EXPECT_TRUE(near(menu.at(emptyX, emptyY), dimmedBackground));
    EXPECT_TRUE(near(back.at(emptyX, emptyY), background));
    const std::optional<double> leftAt = player.readClock(beforeMenu);
    const std::optional<double> backAt = player.readClock(back);
    ASSERT_TRUE(leftAt.has_value());
    ASSERT_TRUE(backAt.has_value());
    EXPECT_GE(*backAt - *leftAt, 1.4) << "the clock stopped behind the menu";
}

// On a Complex board after many reveals, where every frame takes a while, the player rests
// the pointer on a bomb, then moves to a safe box and clicks there in one motion: the move,
// the press and the release reach the game within one frame. The safe box is revealed, never
// the bomb the last frame highlighted; several times over.
TEST(PlayThrough, AMoveAndClickInOneMotionRevealsTheBoxUnderThePointerOnABusyBoard) {
    Player player(seed);
    ASSERT_TRUE(player.start());
    player.startGame(2);
    Application& model = player.model.app();
    const std::vector<Box>& boxes = model.board.boxes;
    ASSERT_GE(player.revealFirstBox(), 0);
    // Many numbers on the board: each revealed box is drawn as a label.
    int reveals = 0;
    for (std::size_t i = boxes.size(); i-- > 0 && reveals < 40;) {
        if (!boxes[i].bomb && !boxes[i].revealed && player.revealBox(static_cast<int>(i))) {
            ++reveals;
        }
    }
    ASSERT_EQ(model.gameState, Running);
    ASSERT_TRUE(clear(player.look("many-reveals"))) << "a reveal while setting up lost the game";

    int rounds = 0;
    for (std::size_t i = 0; i < boxes.size() && rounds < 6; ++i) {
        const Box& safe = boxes[i];
        // A numbered box, so that the reveal does not spread over the bomb's place.
        if (safe.bomb || safe.revealed || safe.marked || safe.bombNeighbours == 0) {
            continue;
        }
        const std::optional<Pixel> to = player.model.pixelOf(static_cast<int>(i));
        if (!to) {
            continue;
        }
        // A reachable bomb well apart from it on the screen.
        std::optional<Pixel> from;
        for (std::size_t j = 0; j < boxes.size() && !from; ++j) {
            if (boxes[j].bomb && !boxes[j].marked) {
                const std::optional<Pixel> p = player.model.pixelOf(static_cast<int>(j));
                if (p && std::abs(p->x - to->x) + std::abs(p->y - to->y) > 80) {
                    from = p;
                }
            }
        }
        if (!from) {
            continue;
        }
        player.pointAt(*from);
        const Image before = player.look("on-bomb-" + std::to_string(rounds));
        player.game.moveAndClick(to->x, to->y);
        player.model.reveal(*to);
        ASSERT_TRUE(safe.revealed);
        const Image after = player.look("clicked-" + std::to_string(rounds));
        ASSERT_TRUE(clear(after)) << "round " << rounds
                                  << ": the bomb under the pointer's last resting place "
                                  << "was revealed";
        EXPECT_GT(before.countDifferences(after, to->x - 4, to->y - 4, to->x + 4, to->y + 4), 10)
            << "round " << rounds << ": the box clicked was not revealed";
        ++rounds;
    }
    EXPECT_EQ(rounds, 6);
}

} // namespace
