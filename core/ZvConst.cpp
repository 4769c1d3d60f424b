/*
 * Changes a constant in one of two ways: the recorded setters clamp, add an undo record holding
 * the old and new value and mark the bench unsaved, while the quiet setters clamp and store
 * without a record. The step, nudge, sign and default commands end in a recorded setter, so they
 * need no limit or undo handling of their own. Undo and Redo come back through Replay, which uses
 * the quiet setters. Either path raises Changed when it stores a value, and TakeChanged later
 * clears it.
 */
#include "core/ZvConst.h"

#include "core/ZvBenchTop.h"
#include "core/ZvUtils.h"
#include "platform/MessageBoxes.h"

#include <cctype>

namespace {
// Tells Replay whether the old and new values sit in the record's Doubles or its Ints.
enum RecordType { ValueRecord = 1, IndexRecord = 2 };

std::string Upper(std::string s) {
    // The cast to unsigned char matters: toupper is undefined for negative values, which a plain
    // char holding a non-ASCII byte can be.
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

double NudgeHigher(double v) {
    return NextHighestThisArray(v, NudgeSteps, NudgeStepCount);
}
double NudgeLower(double v) {
    return NextLowestThisArray(v, NudgeSteps, NudgeStepCount);
}
double DinkyHigher(double v) {
    return NextHighestThisArray(v, DinkySteps, DinkyStepCount);
}
double DinkyLower(double v) {
    return NextLowestThisArray(v, DinkySteps, DinkyStepCount);
}
} // namespace

ZvConst::ZvConst(ZvBenchTop* bench, std::string name, std::string units, double defaultValue,
                 double limitA, double limitB)
    : ZvAbstractVar(std::move(name), std::move(units)), Bench(bench) {
    // The limits may come in either order, and must be set before SetValueQuiet clamps against
    // them; with both still 0 the default would become 0.
    Min = limitA < limitB ? limitA : limitB;
    Max = limitA < limitB ? limitB : limitA;
    IsNumeric = true;
    DefaultValue = defaultValue;
    SetValueQuiet(defaultValue);
    bench->AddConst(this);
}

ZvConst::ZvConst(ZvBenchTop* bench, std::string name, std::string units, const char* const* items,
                 int count, int defaultIndex)
    : ZvAbstractVar(std::move(name), std::move(units)), Bench(bench) {
    IsList = true;
    Items = items;
    ItemCount = count;
    DefaultIndex = defaultIndex;
    SetIndexQuiet(defaultIndex);
    Changed = true;
    bench->AddConst(this);
}

void ZvConst::SetValue(double v) {
    if (v > Max)
        v = Max;
    else if (v < Min)
        v = Min;
    // Compared after clamping: at Max 10 a request for 12 becomes 10, equals Value and leaves no
    // undo record.
    if (v != Value) {
        Bench->ParametersSaved = false;
        ZvUndoStruct record;
        record.Target = this;
        record.Description = Name + " = " + FormatNumber(v);
        record.Type = ValueRecord;
        // Slot 0 is the old value and slot 1 the new one, so the record is filled before Value is
        // overwritten.
        record.Doubles[0] = Value;
        record.Doubles[1] = v;
        Bench->Undo->Add(record);
        Value = v;
        Changed = true;
    }
    ValueText = FormatNumber(v);
}

void ZvConst::SetValueQuiet(double v) {
    if (v > Max)
        v = Max;
    else if (v < Min)
        v = Min;
    Value = v;
    Changed = true;
    ValueText = FormatNumber(Value);
}

void ZvConst::SetIndex(int i) {
    if (i < 0)
        i = 0;
    else if (i >= ItemCount)
        i = ItemCount - 1;
    if (i != Index) {
        Changed = true;
        ZvUndoStruct record;
        record.Target = this;
        record.Description = Name + " = " + Items[i];
        record.Type = IndexRecord;
        record.Ints[0] = Index;
        record.Ints[1] = i;
        Index = i;
        Bench->Undo->Add(record);
        Bench->ParametersSaved = false;
    }
    ValueText = Items[i];
    // A list constant mirrors its index in Value, which the nudge methods read.
    Value = i;
}

void ZvConst::SetIndexQuiet(int i) {
    Value = i < 0 ? 0 : (i >= ItemCount ? ItemCount - 1 : i);
    Changed = true;
    Index = static_cast<int>(Value);
    ValueText = Items[Index];
}

void ZvConst::SetFromText(const std::string& text) {
    if (IsNumeric) {
        SetValue(StrToNumberOr(text, Value));
        return;
    }
    std::string wanted = Upper(text);
    // Case is ignored and the first match wins; without one the selection stays unchanged.
    for (int i = 0; i < ItemCount; ++i)
        if (Upper(Items[i]) == wanted) {
            SetIndex(i);
            return;
        }
    ShowNote("\"" + text + "\" is not a valid selection for \"" + Name +
             "\". \n(Note:  you can double-click on the grid at the \nright of \"" + Name +
             "\" and use adjust buttons.)");
}

void ZvConst::RestoreDefault() {
    if (IsList)
        SetIndex(DefaultIndex);
    else
        SetValue(DefaultValue);
}

// For a negative value the two functions swap, so up calls lower. From zero a fraction of the
// limit is used: with limits -5 and 5 and fraction 0.1, up gives 0.5 and down -0.5. If Min is 0,
// down from zero stays at 0.
void ZvConst::StepNumeric(double (*higher)(double), double (*lower)(double), double fraction,
                          bool up) {
    double v = Value;
    if (v > 0)
        SetValue(up ? higher(v) : lower(v));
    else if (v < 0)
        SetValue(up ? lower(v) : higher(v));
    else
        SetValue(fraction * (up ? Max : Min));
}

void ZvConst::StepUp() {
    if (IsList)
        SetIndex(ItemCount - 1);
    else
        StepNumeric(NextHighest, NextLowest, 0.1, true);
}

void ZvConst::StepDown() {
    if (IsList)
        SetIndex(0);
    else
        StepNumeric(NextHighest, NextLowest, 0.1, false);
}

void ZvConst::NudgeUp() {
    if (IsList)
        SetIndex(static_cast<int>(Value) + 1);
    else
        StepNumeric(NudgeHigher, NudgeLower, 0.01, true);
}

void ZvConst::NudgeDown() {
    if (IsList)
        SetIndex(static_cast<int>(Value) - 1);
    else
        StepNumeric(NudgeHigher, NudgeLower, 0.01, false);
}

void ZvConst::DinkyNudgeUp() {
    if (IsList)
        SetIndex(static_cast<int>(Value) + 1);
    else
        StepNumeric(DinkyHigher, DinkyLower, 0.001, true);
}

void ZvConst::DinkyNudgeDown() {
    if (IsList)
        SetIndex(static_cast<int>(Value) - 1);
    else
        StepNumeric(DinkyHigher, DinkyLower, 0.001, false);
}

void ZvConst::ChangeSign() {
    // The limits still apply: 5 within 0 to 10 becomes 0, not -5.
    if (IsNumeric) SetValue(-Value);
}

void ZvConst::SetNearZero() {
    if (!IsNumeric) return;
    if (Min > 0)
        SetValue(Min);
    else if (Max < 0)
        SetValue(Max);
    else
        SetValue(0);
}

bool ZvConst::IsAtMax() const {
    return IsList ? Index == ItemCount - 1 : Value == Max;
}
bool ZvConst::IsAtMin() const {
    return IsList ? Index == 0 : Value == Min;
}

void ZvConst::Replay(const ZvUndoStruct& record, int slot) {
    // A recorded setter here would add a new undo record while an old one is being replayed.
    if (record.Type == ValueRecord)
        SetValueQuiet(record.Doubles[slot]);
    else if (record.Type == IndexRecord)
        SetIndexQuiet(record.Ints[slot]);
    else
        return;
    Bench->ShowConstantValue(*this);
    Bench->ParametersSaved = false;
}

void ZvConst::Undo(const ZvUndoStruct& record) {
    Replay(record, 0);
}
void ZvConst::Redo(const ZvUndoStruct& record) {
    Replay(record, 1);
}

ZvConst* ZvConstVector::ConstAt(int i) const {
    if (i < 0 || i >= Count()) {
        ShowError("Internal Error: ZvConstVector.ConstAt Failed");
        return nullptr;
    }
    return Items[i];
}

// Case counts here, unlike in SetFromText; null when no name matches.
ZvConst* ZvConstVector::FindByName(const std::string& name) const {
    for (ZvConst* c : Items)
        if (c->Name == name) return c;
    return nullptr;
}
