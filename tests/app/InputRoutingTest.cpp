#include "support/BoardProbe.h"
#include "support/GameFixture.h"
#include "support/OpenAround.h"

#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

class InputRouting : public GameFixture {
protected:
    // Cursor over the middle of the board, with the ray and the hover of that position.
    void aimAtCentre() {
        moveCursor(320, 320);
        frame();
    }
    void firstReveal() {
        aimAtCentre();
        click(GLFW_MOUSE_BUTTON_LEFT);
        ASSERT_EQ(app->gameState, Running);
        frame();
    }
};

// ---- Keys and held flags ----------------------------------------------------------------

struct HeldFlagCase {
    KeyAction action;
    bool Board::*flag;
    const char* name;
};

void PrintTo(const HeldFlagCase& c, std::ostream* os) {
    *os << c.name;
}

constexpr HeldFlagCase heldFlagCases[] = {
    {Contract, &Board::heldContract, "Contract"},       {Expand, &Board::heldExpand, "Expand"},
    {ViewBack, &Board::heldViewBack, "ViewBack"},       {ViewTop, &Board::heldViewTop, "ViewTop"},
    {ViewFront, &Board::heldViewFront, "ViewFront"},    {ViewLeft, &Board::heldViewLeft, "ViewLeft"},
    {ViewHome, &Board::heldViewHome, "ViewHome"},       {ViewRight, &Board::heldViewRight, "ViewRight"},
    {ViewBottom, &Board::heldViewBottom, "ViewBottom"}, {PitchPlus, &Board::heldPitchPlus, "PitchPlus"},
    {PitchMinus, &Board::heldPitchMinus, "PitchMinus"}, {RollMinus, &Board::heldRollMinus, "RollMinus"},
    {RollPlus, &Board::heldRollPlus, "RollPlus"},       {YawMinus, &Board::heldYawMinus, "YawMinus"},
    {YawPlus, &Board::heldYawPlus, "YawPlus"},          {ZoomIn, &Board::heldZoomIn, "ZoomIn"},
    {ZoomOut, &Board::heldZoomOut, "ZoomOut"},
};

// Every held flag of the board, to check that one key touched only its own.
int heldFlagsSet(const Board& board) {
    int count = 0;
    for (const HeldFlagCase& c : heldFlagCases) {
        count += board.*c.flag ? 1 : 0;
    }
    return count;
}

class HeldFlags : public InputRouting, public ::testing::WithParamInterface<HeldFlagCase> {};

TEST_P(HeldFlags, PressAndRepeatSetTheFlagAndReleaseClearsIt) {
    const HeldFlagCase& c = GetParam();
    const int key = app->settings->keyBindings[c.action];
    Callbacks::key(app->window, key, 0, GLFW_PRESS, 0);
    EXPECT_TRUE(board().*c.flag);
    EXPECT_EQ(heldFlagsSet(board()), 1);
    Callbacks::key(app->window, key, 0, GLFW_RELEASE, 0);
    EXPECT_FALSE(board().*c.flag);
    Callbacks::key(app->window, key, 0, GLFW_REPEAT, 0);
    EXPECT_TRUE(board().*c.flag);
    Callbacks::key(app->window, key, 0, GLFW_RELEASE, 0);
    EXPECT_EQ(heldFlagsSet(board()), 0);
}

