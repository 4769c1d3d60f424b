// The records a meter window keeps itself: its place and whether its set-up pages show. The
// measurement writes and reads all the others.

#include "windows/meter/TZvMeterF.h"

#include "windows/WindowArrangement.h"

#include "core/ZvUtils.h"

#include <ostream>
#include <string>

void TZvMeterF::WriteRecords(const std::string& key, std::ostream& file) {
    const std::string head = Instrument.RecordHead() + key + ",";
    if (key == "Display")
        file << AppendLineEnd(head + MeterDisplayFields(Window.Left, Window.Top));
    else if (key == "ShowSetup")
        file << AppendLineEnd(head + (ShowSetup() ? "1" : "0"));
}

void TZvMeterF::LoadRecord(const ZvFields& fields, const std::string&) {
    // The measurement sends every record of a place's shape; even a bad one shows the window.
    if (fields.size() == 5) {
        Window.Show();
        if (fields[2] != "Display") return;
        int left = Window.Left;
        int top = Window.Top;
        LoadMeterDisplay(fields, left, top);
        Window.Move(left, top);
        if (Owner) KeepClearOfOthers(Window, *Owner);
        return;
    }
    if (fields.size() == 4 && fields[2] == "ShowSetup") SetShowSetup(fields[3] == "1");
}
