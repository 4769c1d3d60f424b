// The scope window's part of the "Scope" records: its placement and open adjust dialogs, and
// the controls that show what the scope's own records changed.

#include "windows/scope/TZvScopeF.h"

#include "core/ZvBenchTop.h"
#include "core/ZvConst.h"
#include "core/ZvUtils.h"

#include <ostream>

void TZvScopeF::WriteRecords(const std::string& key, std::ostream& file) {
    if (key != "ConstForm") return ZvInstrumentWindow::WriteRecords(key, file);
    for (const ZvConst* c : ConstRows) {
        const platform::Form* w = Bench->ConstForms ? Bench->ConstForms->Find(*c) : nullptr;
        if (w && w->Visible)
            file << AppendLineEnd(Acquisition.RecordHead() + "ConstForm," + c->Name + "," +
                                  std::to_string(w->Left) + "," + std::to_string(w->Top));
    }
}

void TZvScopeF::LoadRecord(const ZvFields& fields, const std::string& line) {
    if (fields.size() > 2 && fields[2] == "ConstForm")
        LoadConstFormRecord(fields);
    else
        ZvInstrumentWindow::LoadRecord(fields, line);
}

void TZvScopeF::LoadConstFormRecord(const ZvFields& fields) {
    const int top = StrToIntOr(fields[5], 0);
    const int left = StrToIntOr(fields[4], 0);
    OpenConstForm(fields[3], left, top);
}

void TZvScopeF::EngineRecordLoaded(const ZvFields& fields) {
    if (fields.size() < 3 || !Acquisition.TimeChannel) return;
    if (fields[2] == "Channel") {
        FillCmBHoriz();
        FillHoriz();
        ShowChannels();
    } else if (fields[2] == "Trigger") {
        ShowTriggerRecord(fields);
    }
}

void TZvScopeF::ShowTriggerRecord(const ZvFields& fields) {
    if (fields.size() != 5) return;
    const std::string& key = fields[3];
    const bool on = fields[4] == "1";
    // A file's slope and roll reach their controls with the next refresh of the trigger
    // controls, as a mode "0" record refreshes nothing.
    if (key == "PosSlope" || key == "RollMode") return;
    if (key == "Position")
        ShowTriggerPosition(Acquisition.Trigger->Position);
    else if (key == "StopModel")
        CBSingleShot.SetChecked(Acquisition.SingleShot);
    else if (on || (key != "AutoMode" && key != "ContinuousMode" && key != "NormalMode"))
        UpdateTriggerControls();
}
