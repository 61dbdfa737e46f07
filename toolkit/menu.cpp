#include "toolkit/menu.h"

void Tmenu::define(int, const char (*)[kSlotBytes], int, int, int, int, int, int, int, int, int) {}
void Tmenu::define(int, const char* const*, int, int, int, int, int, int, int, int, int) {}
int Tmenu::run() { return 0; }
