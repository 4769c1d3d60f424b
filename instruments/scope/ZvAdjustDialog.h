#pragma once
// What the scope's constants grid needs of a constant's adjust dialog. The dialog is an
// application window; the front end that creates scopes hands each one a factory for it
// (TZvScopeF::OpenAdjust) and the scope owns what the factory returns.

#include "platform/Controls.h"
#include "platform/Form.h"

#include <string>

class ZvConst;

class ZvAdjustDialog {
public:
    virtual ~ZvAdjustDialog() = default;
    // Placement, caption and visibility of the dialog's window.
    virtual platform::Form& DialogWindow() = 0;
    // The grid row the dialog mirrors its value text into, and the constant it steps.
    virtual void Serve(platform::StringGrid& grid, int row, ZvConst& constant) = 0;
    virtual void SetUnitsLabel(const std::string& text) = 0;
    virtual void SetSignEnabled(bool on) = 0;
    // The value edit's text.
    virtual void ShowValueText(const std::string& text) = 0;
    // Enables the step buttons as the constant's limits allow.
    virtual void UpdateButtons() = 0;
};
