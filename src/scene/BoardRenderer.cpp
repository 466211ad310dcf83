#include "board/Board.h"

void Board::render() {}
void Box::drawCube(const Vec3&) const {}
void Box::updateLabel(const Camera&) {}
