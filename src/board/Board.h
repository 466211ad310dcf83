#pragma once

#include "board/Box.h"
#include "board/RandomSource.h"
#include "math/Vec3.h"
#include "scene/DrawnView.h"

#include <functional>
#include <vector>

class Application;
struct Camera;

// The playing field: countX x countY x countZ boxes centred on the origin, with the rules
// of play, the camera controls and the drawing that work on it.
class Board {
public:
    Board(Application& app, Camera& camera);

    int bombsLeft = 0;
    bool bombsPlaced = false;
    int bombCount = 0;
    Camera* camera;
    int countZ = 0;
    bool heldContract = false;
    bool heldExpand = false;
    bool heldViewBack = false;
    bool heldViewTop = false;
    bool heldViewFront = false;
    bool heldViewLeft = false;
    bool heldViewHome = false;
    bool heldViewRight = false;
    bool heldViewBottom = false;
    bool heldPitchPlus = false;
    bool heldPitchMinus = false;
    bool heldRollMinus = false;
    bool heldRollPlus = false;
    bool rayDirty = false;
    bool hoverDirty = false;
    bool heldYawMinus = false;
    bool heldYawPlus = false;
    bool heldZoomIn = false;
    bool heldZoomOut = false;
    struct Point {
        float x = 0.0f;
        float y = 0.0f;
    };
    Point dragAnchor;
    int pressedButton = -1;
    float spacing = 1.0f;
    float boxSize = 1.0f;
    std::vector<Box> boxes;
    Application* app;
    int countY = 0;
    bool dragging = false;
    bool hoverEnabled = true;
    int markSound = 0;
    Vec3 rayDirection{};
    Vec3 rayOrigin{};
    int revealSound = 0;
    int hoveredIndex = -1;
    int unmarkSound = 0;
    int countX = 0;
    // True from a middle-button press that reached the board until its release (or until
    // another button goes down or the screen changes): the press of an opening around a
    // number, during which the number's closed neighbours are highlighted instead of the
    // box under the pointer.
    bool openingAround = false;
    // The frame last drawn, for the pick ray.
    DrawnView drawnView;

    // Where each bomb placement gets its seed. The game always uses the random device;
    // tests put a fixed seed here to know the layout.
    std::function<RandomSource()> randomSource = RandomSource::fromDevice;

    void setup(int countX, int countY, int countZ, int bombCount);
    void layoutBoxes();
    void fitCameraRange();
    void invalidateView();
    int indexOf(int x, int y, int z) const { return x + countX * (y + countY * z); }
    void coordinatesOf(int index, int& x, int& y, int& z) const;
    bool contains(int x, int y, int z) const;
    // Calls f(x, y, z) for each face neighbour inside the grid, in the fixed order
    // -x, +x, -y, +y, -z, +z.
    template <typename F> void forEachNeighbour(int x, int y, int z, F&& f) const {
        const int offsets[6][3] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
        for (const auto& o : offsets) {
            if (contains(x + o[0], y + o[1], z + o[2])) {
                f(x + o[0], y + o[1], z + o[2]);
            }
        }
    }
    void markAllLabelsDirty();

    void reveal();
    void toggleMark();
    void placeBombs(int firstIndex);
    void placeBombs(int firstIndex, RandomSource& source);
    void floodReveal(int x, int y, int z);
    // A bomb revealed: every box revealed, the game over and lost, "defeat", the in-game
    // screen shown.
    void loseGame();
    bool checkVictory();
    void adjustMarkedNeighbours(int x, int y, int z, int delta);

    // Opening around a number: along the pick ray, the nearest revealed box with 1 to 6 bomb
    // neighbours whose full-size cube the ray crosses, strictly nearer than the hidden box
    // the ray picks (whether or not the number's label is drawn); -1 when there is none.
    int openAroundTarget() const;
    // Whether the box at index is such a number with exactly as many marked face neighbours
    // as its number and at least one face neighbour neither revealed nor marked.
    bool canOpenAround(int index) const;
    // The middle button's press, when it reaches the board: starts the highlight of the
    // number's closed neighbours, unless another button is down or a drag is under way.
    void beginOpenAround();
    // Ends that highlight; the middle button's release then opens nothing.
    void endOpenAround();
    // The middle button's release over a number whose marks equal it, while the game runs:
    // reveals each of its closed face neighbours as a primary click would, stopping at the
    // first bomb, which loses the game. Anything else does nothing.
    void openAround();

    void update(double dt);
    void cursorMoved(float x, float y);

    void render();

    int pickBox() const;
    // The ray through the cursor in the frame last drawn (drawnView).
    void refreshRay();
    void refreshHover();
    void clearHover();
    // Before a click: the ray from the cursor as it is now, through the frame the player sees,
    // and the hover from it, so that the box acted on is the box highlighted. Nothing when no
    // frame has been drawn or the window has no size.
    void aimAtCursor();
};

// The world point that the framebuffer position (x, y from the top) at window depth `depth`
// (0 the near plane, 1 the far plane) maps back to through the drawn frame's projection and
// view, as gluUnProject computes it from those matrices.
Vec3 unprojectCursor(const DrawnView& drawn, float x, float y, float depth);
