#include "core/ZvInstrument.h"

#include "core/ZvUtils.h"
#include "platform/MessageBoxes.h"

namespace {
struct WindowStateName {
    ZvInstrument::WindowStates State;
    const char* Name;
};

const WindowStateName WindowStateNames[] = {
    {ZvInstrument::WindowStates::Maximized, "wsMaximized"},
    {ZvInstrument::WindowStates::Minimized, "wsMinimized"},
    {ZvInstrument::WindowStates::Normal, "wsNormal"},
};
} // namespace

std::string ZvInstrument::DisplayFields() const {
    const char* state = "wsNormal";
    for (const WindowStateName& n : WindowStateNames)
        if (n.State == Window.State) state = n.Name;
    return std::string(state) + "," + std::to_string(Window.Height) + "," +
           std::to_string(Window.Left) + "," + std::to_string(Window.Top) + "," +
           std::to_string(Window.Width);
}

void ZvInstrument::LoadDisplayFields(const ZvFields& fields, const std::string& line) {
    if (fields.size() != 8) {
        ShowError("File error:  wrong number entries in " + line);
        return;
    }
    bool known = false;
    for (const WindowStateName& n : WindowStateNames)
        if (fields[3] == n.Name) {
            Window.State = n.State;
            known = true;
        }
    if (!known) ShowError("File error:  Illegal Window State in " + line);
    const int height = StrToIntOr(fields[4], Window.Height);
    const int left = StrToIntOr(fields[5], Window.Left);
    const int top = StrToIntOr(fields[6], Window.Top);
    const int width = StrToIntOr(fields[7], Window.Width);
    Window.SetBounds(left, top, width, height);
}

void SetUpCursorButtons(platform::ButtonGroup& group, platform::Button& none,
                        platform::Button& one, platform::Button& two) {
    none.Caption = "No Cursors";
    one.Caption = "One Cursor";
    two.Caption = "Two Cursors";
    for (platform::Button* b : {&none, &one, &two})
        group.Add(*b);
    none.Down = true;
}
