/*
 * Readies the cursor window with a two-column, three-row grid.
 */
#include "windows/scope/TZvCursorF.h"

TZvCursorF::TZvCursorF() {
    Window.Caption = "Cursors";
    Window.StayOnTop = true;
    Window.Width = DesignWidth;
    Window.Height = DesignHeight;
    SGDisplay.SetSize(2, 3);
}
