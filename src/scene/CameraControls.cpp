#include "app/Application.h"
#include "board/Board.h"

void Board::update(double) {}
void Board::cursorMoved(float, float) {}
void Application::homeView() {}
