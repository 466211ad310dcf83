#include "board/Board.h"

Vec3 unprojectCursor(float, float, float) {
    return {};
}
int Board::pickBox() const {
    return -1;
}
void Board::refreshRay() {}
void Board::refreshHover() {}
void Board::clearHover() {}
float Box::intersect(const Vec3&, const Vec3&) const {
    return -1.0f;
}
