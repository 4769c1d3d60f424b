// The scope's "Scope" records in a workbench file: channel scales, window placement, open
// adjust dialogs and trigger settings.

#include "instruments/scope/TZvScopeF.h"

#include "core/ZvBenchTop.h"
#include "core/ZvChannel.h"
#include "core/ZvConst.h"
#include "core/ZvUtils.h"
#include "core/ZvVar.h"
#include "platform/MessageBoxes.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <ostream>

namespace {

// Loading takes exactly "1" as on and other text as off, so a flag has to be written in this form.
std::string Flag(bool on) {
    return on ? "1" : "0";
}

} // namespace

void TZvScopeF::SaveRecords(std::ostream& file) {
    // A time channel also stands for a trigger: the acquisition makes the trigger in the same
    // build and drops the time channel if that build throws. This test therefore covers the
    // dereference of the trigger further down.
    if (!Acquisition.TimeChannel) return;
    // The scope's name is the second field of each record, which is how LoadRecord tells its own
    // records from those of another scope.
    const std::string head = "Scope," + Name + ",";
    // Gives ten comma-separated fields, which LoadChannelRecord reads by position: showing is
    // field 4, the vertical scale and offset are 5 and 6, the horizontal flag is 7, and the
    // horizontal scale and offset are 8 and 9. A change of order or count here has to be made
    // there too.
    auto channelRecord = [&](const ZvChannel* c) {
        file << AppendLineEnd(head + "Channel," + c->Var->Name + "," + Flag(c->Showing) + "," +
                              FormatRecordNumber(c->YScale) + "," + FormatRecordNumber(c->YOffset) +
                              "," + Flag(c->XMapped) + "," + FormatRecordNumber(c->XScale) + "," +
                              FormatRecordNumber(c->XOffset));
    };
    // The X channel goes first so that reading the time channel's record after it cannot
    // leave time on the horizontal axis.
    for (const ZvChannel* c : Acquisition.Channels)
        if (c->XMapped) channelRecord(c);
    // The time channel is not in Channels, so it needs a call of its own. With time on the
    // horizontal axis the loop above writes nothing and this record comes first.
    channelRecord(Acquisition.TimeChannel);
    for (const ZvChannel* c : Acquisition.Channels)
        if (!c->XMapped) channelRecord(c);

    file << AppendLineEnd(head + "Display," + DisplayFields());

    // Only dialogs that are open on screen are recorded, because loading such a record opens the
    // dialog again.
    for (const ZvConst* c : ConstRows) {
        const platform::Form* w = Bench->ConstForms ? Bench->ConstForms->Find(*c) : nullptr;
        if (w && w->Visible)
            file << AppendLineEnd(head + "ConstForm," + c->Name + "," + std::to_string(w->Left) +
                                  "," + std::to_string(w->Top));
    }

    const ZvTrigger& t = *Acquisition.Trigger;
    // Each key here needs its branch in LoadTriggerRecord, which reports a key it does not know.
    // The position is cut to a whole percent, so 37.8 is saved as 37, the same cut the acquisition
    // makes when a trigger starts a screen.
    const std::pair<const char*, std::string> trigger[] = {
        {"Channel", t.Source ? t.Source->Var->Name : std::string()},
        {"PosSlope", Flag(t.PosSlope)},
        {"Level", FormatRecordNumber(t.Level)},
        {"Position", FormatRecordNumber(std::trunc(t.Position))},
        {"AutoMode", Flag(t.AutoMode)},
        {"ContinuousMode", Flag(t.ContinuousMode)},
        {"NormalMode", Flag(t.NormalMode)},
        {"RollMode", Flag(t.RollMode)},
        {"InitDelay", Flag(t.InitDelay)},
        {"TInitDelay", FormatRecordNumber(t.TInitDelay)},
        {"CountEvents", Flag(t.CountEvents)},
        {"NumEvents", std::to_string(t.NumEvents)},
        {"DelayAfter", Flag(t.DelayAfter)},
        {"TDelayAfter", FormatRecordNumber(t.TDelayAfter)},
        {"StopModel", Flag(Acquisition.SingleShot)},
    };
    // One setting a record, five fields each: the loader rejects any other count, so a value must
    // not contain a comma.
    for (const auto& [key, value] : trigger)
        file << AppendLineEnd(head + "Trigger," + key + "," + value);
}

void TZvScopeF::LoadRecord(const ZvFields& fields, const std::string& line, bool restorePlacement) {
    if (!Acquisition.TimeChannel) return;
    // A record of another scope is passed over silently. One too short to hold a name gets past
    // this test and ends in the error at the bottom.
    if (fields.size() >= 2 && fields[1] != Name) return;
    const std::string kind = fields.size() >= 3 ? fields[2] : std::string();
    if (kind == "Channel")
        LoadChannelRecord(fields, line);
    else if (kind == "Trigger")
        LoadTriggerRecord(fields, line);
    else if (kind == "Display") {
        // Placement is the only part the caller can decline; channel scales, trigger settings and
        // adjust dialogs are loaded either way.
        if (restorePlacement) LoadDisplayRecord(fields, line);
    } else if (kind == "ConstForm")
        LoadConstFormRecord(fields, line);
    else
        ShowError("Unrecognized line to load in \"" + line + "\"");
}

