// The analyzer window's share of the "Xfer" records: its placement and its find type, which
// the measurement writes among its own, and what the window shows again when a file changed
// the measurement's settings.

#include "windows/xfer/TZvXferF.h"

#include "core/ZvUtils.h"

#include <ostream>

void TZvXferF::WriteRecords(const std::string& key, std::ostream& file) {
    if (key == "FindType")
        file << AppendLineEnd(Instrument.RecordHead() + "FindType," + CmBFindType.Text);
    else
        ZvInstrumentWindow::WriteRecords(key, file);
}

void TZvXferF::LoadRecord(const ZvFields& fields, const std::string& line) {
    if (fields.size() == 4 && fields[2] == "FindType")
        CmBFindType.SetText(fields[3]);
    else
        ZvInstrumentWindow::LoadRecord(fields, line);
}

void TZvXferF::EngineRecordLoaded(const ZvFields& fields) {
    // The measurement's hooks show every other change as it is made.
    if (fields.size() > 2 && fields[2] == "Averages") ShowAverages();
}
