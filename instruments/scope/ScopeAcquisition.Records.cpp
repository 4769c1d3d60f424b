// The scope's "Scope" records in a workbench file: channel scales and trigger settings, with
// its window's placement and open adjust dialogs written and read where they belong.

#include "instruments/scope/ScopeAcquisition.h"

#include "core/ZvChannel.h"
#include "core/ZvUtils.h"
#include "core/ZvVar.h"
#include "platform/MessageBoxes.h"

#include <climits>
#include <cmath>
#include <ostream>
#include <utility>

namespace {

// The loaders compare with "1" exactly, so any other text, even "true", reads as off.
std::string Flag(bool on) {
    return on ? "1" : "0";
}

} // namespace

// Writes what LoadRecord reads back, and nothing at all while there is no time channel. Field
// order and keys must stay in step with the load methods below.
void ScopeAcquisition::SaveRecords(std::ostream& file) {
    if (!TimeChannel) return;
    auto channelRecord = [&](const ZvChannel* c) {
        // Seven values follow the three leading fields that LoadRecord checks or skips, which
        // makes the ten that LoadChannelRecord demands.
        WriteRecord(file, "Channel",
                    c->Var->Name + "," + Flag(c->Showing) + "," + FormatRecordNumber(c->YScale) +
                        "," + FormatRecordNumber(c->YOffset) + "," + Flag(c->XMapped) + "," +
                        FormatRecordNumber(c->XScale) + "," + FormatRecordNumber(c->XOffset));
    };
    // The X channel goes first so that reading the time channel's record after it cannot
    // leave time on the horizontal axis.
    for (const ZvChannel* c : Channels)
        if (c->XMapped) channelRecord(c);
    channelRecord(TimeChannel);
    for (const ZvChannel* c : Channels)
        if (!c->XMapped) channelRecord(c);

    WriteWindowRecords(file, "Display", DisplayFields(Placement));
    // Only an open dialog has a record.
    WriteWindowRecords(file, "ConstForm", "");

    const ZvTrigger& t = *Trigger;
    // The keys are matched literally in LoadTriggerRecord. Position is cut to a whole number, so
    // 249.7 is saved as 249. StopModel carries SingleShot, which belongs to the acquisition and
    // not to the trigger.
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
        {"StopModel", Flag(SingleShot)},
    };
    for (const auto& [key, value] : trigger)
        WriteRecord(file, "Trigger", std::string(key) + "," + value);
}

void ScopeAcquisition::LoadRecord(const ZvFields& fields, const std::string& line, bool loadSizes) {
    if (!TimeChannel) return;
    // A record naming another scope is skipped silently. One too short to hold a kind goes on with
    // an empty kind and ends in the error at the bottom.
    if (fields.size() >= 2 && fields[1] != Name) return;
    const std::string kind = fields.size() >= 3 ? fields[2] : std::string();
    if (kind == "Channel") {
        LoadChannelRecord(fields, line);
    } else if (kind == "Trigger") {
        LoadTriggerRecord(fields, line);
    } else if (kind == "Display") {
        LoadPlacement(fields, line, loadSizes);
    } else if (kind == "ConstForm") {
        if (fields.size() != 6) {
            ShowError("File error:  wrong number entries in " + line);
            return;
        }
        // One record per dialog, named by its constant.
        LoadWindowRecord(fields, line, 4);
    } else {
        ShowError("Unrecognized line to load in \"" + line + "\"");
    }
}

void ScopeAcquisition::LoadChannelRecord(const ZvFields& fields, const std::string& line) {
    // A line of three fields or fewer leaves c null without a message here; the count check below
    // then returns before c is used. An unknown channel is reported ahead of a wrong count.
    ZvChannel* c = fields.size() > 3 ? FindChannel(fields[3]) : nullptr;
    if (fields.size() > 3 && !c) {
        ShowError("Cannot find channel " + fields[3]);
        return;
    }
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
    c->SetYOffset(StrToNumberOr(fields[6], c->YOffset));
    // Mapping is settled before the X scale and offset are applied further down. A record with 0
    // takes only this channel off the axis, so with time mapped, a 0 for another channel changes
    // nothing else.
    if (fields[7] == "1") {
        SetHorizontalChannel(*c);
    } else {
        c->XMapped = false;
        // A file that takes every channel off the horizontal axis gets time back on it.
        bool any = TimeChannel->XMapped;
        for (const ZvChannel* ch : Channels)
            any = any || ch->XMapped;
        // Reached with nothing mapped when, for example, the time channel's own record says 0 and
        // no other channel has the axis yet. A saved file avoids this by putting the X channel
        // first.
        if (!any) SetHorizontalChannel(*TimeChannel);
    }
    c->SetXScale(StrToNumberOr(fields[8], c->XScale));
    c->SetXOffset(StrToNumberOr(fields[9], c->XOffset));
    LimitShowing();
    // The screen keeps its size; a new time scale takes effect through the restart.
    SetScreenSize(TimeChannel->ScreenWidth, TimeChannel->ScreenHeight);
    // Reached only by a record that was applied; the error returns above skip it.
    EngineRecordLoaded(fields);
}

// Applies one key and value per record through the setters. Numbers that cannot be read fall back
// to the trigger's current value, which t gives as it stands at that moment.
void ScopeAcquisition::LoadTriggerRecord(const ZvFields& fields, const std::string& line) {
    if (fields.size() != 5) {
        ShowError("Wrong number of entries in " + line);
        return;
    }
    const std::string& key = fields[3];
    const std::string& v = fields[4];
    const bool on = v == "1";
    const ZvTrigger& t = *Trigger;
    if (key == "Channel") {
        // A refused channel ends the record here, so EngineRecordLoaded is not told of it.
        if (!SetTriggerChannel(v)) return;
    } else if (key == "PosSlope") {
        SetPosSlope(on);
    } else if (key == "Level") {
        SetTriggerLevel(StrToNumberOr(v, t.Level));
    } else if (key == "Position") {
        // The fallback is truncated like the saved value, so both paths give a whole number.
        SetTriggerPosition(StrToNumberOr(v, std::trunc(t.Position)));
    } else if (key == "AutoMode") {
        // Auto, continuous and normal act only on "1". A file holds a record for each of them, and
        // a 0 must not disturb the mode that another record turned on.
        if (on) SetAutoMode();
    } else if (key == "ContinuousMode") {
        if (on) SetContinuousMode();
    } else if (key == "NormalMode") {
        if (on) SetNormalMode();
    } else if (key == "RollMode") {
        SetRollMode(on);
    } else if (key == "InitDelay") {
        SetInitDelay(on);
    } else if (key == "CountEvents") {
        SetCountEvents(on);
    } else if (key == "DelayAfter") {
        SetDelayAfter(on);
    } else if (key == "TInitDelay") {
        SetTInitDelay(StrToNumberOr(v, t.TInitDelay));
    } else if (key == "TDelayAfter") {
        SetTDelayAfter(StrToNumberOr(v, t.TDelayAfter));
    } else if (key == "NumEvents") {
        // The parsed value is a double and may lie outside int, as 3e9 does; a plain cast would
        // then be undefined, so int's limits are passed along.
        SetNumEvents(TruncateToInt(StrToNumberOr(v, t.NumEvents), INT_MIN, INT_MAX, INT_MIN));
    } else if (key == "StopModel") {
        SetSingleShot(on);
    } else {
        // Returns without reaching EngineRecordLoaded, so a record with an unknown key is reported
        // and goes no further.
        ShowError("Error:  Cannot load line: " + line);
        return;
    }
    EngineRecordLoaded(fields);
}
