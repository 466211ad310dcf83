#include "app/Application.h"
#include "board/Board.h"

RandomSource RandomSource::fromDevice() { return RandomSource{}; }
int RandomSource::nextInt(int) { return 0; }

void Application::newGame() {}
void Board::reveal() {}
void Board::toggleMark() {}
void Board::placeBombs(int) {}
void Board::placeBombs(int, RandomSource&) {}
void Board::floodReveal(int, int, int) {}
bool Board::checkVictory() { return false; }
void Board::adjustMarkedNeighbours(int, int, int, int) {}
