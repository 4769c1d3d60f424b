// The scope window's controls follow the acquisition and trigger settings through these;
// until the window has its scale and trigger controls they show nothing.

#include "instruments/scope/TZvScopeF.h"

void TZvScopeF::FillWindowLists() {}

void TZvScopeF::UpdateTriggerControls() {}

void TZvScopeF::ShowTriggerPosition(double) {}
