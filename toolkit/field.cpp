#include "toolkit/field.h"

void Tstring::define(int, int, int, int) {}
void Tstring::setColors(int, int) {}
void Tstring::setText(const char*) {}
void Tstring::clear() {}
void Tstring::setFillDrawn(int) {}
void Tstring::show() {}
int Tstring::edit() { return 1; }
int Tstring::editNavigate() { return 1; }
void Tnumeral::define(int, int, int, int) {}
void Tnumeral::show() {}
int Tnumeral::editNavigate() { return 1; }
int Tnumeral::asInt() { return 0; }
long Tnumeral::asLong() { return 0; }
double Tnumeral::asFloat() { return 0; }
