// Opening around a number with the middle button in the real game under Xvfb, driven by
// xdotool (X button 2) on the seeded binary, with a GameModel in step to know where the
// numbers and their neighbours are on screen and what must have opened.
#include "support/OpenAround.h"
#include "support/Player.h"
#include "support/Screens.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t seed = 20240611;

using namespace Screens;

// Pixels in the highlight's green (an unrevealed box with the hovered look, colours on).
int greenPixels(const Image& image) {
    int count = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const std::array<int, 3> p = image.at(x, y);
            if (p[1] > 70 && p[1] > p[0] + 40 && p[1] > p[2] + 40) {
                ++count;
            }
        }
    }
    return count;
}

// A Simple game under way with the boxes spread apart: the first reveal, then numbered safe
// boxes, nearest first, until several numbers stand on the board.
void playUnderway(Player& player) {
    player.startGame(0);
    player.spreadBoxes();
    ASSERT_GE(player.revealFirstBox(), 0);
    Board& board = player.model.board();
    int reveals = 0;
    for (int i = 0; i < static_cast<int>(board.boxes.size()) && reveals < 6; i += 3) {
        const Box& box = board.boxes[static_cast<std::size_t>(i)];
        if (!box.bomb && !box.revealed && box.bombNeighbours > 0 && player.revealBox(i)) {
            ++reveals;
        }
    }
    ASSERT_EQ(player.model.app().gameState, Running);
}

// The first number that suits the kind and can be clicked, with its marks and reveals made by
// real clicks; `except` names numbers to pass over.
std::optional<OpeningPlan> prepare(Player& player, OpeningKind kind, const std::vector<int>& except = {}) {
    GameModel& model = player.model;
    OpeningPlan plan;
    const bool done = carryOut(
        model.board(), kind, plan, [&](int n) { return player.markBox(n); },
        [&](int n) { return player.revealBox(n); },
        [&](const OpeningPlan& candidate) {
            if (std::find(except.begin(), except.end(), candidate.number) != except.end() ||
                !model.targetPixelOf(candidate.number)) {
                return false;
            }
            for (const int n : candidate.marks) {
                if (!model.pixelOf(n)) {
                    return false;
                }
            }
            return std::all_of(candidate.reveals.begin(), candidate.reveals.end(),
                               [&](int n) { return model.pixelOf(n).has_value(); });
        });
    if (!done || !model.targetPixelOf(plan.number) || model.app().gameState != Running) {
        return std::nullopt;
    }
    return plan;
}

// The closed neighbours' pixels that show the box itself, before it opens.
std::vector<std::pair<int, Pixel>> visibleClosed(Player& player, const OpeningPlan& plan) {
    std::vector<std::pair<int, Pixel>> visible;
    for (const int n : plan.closed) {
        if (const std::optional<Pixel> p = player.model.pixelOf(n)) {
            visible.emplace_back(n, *p);
        }
    }
    return visible;
}

// Middle clicks on a number whose marks equal it open its neighbours, whether its label is
// hidden (the default for such a number) or shown; with too few marks the click changes
// nothing, and while the button is held the closed neighbours are lit.
TEST(OpenAround, TheMiddleButtonOpensAroundHiddenAndShownNumbersAndHighlightsWhileHeld) {
    Player player(seed);
    ASSERT_TRUE(player.start());
    playUnderway(player);
    Application& model = player.model.app();
    const Box* boxes = model.board.boxes.data();

    // Too few marks: the held button lights the closed neighbours; the release opens nothing.
    const std::optional<OpeningPlan> few = prepare(player, OpeningKind::TooFew);
    ASSERT_TRUE(few.has_value()) << "no number with a bomb to leave unmarked";
    const Pixel fewAt = *player.model.targetPixelOf(few->number);
    player.pointAt(fewAt);
    const Image before = player.look("too-few-before");
    player.game.mouseDown(2);
    const Image held = player.look("too-few-held");
    player.game.mouseUp(2);
    player.model.click(fewAt, 2);
    const Image after = player.look("too-few-after");
    for (const int n : few->closed) {
        EXPECT_FALSE(boxes[n].revealed) << "the model opened " << n;
    }
    EXPECT_TRUE(clear(after));
    const int litBefore = greenPixels(before);
    const int litHeld = greenPixels(held);
    EXPECT_GT(litHeld, litBefore + 200) << "no highlight while held: " << litBefore << " then " << litHeld;
    for (const auto& [n, p] : visibleClosed(player, *few)) {
        const std::array<int, 3> c = held.at(p.x, p.y);
        EXPECT_GT(c[1], c[0] + 40) << "neighbour " << n << " at " << p.x << "," << p.y << " not lit";
    }
    EXPECT_LT(after.countDifferences(before, 0, 60, 640, 640), 30) << "the release changed the board";

    // All marks right, the number's label hidden (its marks equal it): the neighbours open.
    const std::optional<OpeningPlan> hidden = prepare(player, OpeningKind::Spreading, {few->number});
    ASSERT_TRUE(hidden.has_value()) << "no number to open around";
    ASSERT_TRUE(model.settings->hideSaturatedIndicators);
    const std::vector<std::pair<int, Pixel>> hiddenClosed = visibleClosed(player, *hidden);
    ASSERT_FALSE(hiddenClosed.empty());
    const Image beforeHidden = player.look("hidden-before");
    ASSERT_TRUE(player.openAround(hidden->number));
    const Image openedHidden = player.look("hidden-opened");
    for (const int n : hidden->closed) {
        EXPECT_TRUE(boxes[n].revealed) << "the model left " << n << " closed";
    }
    EXPECT_TRUE(clear(openedHidden)) << "the game was lost";
    for (const auto& [n, p] : hiddenClosed) {
        EXPECT_GT(beforeHidden.countDifferences(openedHidden, p.x - 3, p.y - 3, p.x + 4, p.y + 4), 10)
            << "neighbour " << n << " at " << p.x << "," << p.y << " still drawn";
    }

    // The same with saturated numbers shown (Tab).
    player.press("Tab");
    model.toggleHideSaturatedIndicators();
    std::optional<OpeningPlan> shown = prepare(player, OpeningKind::Spreading, {few->number, hidden->number});
    if (!shown) {
        shown = prepare(player, OpeningKind::TooMany, {few->number, hidden->number});
        ASSERT_TRUE(shown.has_value()) << "no second number to open around";
        // One mark too many: take the safe one back, and the marks equal the number.
        ASSERT_TRUE(player.markBox(shown->safe.front()));
        shown->closed = closedNeighbours(model.board, shown->number);
    }
    const std::vector<std::pair<int, Pixel>> shownClosed = visibleClosed(player, *shown);
    ASSERT_FALSE(shownClosed.empty());
    const Image beforeShown = player.look("shown-before");
    ASSERT_TRUE(player.openAround(shown->number));
    const Image openedShown = player.look("shown-opened");
    EXPECT_TRUE(clear(openedShown)) << "the game was lost";
    for (const auto& [n, p] : shownClosed) {
        EXPECT_TRUE(boxes[n].revealed);
        EXPECT_GT(beforeShown.countDifferences(openedShown, p.x - 3, p.y - 3, p.x + 4, p.y + 4), 10)
            << "neighbour " << n << " at " << p.x << "," << p.y << " still drawn";
    }
}

