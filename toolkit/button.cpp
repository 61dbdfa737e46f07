#include "toolkit/button.h"

void Tbutton::define(int, int, const char*, int) {}
void Tbutton::draw(int, int, int, int) {}
void Tbutton::drawPressed(int) {}
