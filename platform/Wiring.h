#pragma once
// A form's controls wired to its handlers, one line a control.

#include "platform/Controls.h"

#include <initializer_list>

namespace platform {

template <class Owner> struct EditHandler {
    Edit& Box;
    void (Owner::*Exit)();
};

// Leaving each edit, or Enter in it (the key is consumed), applies its value through the
// handler, as the user expects of any value box.
template <class Owner>
void OnExitOrEnter(Owner* owner, std::initializer_list<EditHandler<Owner>> edits) {
    for (const EditHandler<Owner>& e : edits) {
        auto exit = e.Exit;
        e.Box.OnExit = [owner, exit] { (owner->*exit)(); };
        e.Box.OnEnter = e.Box.OnExit;
    }
}

template <class Target, class Owner> struct ClickHandler {
    Target& Control;
    void (Owner::*Click)();
    // Set as the control's caption when given.
    const char* Caption = nullptr;
};

// Each control's click (a button, a check box, a menu item) calls its handler.
template <class Target, class Owner>
void OnClicks(Owner* owner, std::initializer_list<ClickHandler<Target, Owner>> controls) {
    for (const ClickHandler<Target, Owner>& c : controls) {
        if (c.Caption) c.Control.Caption = c.Caption;
        auto click = c.Click;
        c.Control.OnClick = [owner, click] { (owner->*click)(); };
    }
}

} // namespace platform
