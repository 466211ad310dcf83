/*
 * Builds the block of boxes for a game, places it around the origin and fits the camera's distance
 * range to it. The boxes sit in one flat array, and the three counts give an index its meaning, so
 * setup stores them before it fills the array. Setup does not position the boxes itself;
 * layoutBoxes does that from the same counts.
 */
#include "board/Board.h"

#include "app/Application.h"
#include "resources/MediaNames.h"
#include "scene/Camera.h"

#include <algorithm>
#include <cmath>

Board::Board(Application& app, Camera& camera) : camera(&camera), app(&app) {
    markSound = app.resources.getSound(Media::markSound);
    revealSound = app.resources.getSound(Media::revealSound);
    unmarkSound = app.resources.getSound(Media::unmarkSound);
}

void Board::setup(int newCountX, int newCountY, int newCountZ, int newBombCount) {
    countX = newCountX;
    countY = newCountY;
    countZ = newCountZ;
    bombCount = newBombCount;
    boxes.clear();
    Box fresh;
    fresh.settings = app->settings;
    boxes.assign(static_cast<std::size_t>(countX * countY * countZ), fresh);
    // The old grid's hover names no box of the new one (and, while the window is minimised,
    // no hover refresh comes to replace it).
    hoveredIndex = -1;
    // Fetched at the first setup and kept for later grids.
    if (atlasTexture == nullptr) {
        atlasTexture = app->resources.getTexture(Media::atlasFile);
    }
    fitCameraRange();
    app->homeView();
}

void Board::layoutBoxes() {
    // Centres each axis on zero: a count of 4 gives -1.5, -0.5, 0.5 and 1.5 spacings, a count of 3
    // gives -1, 0 and 1.
    const auto centre = [this](int i, int count) {
        return static_cast<float>(i) * spacing - static_cast<float>(count - 1) * spacing * 0.5f;
    };
    for (int x = 0; x < countX; ++x) {
        for (int y = 0; y < countY; ++y) {
            for (int z = 0; z < countZ; ++z) {
                Box& box = boxes[static_cast<std::size_t>(indexOf(x, y, z))];
                box.size = boxSize;
                box.center = {centre(x, countX), centre(y, countY), centre(z, countZ)};
                box.updateAppearance();
            }
        }
    }
}

// The nearest distance is m box diagonals, so the whole block fits in view from any side.
void Board::fitCameraRange() {
    const int m = std::max({countX, countY, countZ});
    const float minDistance = std::sqrt(3.0f * spacing * spacing) * static_cast<float>(m);
    camera->minDistance = minDistance;
    camera->maxDistance = 2.0f * minDistance;
    camera->rescaleEye();
}

void Board::invalidateView() {
    markAllLabelsDirty();
    rayDirty = true;
}

// Undoes index = x + countX * y + layer * z. In a 4 by 3 by 2 grid, index 17 gives layer 12, then
// x 1, y 1, z 1. The index must lie inside a non-empty grid.
void Board::coordinatesOf(int index, int& x, int& y, int& z) const {
    const int layer = countX * countY;
    x = (index % layer) % countX;
    y = ((index % layer) - x) / countX;
    z = (index - countX * y - x) / layer;
}

bool Board::contains(int x, int y, int z) const {
    return x >= 0 && x < countX && y >= 0 && y < countY && z >= 0 && z < countZ;
}

void Board::markAllLabelsDirty() {
    for (Box& box : boxes) {
        box.labelDirty = true;
    }
}
