#include "board/Board.h"

Board::Board(Application& app, Camera& camera) : camera(&camera), app(&app) {}

void Board::setup(int, int, int, int) {}
void Board::layoutBoxes() {}
void Board::fitCameraRange() {}
void Board::invalidateView() {}
void Board::coordinatesOf(int, int& x, int& y, int& z) const { x = y = z = 0; }
bool Board::contains(int, int, int) const { return false; }
void Board::markAllLabelsDirty() {}