// The menus and the end-of-game overlay keep the middle button; a screen change while it is
// held ends the highlight and its release opens nothing; a middle click afterwards opens.
TEST(OpenAround, ScreensKeepTheMiddleButtonAndAScreenChangeEndsAHold) {
    Player player(seed);
    ASSERT_TRUE(player.start());
    Application& model = player.model.app();

    // On the main menu a middle click on Play runs nothing.
    player.clickWidget(model.mainMenu.playButton, 2);
    const Image menu = player.look("menu-after-middle-click");
    EXPECT_TRUE(player.shows(menu, model.mainMenu.titleLabel, TextColour::label)) << "Play ran";

    playUnderway(player);
    const Box* boxes = model.board.boxes.data();
    const std::optional<OpeningPlan> plan = prepare(player, OpeningKind::Spreading);
    ASSERT_TRUE(plan.has_value()) << "no number to open around";
    const Pixel at = *player.model.targetPixelOf(plan->number);
    const std::vector<std::pair<int, Pixel>> closed = visibleClosed(player, *plan);
    ASSERT_FALSE(closed.empty());
    player.pointAt(at);
    const Image before = player.look("before-hold");

    // Held, Escape to the menu, released there, Escape back: nothing lit, nothing opened.
    player.game.mouseDown(2);
    const Image held = player.look("held");
    EXPECT_GT(greenPixels(held), greenPixels(before) + 200) << "no highlight while held";
    player.press("Escape");
    player.game.mouseUp(2);
    player.settle();
    // A middle click on the menu over the number behind it opens nothing either.
    player.game.click(2);
    player.press("Escape");
    player.model.press(2);
    model.showView(model.mainMenu);
    player.model.release(2);
    player.model.click(at, 2);
    model.showView(model.playView);
    player.model.refresh();
    const Image back = player.look("back-from-menu");
    EXPECT_TRUE(clear(back));
    for (const int n : plan->closed) {
        EXPECT_FALSE(boxes[n].revealed);
    }
    EXPECT_LT(back.countDifferences(before, 0, 60, 640, 640), 30) << "the hold left a trace";

    // Now a middle click opens.
    ASSERT_TRUE(player.openAround(plan->number));
    const Image opened = player.look("opened-after-menu");
    EXPECT_TRUE(clear(opened));
    for (const auto& [n, p] : closed) {
        EXPECT_TRUE(boxes[n].revealed);
        EXPECT_GT(before.countDifferences(opened, p.x - 3, p.y - 3, p.x + 4, p.y + 4), 10)
            << "neighbour " << n << " still drawn";
    }

    // A lost game: the overlay takes a middle click on Play Again for itself and runs nothing.
    const int bomb = player.reachableBomb();
    ASSERT_GE(bomb, 0);
    ASSERT_TRUE(player.revealBox(bomb));
    ASSERT_EQ(model.gameState, Over);
    model.playView.update(0.0);
    player.clickWidget(model.playView.playAgainButton, 2);
    player.model.click(Player::centreOf(model.playView.playAgainButton), 2);
    ASSERT_EQ(model.gameState, Over);
    const Image overlay = player.look("overlay-after-middle-click");
    EXPECT_TRUE(dimmed(overlay)) << "Play Again ran";
    EXPECT_TRUE(player.shows(overlay, model.playView.resultLabel, TextColour::label));
}

} // namespace
