/*
 * Ties a window to its instrument and carries the window's place to and from the instrument's
 * "Display" record; also sets up the shared cursor buttons.
 */
#include "windows/ZvInstrumentWindow.h"

#include "core/ZvUtils.h"

#include <ostream>

ZvInstrumentWindow::ZvInstrumentWindow(ZvInstrument& instrument)
    : Instrument(instrument), Name(instrument.Name) {
    const ZvPlacement& p = instrument.Placement;
    Window.State = p.State;
    Window.SetBounds(p.Left, p.Top, p.Width, p.Height);
    // Attached last, when the window already has the place its records would report.
    instrument.AttachWindow(this);
}

ZvInstrumentWindow::~ZvInstrumentWindow() {
    // Another window may have been attached since; only this one's own link is cleared.
    if (Instrument.AttachedWindow() == this) Instrument.AttachWindow(nullptr);
}

void ZvInstrumentWindow::WriteRecords(const std::string& key, std::ostream& file) {
    if (key == "Display")
        file << AppendLineEnd(Instrument.RecordHead() + "Display," + DisplayFields());
}

void ZvInstrumentWindow::LoadRecord(const ZvFields& fields, const std::string& line) {
    if (fields.size() > 2 && fields[2] == "Display") LoadDisplayFields(fields, line);
}

std::string ZvInstrumentWindow::DisplayFields() const {
    // The leading :: reaches the free function; without it the name would find this member.
    return ::DisplayFields({Window.State, Window.Left, Window.Top, Window.Width, Window.Height});
}

void ZvInstrumentWindow::LoadDisplayFields(const ZvFields& fields, const std::string& line) {
    // Works on a copy, so a record that is refused leaves the window where it was.
    ZvPlacement p{Window.State, Window.Left, Window.Top, Window.Width, Window.Height};
    if (!::LoadDisplayFields(fields, line, p)) return;
    Window.State = p.State;
    Window.SetBounds(p.Left, p.Top, p.Width, p.Height);
}

void SetUpCursorButtons(platform::ButtonGroup& group, platform::Button& none, platform::Button& one,
                        platform::Button& two) {
    none.Caption = "No Cursors";
    one.Caption = "One Cursor";
    two.Caption = "Two Cursors";
    for (platform::Button* b : {&none, &one, &two})
        group.Add(*b);
    none.Down = true;
}
