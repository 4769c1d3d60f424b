#pragma once
// The adjust dialogs of one bench's constants, at most one per constant. The dialog class
// lives above core, so the application installs an implementation on each bench; the bench
// owns it and destroys it before the constants the dialogs point at.

namespace platform {
struct Form;
}

class ZvConst;

class ZvConstForms {
public:
    virtual ~ZvConstForms() = default;
    // Shows the dialog of c with its value, creating it on first use and setting it up for
    // row of the opener's constants grid; null when it cannot be created.
    virtual platform::Form* Open(ZvConst& c, int row) = 0;
    // As Open, then placed at left, top (a saved dialog coming back).
    virtual platform::Form* OpenAt(ZvConst& c, int row, int left, int top) = 0;
    // The dialog of c, or null when it was never opened.
    virtual platform::Form* Find(const ZvConst& c) const = 0;
    // c's value changed: its dialog, if any, shows c's ValueText and refreshes its buttons.
    virtual void ShowValueText(const ZvConst& c) = 0;
    // Hidden with the window they were opened from.
    virtual void HideAll() = 0;
};