INSTANTIATE_TEST_SUITE_P(Bindings, HeldFlags, ::testing::ValuesIn(heldFlagCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(InputRouting, NewGameAndToggleSaturatedKeysHoldNothing) {
    for (const KeyAction action : {NewGame, ToggleSaturated}) {
        press(app->settings->keyBindings[action]);
        EXPECT_EQ(heldFlagsSet(board()), 0) << action;
        release(app->settings->keyBindings[action]);
    }
}

struct SharedKeyCase {
    KeyAction rebound; // given the key of `owner`
    KeyAction owner;
    bool Board::*reacts; // the flag of whichever comes first in the table
    bool Board::*stays;
};

TEST_F(InputRouting, TwoBindingsOnOneKeyOnlyTheFirstReacts) {
    const SharedKeyCase cases[] = {
        // PitchPlus comes before YawPlus: D now pitches.
        {PitchPlus, YawPlus, &Board::heldPitchPlus, &Board::heldYawPlus},
        // Contract comes before PitchMinus: W now contracts.
        {Contract, PitchMinus, &Board::heldContract, &Board::heldPitchMinus},
    };
    for (const SharedKeyCase& c : cases) {
        Settings& s = *app->settings;
        s.resetToDefaults();
        s.keyBindings[c.rebound] = s.keyBindings[c.owner];
        press(s.keyBindings[c.owner]);
        EXPECT_TRUE(board().*c.reacts);
        EXPECT_FALSE(board().*c.stays);
        release(s.keyBindings[c.owner]);
        EXPECT_FALSE(board().*c.reacts);
    }
}

// A screen that takes every key for itself, as the menus do with releases.
class SwallowingView : public Gui::View {
public:
    using View::View;
    void back() override {}
    bool onKey(int, int, int, int) override { return true; }
};

TEST_F(InputRouting, AKeyReleasedOnAScreenThatConsumesItStillStopsTheCamera) {
    SwallowingView menu(*app);
    press(GLFW_KEY_W);
    frames(3, 0.05);
    ASSERT_TRUE(board().heldPitchMinus);
    app->currentView = &menu;
    release(GLFW_KEY_W);
    EXPECT_FALSE(board().heldPitchMinus);
    const float pitch = camera().pitch;
    frames(3, 0.05);
    EXPECT_FLOAT_EQ(camera().pitch, pitch);

    press(GLFW_KEY_W);
    EXPECT_FALSE(board().heldPitchMinus) << "a consumed press holds nothing";
    app->currentView = &app->playView;
}

// ---- Mouse buttons: clicks and drags ----------------------------------------------------

struct MoveCase {
    const char* name;
    int dx;
    int dy;
    bool drags;
};

void PrintTo(const MoveCase& c, std::ostream* os) {
    *os << c.name;
}

class ClickOrDrag : public InputRouting, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(ClickOrDrag, ThePressMovingMoreThanTheThresholdOnOneAxisDrags) {
    const MoveCase& c = GetParam();
    aimAtCentre();
    pressButton(GLFW_MOUSE_BUTTON_LEFT);
    moveCursor(320 + c.dx, 320 + c.dy);
    frame();
    EXPECT_EQ(board().dragging, c.drags);
    releaseButton(GLFW_MOUSE_BUTTON_LEFT);
    if (c.drags) {
        EXPECT_EQ(revealedCount(), 0) << "a drag reveals nothing";
        EXPECT_EQ(app->gameState, Ready);
    } else {
        EXPECT_GT(revealedCount(), 0) << "a small move is still a click";
        EXPECT_EQ(app->gameState, Running);
    }
    EXPECT_FALSE(board().dragging);
    EXPECT_EQ(board().pressedButton, -1);
}

INSTANTIATE_TEST_SUITE_P(DefaultThreshold, ClickOrDrag,
                         ::testing::Values(MoveCase{"Still", 0, 0, false}, MoveCase{"Right25", 25, 0, false},
                                           MoveCase{"Up25", 0, -25, false},
                                           MoveCase{"Diagonal25", -25, 25, false},
                                           MoveCase{"Right26", 26, 0, true}, MoveCase{"Down26", 0, 26, true},
                                           MoveCase{"Left26Up10", -26, -10, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(InputRouting, RightButtonDragSettingLeavesTheLeftButtonForClicksOnly) {
    app->settings->cameraDragButton = CameraDragButton::RightButton;
    aimAtCentre();
    pressButton(GLFW_MOUSE_BUTTON_LEFT);
    EXPECT_EQ(board().pressedButton, -1);
    moveCursor(330, 300);
    moveCursor(320, 320); // back over the centre after a long way
    frame();
    EXPECT_FALSE(board().dragging);
    releaseButton(GLFW_MOUSE_BUTTON_LEFT);
    EXPECT_EQ(app->gameState, Running) << "the left release reveals even after the mouse moved";

    frame();
    ASSERT_GE(hoverAnyUnrevealed(), 0);
    const ScreenPoint at{app->cursorX, app->cursorY};
    pressButton(GLFW_MOUSE_BUTTON_RIGHT);
    EXPECT_EQ(board().pressedButton, 1);
    moveCursor(at.x + 100, at.y);
    EXPECT_TRUE(board().dragging);
    releaseButton(GLFW_MOUSE_BUTTON_RIGHT);
    EXPECT_EQ(markedCount(), 0) << "the right drag marks nothing";
}

TEST_F(InputRouting, NoneDragSettingMakesEveryReleaseAClick) {
    app->settings->cameraDragButton = CameraDragButton::None;
    firstReveal();
    const int index = hoverAnyUnrevealed();
    ASSERT_GE(index, 0);
    const float yaw = camera().yaw;
    pressButton(GLFW_MOUSE_BUTTON_RIGHT);
    EXPECT_EQ(board().pressedButton, -1);
    moveCursor(app->cursorX + 60, app->cursorY + 60);
    moveCursor(app->cursorX - 60, app->cursorY - 60);
    frame();
    EXPECT_FALSE(board().dragging);
    EXPECT_FLOAT_EQ(camera().yaw, yaw);
    releaseButton(GLFW_MOUSE_BUTTON_RIGHT);
    EXPECT_TRUE(board().boxes[index].marked);
}

TEST_F(InputRouting, ARightReleaseDuringALeftDragNeitherMarksNorEndsTheDrag) {
    firstReveal();
    ASSERT_GE(hoverAnyUnrevealed(), 0);
    pressButton(GLFW_MOUSE_BUTTON_LEFT);
    moveCursor(app->cursorX + 40, app->cursorY);
    ASSERT_TRUE(board().dragging);
    click(GLFW_MOUSE_BUTTON_RIGHT);
    EXPECT_EQ(markedCount(), 0);
    EXPECT_TRUE(board().dragging);
    EXPECT_EQ(board().pressedButton, 0);
    releaseButton(GLFW_MOUSE_BUTTON_LEFT);
    EXPECT_FALSE(board().dragging);
}

TEST_F(InputRouting, OtherButtonsDoNothing) {
    aimAtCentre();
    click(GLFW_MOUSE_BUTTON_MIDDLE);
    EXPECT_EQ(board().pressedButton, -1);
    EXPECT_EQ(app->gameState, Ready);
}

// ---- The middle button: opening around a number ------------------------------------------

class OpeningAroundRouting : public InputRouting {
protected:
    // After the first reveal: a number with its bomb neighbours marked, the cursor resting on
    // it in a drawn frame. False when no number of this game can be opened around from here.
    bool pointAtAnOpening() {
        firstReveal();
        for (const OpeningPlan& candidate : openingPlans(board(), OpeningKind::Spreading)) {
            for (int y = 4; y < 640; y += 4) {
                for (int x = 4; x < 640; x += 4) {
                    moveCursor(x, y);
                    board().refreshRay();
                    if (board().openAroundTarget() != candidate.number) {
                        continue;
                    }
                    for (const int n : candidate.marks) {
                        aimAt(board(), n);
                        board().toggleMark();
                    }
                    plan = candidate;
                    at = {static_cast<double>(x), static_cast<double>(y)};
                    moveCursor(at.x, at.y);
                    frame();
                    return board().openAroundTarget() == plan.number;
                }
            }
        }
        return false;
    }
    bool anyOpened() const {
        return std::any_of(plan.closed.begin(), plan.closed.end(),
                           [this](int n) { return app->board.boxes[static_cast<std::size_t>(n)].revealed; });
    }
    bool allOpened() const {
        return std::all_of(plan.closed.begin(), plan.closed.end(),
                           [this](int n) { return app->board.boxes[static_cast<std::size_t>(n)].revealed; });
    }
    int lit() const {
        return static_cast<int>(std::count_if(app->board.boxes.begin(), app->board.boxes.end(),
                                              [](const Box& box) { return box.aroundHovered; }));
    }

    OpeningPlan plan;
    ScreenPoint at{0.0, 0.0};
};

TEST_F(OpeningAroundRouting, AMiddleClickOpensAndTheHeldButtonLightsTheNeighbours) {
    ASSERT_TRUE(pointAtAnOpening());
    pressButton(GLFW_MOUSE_BUTTON_MIDDLE);
    frame();
    EXPECT_EQ(lit(), static_cast<int>(plan.closed.size()));
    EXPECT_EQ(board().hoveredIndex, -1) << "the ordinary highlight is off";
    EXPECT_FALSE(anyOpened());
    releaseButton(GLFW_MOUSE_BUTTON_MIDDLE);
    EXPECT_TRUE(allOpened());
    EXPECT_EQ(app->gameState, Running);
    frame();
    EXPECT_EQ(lit(), 0);
}

// The middle button never drags, and it opens nothing while another button is down or a drag
// is under way, nor after a screen change while it was held; each case ends with a middle
// click that opens, so the button still works.
TEST_F(OpeningAroundRouting, TheMiddleButtonNeverDragsAndYieldsToTheOtherButtons) {
    ASSERT_TRUE(pointAtAnOpening());
    const Camera before = camera();

    // Held and moved far: no drag, no turn; the highlight follows the pointer off the number.
    pressButton(GLFW_MOUSE_BUTTON_MIDDLE);
    moveCursor(2, 2);
    frame();
    EXPECT_FALSE(board().dragging);
    EXPECT_EQ(board().pressedButton, -1);
    EXPECT_EQ(camera().eye, before.eye);
    EXPECT_EQ(lit(), 0);
    releaseButton(GLFW_MOUSE_BUTTON_MIDDLE);
    EXPECT_FALSE(anyOpened()) << "released away from the number";

    // The left button going down while the middle one is held calls it off.
    moveCursor(at.x, at.y);
    frame();
    pressButton(GLFW_MOUSE_BUTTON_MIDDLE);
    frame();
    ASSERT_GT(lit(), 0);
    pressButton(GLFW_MOUSE_BUTTON_LEFT);
    frame();
    EXPECT_EQ(lit(), 0);
    releaseButton(GLFW_MOUSE_BUTTON_MIDDLE);
    EXPECT_FALSE(anyOpened()) << "opened with the left button down";
    moveCursor(at.x + 60, at.y);
    releaseButton(GLFW_MOUSE_BUTTON_LEFT);
    moveCursor(at.x, at.y);
    frame();

    // Pressed during a right drag: nothing.
    pressButton(GLFW_MOUSE_BUTTON_RIGHT);
    moveCursor(at.x + 60, at.y);
    ASSERT_TRUE(board().dragging);
    pressButton(GLFW_MOUSE_BUTTON_MIDDLE);
    releaseButton(GLFW_MOUSE_BUTTON_MIDDLE);
    EXPECT_FALSE(anyOpened()) << "opened during a drag";
    releaseButton(GLFW_MOUSE_BUTTON_RIGHT);
    EXPECT_EQ(markedCount(), static_cast<int>(plan.marks.size()));

    // The camera turned with that drag: back to where the number was under the pointer.
    camera() = before;
    board().invalidateView();
    moveCursor(at.x, at.y);
    frame();

    // Held across Escape to the menu and back: the highlight ends and the release opens nothing.
    pressButton(GLFW_MOUSE_BUTTON_MIDDLE);
    frame();
    ASSERT_GT(lit(), 0);
    press(GLFW_KEY_ESCAPE);
    release(GLFW_KEY_ESCAPE);
    ASSERT_EQ(app->currentView, &app->mainMenu);
    frame();
    EXPECT_EQ(lit(), 0);
    press(GLFW_KEY_ESCAPE);
    release(GLFW_KEY_ESCAPE);
    ASSERT_EQ(app->currentView, &app->playView);
    moveCursor(at.x, at.y);
    frame();
    releaseButton(GLFW_MOUSE_BUTTON_MIDDLE);
    EXPECT_FALSE(anyOpened()) << "the release after the screen change opened";

    click(GLFW_MOUSE_BUTTON_MIDDLE);
    EXPECT_TRUE(allOpened());
}

// ---- The wheel --------------------------------------------------------------------------

TEST_F(InputRouting, AWheelNotchMovesATenthOfTheMaximumDistanceAndStaysInRange) {
    const float max = camera().maxDistance;
    EXPECT_NEAR(max, 2.0f * std::sqrt(3.0f) * 4.0f, 1e-4f); // about 13.86
    const float start = camera().distance;
    scroll(1.0);
    EXPECT_NEAR(camera().distance, start - 0.1f * max, 1e-4f);
    EXPECT_NEAR(length(camera().eye), camera().distance, 1e-4f);
    scroll(-1.0);
    EXPECT_NEAR(camera().distance, start, 1e-4f);
    for (int i = 0; i < 20; ++i) {
        scroll(1.0);
        ASSERT_GE(camera().distance, camera().minDistance);
    }
    EXPECT_FLOAT_EQ(camera().distance, camera().minDistance);
    for (int i = 0; i < 20; ++i) {
        scroll(-1.0);
        ASSERT_LE(camera().distance, camera().maxDistance);
    }
    EXPECT_FLOAT_EQ(camera().distance, camera().maxDistance);
}

// ---- What the cursor picks --------------------------------------------------------------

TEST_F(InputRouting, OverTheBackgroundNothingIsHoveredAndAClickDoesNothing) {
    aimAtCentre();
    ASSERT_GE(board().hoveredIndex, 0);
    moveCursor(4, 4);
    frame();
    EXPECT_EQ(board().hoveredIndex, -1);
    for (const Box& box : board().boxes) {
        ASSERT_FALSE(box.hovered);
    }
    click(GLFW_MOUSE_BUTTON_LEFT);
    EXPECT_EQ(app->gameState, Ready);
    EXPECT_EQ(revealedCount(), 0);
}

TEST_F(InputRouting, AResizeWithoutCursorMovementKeepsTheOldRay) {
    aimAtCentre();
    const Vec3 origin = board().rayOrigin;
    const Vec3 direction = board().rayDirection;
    // Both sizes, as the window system reports a resize.
    Callbacks::framebufferSize(app->window, 400, 640);
    Callbacks::windowSize(app->window, 400, 640);
    frame();
    EXPECT_EQ(board().rayOrigin, origin);
    EXPECT_EQ(board().rayDirection, direction);
    // The same position, now right of the narrower viewport's centre (no window scaling).
    Callbacks::cursorPosition(nullptr, 320, 320);
    frame();
    EXPECT_NE(board().rayDirection, direction) << "the next move picks with the new frustum";
}

TEST_F(InputRouting, TheWheelKeepsTheOldHighlightUntilTheCursorMoves) {
    const ScreenPoint corner = screenOf(board().boxes.back().cubeCorners[6]);
    // Just inside the nearest corner box, where zooming in moves the board under the cursor.
    moveCursor(corner.x, corner.y + 4);
    frame();
    const int hovered = board().hoveredIndex;
    const Vec3 origin = board().rayOrigin;
    const Vec3 direction = board().rayDirection;
    scroll(3.0);
    frame();
    EXPECT_FALSE(board().rayDirty);
    EXPECT_EQ(board().rayDirection, direction);
    EXPECT_EQ(board().hoveredIndex, hovered);
    moveCursor(app->cursorX, app->cursorY);
    frame();
    EXPECT_NE(board().rayOrigin, origin) << "moving the cursor picks again from the new eye";
}

TEST_F(InputRouting, NoHighlightDuringADragAndItReturnsOnRelease) {
    aimAtCentre();
    ASSERT_GE(board().hoveredIndex, 0);
    pressButton(GLFW_MOUSE_BUTTON_LEFT);
    moveCursor(360, 320);
    frame();
    EXPECT_EQ(board().hoveredIndex, -1);
    for (int i = 0; i < 3; ++i) {
        moveCursor(360 + 10 * i, 320);
        frame();
        EXPECT_EQ(board().hoveredIndex, -1);
    }
    for (const Box& box : board().boxes) {
        ASSERT_FALSE(box.hovered);
    }
    releaseButton(GLFW_MOUSE_BUTTON_LEFT);
    frame();
    ASSERT_GE(board().hoveredIndex, 0) << "the release re-highlights the box under the cursor";
    EXPECT_TRUE(board().boxes[board().hoveredIndex].hovered);
}

// While the window is minimised no hover refresh runs; a new game or a new grid must not
// leave the hover index naming a box that is no longer highlighted (or no box at all).
TEST_F(InputRouting, ANewGameOrGridWhileMinimisedLeavesNoStaleHover) {
    for (const bool newGrid : {false, true}) {
        app->board.setup(8, 8, 8, 128);
        app->newGame();
        aimAtCentre();
        frame();
        ASSERT_GE(board().hoveredIndex, 0);
        Callbacks::framebufferSize(app->window, 0, 0);
        frame();
        if (newGrid) {
            app->board.setup(4, 4, 4, 16);
            app->newGame();
        } else {
            press(app->settings->keyBindings[NewGame]);
            release(app->settings->keyBindings[NewGame]);
        }
        frame();
        const int index = board().hoveredIndex;
        EXPECT_EQ(index, -1) << (newGrid ? "new grid" : "new game");
        Callbacks::framebufferSize(app->window, 640, 640);
        frame();
        frame();
        ASSERT_GE(board().hoveredIndex, 0) << "the hover comes back with the window";
        EXPECT_TRUE(board().boxes[board().hoveredIndex].hovered);
    }
}

// ---- A click acts on the box under the pointer, as the player saw it -------------------

class ClickWherePointed : public InputRouting {
protected:
    // A running game, so that bombs lie where the seed puts them and marks count.
    void SetUp() override {
        InputRouting::SetUp();
        firstReveal();
    }
    const Box& box(int index) const { return app->board.boxes[static_cast<std::size_t>(index)]; }
    bool hidden(int index) const { return !box(index).revealed && !box(index).marked; }
    // A hidden box that the pointer hovers at its centre, bomb or not; its index or -1.
    int hoverableBox(bool bomb) {
        for (int i = static_cast<int>(app->board.boxes.size()) - 1; i >= 0; --i) {
            if (hidden(i) && box(i).bomb == bomb && hover(i)) {
                return i;
            }
        }
        return -1;
    }
    // The box under each point of a grid over the window (rows from the top), as the board
    // is drawn now: rays unprojected from the matrices GL holds after drawing it.
    static constexpr int gridStep = 4;
    static constexpr int gridCount = 640 / gridStep;
    std::vector<int> boxesOnGrid() {
        app->board.render();
        const GlTransform drawn;
        std::vector<int> boxes;
        for (int row = 0; row < gridCount; ++row) {
            for (int column = 0; column < gridCount; ++column) {
                Vec3 ends[2];
                for (int depth = 0; depth < 2; ++depth) {
                    ends[depth] =
                        drawn.unproject(column * gridStep, drawn.viewport[3] - row * gridStep, depth);
                }
                board().rayOrigin = ends[0];
                board().rayDirection = normalized(ends[1] - ends[0]);
                boxes.push_back(board().pickBox());
            }
        }
        return boxes;
    }
};

struct ClickCase {
    const char* name;
    int button;
};

void PrintTo(const ClickCase& c, std::ostream* os) {
    *os << c.name;
}

class ClickAfterAMove : public ClickWherePointed, public ::testing::WithParamInterface<ClickCase> {};

// The pointer rests on a bomb for a frame, then moves to a safe box and clicks there before
// the next frame is drawn (a quick move-and-click on a slow machine): the safe box is acted
// on, not the bomb that was hovered when the last frame was drawn.
TEST_P(ClickAfterAMove, ActsOnTheBoxUnderThePointerWithNoFrameBetween) {
    const int safe = hoverableBox(false);
    ASSERT_GE(safe, 0);
    const ScreenPoint safePoint{app->cursorX, app->cursorY};
    const int bomb = hoverableBox(true);
    ASSERT_GE(bomb, 0);
    ASSERT_EQ(board().hoveredIndex, bomb);

    moveCursor(safePoint.x, safePoint.y);
    click(GetParam().button);
    EXPECT_EQ(app->gameState, Running) << "the bomb hovered in the last frame was revealed";
    EXPECT_EQ(board().hoveredIndex, safe) << "the box acted on is the box highlighted";
    EXPECT_TRUE(box(safe).hovered);
    if (GetParam().button == GLFW_MOUSE_BUTTON_LEFT) {
        EXPECT_TRUE(box(safe).revealed);
        EXPECT_FALSE(box(bomb).revealed);
    } else {
        EXPECT_TRUE(box(safe).marked);
        EXPECT_FALSE(box(bomb).marked);
    }
}

INSTANTIATE_TEST_SUITE_P(Buttons, ClickAfterAMove,
                         ::testing::Values(ClickCase{"Reveal", GLFW_MOUSE_BUTTON_LEFT},
                                           ClickCase{"Mark", GLFW_MOUSE_BUTTON_RIGHT}),
                         [](const auto& info) { return std::string(info.param.name); });

// A wheel step leaves the highlight where it was until the pointer moves, but the frame drawn
// after it shows the board closer: a click without moving acts on the box the pointer is over
// in that frame.
TEST_F(ClickWherePointed, AfterAWheelStepActsOnTheBoxUnderThePointerInTheZoomedFrame) {
    // A place where a bomb shows now and, one notch closer, a safe hidden box: near the side
    // of a bomb that faces the middle of the window, which the zoom pushes outward.
    const Camera before = camera();
    const std::vector<int> now = boxesOnGrid();
    scroll(1.0);
    const std::vector<int> zoomed = boxesOnGrid();
    camera() = before;
    int bomb = -1;
    int safe = -1;
    ScreenPoint at{0, 0};
    for (int row = 1; row + 1 < gridCount && safe < 0; ++row) {
        for (int column = 1; column + 1 < gridCount && safe < 0; ++column) {
            const int cell = row * gridCount + column;
            // The same box a grid step around, so that rounding cannot pick a neighbour.
            bool steady = true;
            for (const int around : {cell - 1, cell + 1, cell - gridCount, cell + gridCount}) {
                steady = steady && now[around] == now[cell] && zoomed[around] == zoomed[cell];
            }
            if (steady && now[cell] >= 0 && zoomed[cell] >= 0 && hidden(now[cell]) && box(now[cell]).bomb &&
                hidden(zoomed[cell]) && !box(zoomed[cell]).bomb) {
                bomb = now[cell];
                safe = zoomed[cell];
                at = {static_cast<double>(column * gridStep), static_cast<double>(row * gridStep)};
            }
        }
    }
    ASSERT_GE(safe, 0) << "no bomb whose place shows a safe box after zooming";

    moveCursor(at.x, at.y);
    frame();
    ASSERT_EQ(board().hoveredIndex, bomb);
    scroll(1.0);
    frame();
    ASSERT_EQ(board().hoveredIndex, bomb) << "the wheel alone keeps the highlight";
    click(GLFW_MOUSE_BUTTON_LEFT);
    EXPECT_EQ(app->gameState, Running) << "the bomb highlighted before the zoom was revealed";
    EXPECT_TRUE(box(safe).revealed);
    EXPECT_EQ(board().hoveredIndex, safe);
}

// ---- Presses across a screen change -----------------------------------------------------

struct CutShortCase {
    const char* name;
    int button;
    CameraDragButton dragButtonSetting;
    int move; // pixels the cursor travels while held (beyond the threshold: a drag if allowed)
};

void PrintTo(const CutShortCase& c, std::ostream* os) {
    *os << c.name;
}

class PressCutShort : public InputRouting, public ::testing::WithParamInterface<CutShortCase> {};

// Escape to the menu and back while a button is held: the release belongs to a press that
// the screen change ended. It neither reveals nor marks, whatever the drag setting.
TEST_P(PressCutShort, ItsReleaseOnTheBoardIsNoClick) {
    const CutShortCase& c = GetParam();
    app->settings->cameraDragButton = c.dragButtonSetting;
    if (c.button == GLFW_MOUSE_BUTTON_RIGHT) {
        firstReveal(); // marks count only in a running game
    }
    ASSERT_GE(hoverAnyUnrevealed(), 0);
    const ScreenPoint at{app->cursorX, app->cursorY};
    const int revealed = revealedCount();
    const int state = app->gameState;
    pressButton(c.button);
    moveCursor(at.x + c.move, at.y);
    frame();
    press(GLFW_KEY_ESCAPE);
    release(GLFW_KEY_ESCAPE);
    ASSERT_EQ(app->currentView, &app->mainMenu);
    press(GLFW_KEY_ESCAPE);
    release(GLFW_KEY_ESCAPE);
    ASSERT_EQ(app->currentView, &app->playView);
    moveCursor(at.x, at.y);
    frame();
    ASSERT_GE(board().hoveredIndex, 0) << "the cursor is over a box again";
    ASSERT_FALSE(board().boxes[board().hoveredIndex].revealed);
    releaseButton(c.button);
    EXPECT_EQ(revealedCount(), revealed);
    EXPECT_EQ(markedCount(), 0);
    EXPECT_EQ(app->gameState, state);
    EXPECT_EQ(board().pressedButton, -1);
    EXPECT_FALSE(board().dragging);

    // Only that one release: the next click is a click again.
    click(c.button);
    if (c.button == GLFW_MOUSE_BUTTON_LEFT) {
        EXPECT_GT(revealedCount(), revealed);
    } else {
        EXPECT_EQ(markedCount(), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    ScreenChange, PressCutShort,
    ::testing::Values(
        CutShortCase{"LeftDragBoth", GLFW_MOUSE_BUTTON_LEFT, CameraDragButton::Both, 60},
        CutShortCase{"LeftStillBoth", GLFW_MOUSE_BUTTON_LEFT, CameraDragButton::Both, 0},
        CutShortCase{"LeftDragLeftOnly", GLFW_MOUSE_BUTTON_LEFT, CameraDragButton::LeftButton, 60},
        CutShortCase{"LeftMovedRightOnly", GLFW_MOUSE_BUTTON_LEFT, CameraDragButton::RightButton, 60},
        CutShortCase{"LeftStillNone", GLFW_MOUSE_BUTTON_LEFT, CameraDragButton::None, 0},
        CutShortCase{"RightDragBoth", GLFW_MOUSE_BUTTON_RIGHT, CameraDragButton::Both, 60},
        CutShortCase{"RightStillRightOnly", GLFW_MOUSE_BUTTON_RIGHT, CameraDragButton::RightButton, 0},
        CutShortCase{"RightMovedLeftOnly", GLFW_MOUSE_BUTTON_RIGHT, CameraDragButton::LeftButton, 60},
        CutShortCase{"RightStillNone", GLFW_MOUSE_BUTTON_RIGHT, CameraDragButton::None, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A press on the board released over a menu button activates nothing on the new screen:
// not "Exit" (the game in progress would be gone), not "Play".
TEST_F(InputRouting, APressOnTheBoardReleasedOverAMenuButtonActivatesNothing) {
    struct Case {
        Gui::Button* target;
        int move;
    };
    for (const Case c : {Case{&app->mainMenu.exitButton, 60}, Case{&app->mainMenu.playButton, 0}}) {
        app->currentView = &app->playView;
        aimAtCentre();
        pressButton(GLFW_MOUSE_BUTTON_LEFT);
        moveCursor(320 + c.move, 320);
        press(GLFW_KEY_ESCAPE);
        release(GLFW_KEY_ESCAPE);
        ASSERT_EQ(app->currentView, &app->mainMenu);
        moveCursor((c.target->rect.left + c.target->rect.right) / 2,
                   (c.target->rect.top + c.target->rect.bottom) / 2);
        ASSERT_TRUE(c.target->selected);
        releaseButton(GLFW_MOUSE_BUTTON_LEFT);
        EXPECT_TRUE(app->running);
        EXPECT_EQ(app->currentView, &app->mainMenu);
        frame();
    }
    // The next click over "Play" is a click again.
    click(GLFW_MOUSE_BUTTON_LEFT);
    EXPECT_EQ(app->currentView, &app->difficultyMenu);
}

// A release that a screen takes for itself ends the ignoring too.
TEST_F(InputRouting, AHeldButtonReleasedOverNothingOnAMenuLeavesTheNextClickWhole) {
    aimAtCentre();
    pressButton(GLFW_MOUSE_BUTTON_RIGHT);
    press(GLFW_KEY_ESCAPE);
    release(GLFW_KEY_ESCAPE);
    moveCursor(4, 4);
    releaseButton(GLFW_MOUSE_BUTTON_RIGHT);
    const Gui::Button& play = app->mainMenu.playButton;
    moveCursor((play.rect.left + play.rect.right) / 2, (play.rect.top + play.rect.bottom) / 2);
    click(GLFW_MOUSE_BUTTON_LEFT);
    EXPECT_EQ(app->currentView, &app->difficultyMenu);
}

} // namespace
