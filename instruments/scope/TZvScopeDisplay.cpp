// The scope's drawing. UpdateDisplay keeps the slot bookkeeping and calls these; until the
// window has a canvas they draw nothing.

#include "instruments/scope/TZvScopeF.h"

void TZvScopeF::DrawBackground() {}

void TZvScopeF::DrawTraces(int, int) {}

void TZvScopeF::ShowCursorReadouts() {}
