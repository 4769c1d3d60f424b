#pragma once
// The scope's cursor read-out window: a small always-on-top grid of names and values that
// its scope fills.

#include "platform/Controls.h"
#include "platform/Form.h"

class TZvCursorF {
public:
    static constexpr int DesignWidth = 180;
    static constexpr int DesignHeight = 107;
    static constexpr int RowHeight = 20;

    TZvCursorF();

    platform::Form Window;
    // Column 0 the names, column 1 the values; the user may resize columns and move rows.
    platform::StringGrid SGDisplay;
    int FirstColumnWidth = 64;
    // It has a place of its own: it was shown once (beside its scope), or the bench's
    // arrangement put it at its scope's corner.
    bool Placed = false;
};
