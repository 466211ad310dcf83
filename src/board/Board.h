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
    bool checkVictory();
    void adjustMarkedNeighbours(int x, int y, int z, int delta);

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