void TZvScopeF::LoadChannelRecord(const ZvFields& fields, const std::string& line) {
    // The lookup comes before the count check, so an unknown variable is reported by name even
    // when the record is also malformed.
    ZvChannel* c = fields.size() > 3 ? FindChannel(fields[3]) : nullptr;
    if (fields.size() > 3 && !c) {
        ShowError("Cannot find channel " + fields[3]);
        return;
    }
    // Ten fields imply that the lookup above ran and succeeded, so the channel is not null from
    // here on. Nothing has been changed yet, so a rejected record leaves the channel as it was.
    if (fields.size() != 10) {
        ShowError("File error:  wrong number entries in " + line);
        return;
    }
    if (fields[4] == "1")
        c->Show();
    else
        c->Hide();
    // A scale of 0 is refused by the channel, which keeps its scale.
    c->SetYScale(StrToNumberOr(fields[5], c->YScale));
    // The present value is passed as the fallback for the number, here and for the scales and the
    // horizontal offset.
    c->SetYOffset(StrToNumberOr(fields[6], c->YOffset));
    if (fields[7] == "1") {
        SetHorizontalChannel(c);
    } else {
        c->XMapped = false;
        // A file that takes every channel off the horizontal axis gets time back on it.
        bool any = Acquisition.TimeChannel->XMapped;
        // Starts from the time channel because the array does not hold it. In a file saved in X-Y
        // mode the X channel's record has been read first, so when the time channel's 0 arrives
        // this loop finds the X channel mapped and time stays off the axis.
        for (const ZvChannel* ch : Acquisition.Channels)
            any = any || ch->XMapped;
        if (!any) SetHorizontalChannel(Acquisition.TimeChannel);
    }
    c->SetXScale(StrToNumberOr(fields[8], c->XScale));
    c->SetXOffset(StrToNumberOr(fields[9], c->XOffset));
    FillCmBHoriz();
    FillHoriz();
    ChannelsChanged();
}

void TZvScopeF::LoadTriggerRecord(const ZvFields& fields, const std::string& line) {
    if (fields.size() != 5) {
        ShowError("Wrong number of entries in " + line);
        return;
    }
    const std::string& key = fields[3];
    const std::string& v = fields[4];
    // Means something for the on/off keys only; the numeric keys and the channel name use the text
    // itself.
    const bool on = v == "1";
    // Only read here, to supply fallbacks for numbers. Changes go through the window's setters, so
    // that the controls follow where a setter refreshes them.
    ZvTrigger& t = *Acquisition.Trigger;
    if (key == "Channel")
        SetTriggerChannel(v);
    else if (key == "PosSlope")
        SetPosSlope(on);
    else if (key == "Level")
        SetTriggerLevel(StrToNumberOr(v, t.Level));
    else if (key == "Position")
        SetTriggerPosition(StrToNumberOr(v, std::trunc(t.Position)));
    else if (key == "AutoMode") {
        // All three modes are saved, each with its own flag, and only a 1 acts, since a 0 does not
        // say which mode to take instead. With AutoMode 1 and the other two 0, SetAutoMode is the
        // only call made.
        if (on) SetAutoMode();
    } else if (key == "ContinuousMode") {
        if (on) SetContinuousMode();
    } else if (key == "NormalMode") {
        if (on) SetNormalMode();
    } else if (key == "RollMode")
        SetRollMode(on);
    else if (key == "InitDelay")
        SetInitDelay(on);
    else if (key == "CountEvents")
        SetCountEvents(on);
    else if (key == "DelayAfter")
        SetDelayAfter(on);
    else if (key == "TInitDelay")
        SetTInitDelay(StrToNumberOr(v, t.TInitDelay));
    else if (key == "TDelayAfter")
        SetTDelayAfter(StrToNumberOr(v, t.TDelayAfter));
    else if (key == "NumEvents")
        SetNumEvents(TruncateToInt(StrToNumberOr(v, t.NumEvents), INT_MIN, INT_MAX, INT_MIN));
    else if (key == "StopModel")
        SetSingleShot(on);
    else
        ShowError("Error:  Cannot load line: " + line);
}

void TZvScopeF::LoadDisplayRecord(const ZvFields& fields, const std::string& line) {
    LoadDisplayFields(fields, line);
}

void TZvScopeF::LoadConstFormRecord(const ZvFields& fields, const std::string& line) {
    // Six fields: the three of the common head, the constant's name, then left and top.
    if (fields.size() != 6) {
        ShowError("File error:  wrong number entries in " + line);
        return;
    }
    const int top = StrToIntOr(fields[5], 0);
    const int left = StrToIntOr(fields[4], 0);
    OpenConstForm(fields[3], left, top);
}
