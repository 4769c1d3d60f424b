/*
 * Registers the parts of a bench, deletes them with it, and passes operations to its instruments
 * and constants. A run asks the instruments for their next sample time, then steps them at the
 * bench's current Time. Text for a constant takes one path, whether typed or loaded, and ends by
 * refreshing the views. Saving writes constants and then instruments as records; loading hands
 * records over one at a time and is closed by RecordsLoaded, which reports refused meters and
 * tells the instruments.
 */
#include "core/ZvBenchTop.h"

#include "core/ZvUtils.h"
#include "platform/MessageBoxes.h"

#include <cmath>
#include <ostream>

ZvBenchTop::ZvBenchTop() : Undo(new ZvUndo) {}

ZvBenchTop::~ZvBenchTop() {
    // The dialogs point at constants; they go first.
    ConstForms.reset();
    for (ZvConst* c : Consts)
        delete c;
    // Instruments go while the stage objects and variables still exist.
    for (auto* list : {&WaveGens, &Meters, &Scopes, &Xfers})
        for (ZvInstrument* i : *list)
            delete i;
    for (ZvLibraryClass* o : StageObjects)
        delete o;
    // TimeVar is held apart from Vars and deleted on its own, so it must never be added to that
    // list as well.
    delete TimeVar;
    delete Undo;
    for (ZvVar* v : Vars)
        delete v;
}

void ZvBenchTop::AddConst(ZvConst* c) {
    for (ZvConst* existing : Consts)
        if (existing->Name == c->Name) ShowError("Error: " + c->Name + " is already used");
    Consts.Add(c);
}

// TimeVar has to be set first because each new name is compared with its name. An internal
// variable skips the comparison with the registered ones, but a later variable that is not
// internal is still compared with it.
void ZvBenchTop::AddVar(ZvVar* v) {
    if (!TimeVar) {
        ShowFatal("Error:  TimeVar must be initialized before other vars");
        return;
    }
    if (v->Name == TimeVar->Name) ShowError("Error: " + v->Name + " is already used");
    if (!v->Internal)
        for (ZvVar* existing : Vars)
            if (existing->Name == v->Name) ShowError("Error: " + v->Name + " is already used");
    Vars.Add(v);
}

void ZvBenchTop::SetTimeVar(ZvTimeVar* tv) {
    if (TimeVar) ShowError("Error: TimeVar already initialized");
    TimeVar = tv;
}

void ZvBenchTop::AddSolver(ZvSolver* s) {
    if (Solver) ShowFatal("Attempt to add solver when one already is present");
    Solver = s;
}

// A negative time from an instrument means it has no sample to ask for and is passed over. With no
// candidate the result is Time + 1000000, so the caller gets a finite time ahead.
double ZvBenchTop::NextEventTime() {
    double best = Time + 1000000;
    for (auto* list : {&Scopes, &Xfers, &Meters})
        for (ZvInstrument* i : *list) {
            double t = i->NextSampleTime();
            if (t >= 0 && t < best) best = t;
        }
    return best;
}

// One refusal does not end the loop: the remaining instruments still take their sample for this
// Time, and only the combined answer turns false.
bool ZvBenchTop::SampleInstruments() {
    bool keepRunning = true;
    for (auto* list : {&Scopes, &Xfers, &Meters})
        for (ZvInstrument* i : *list)
            if (!i->Step(Time)) keepRunning = false;
    return keepRunning;
}

bool ZvBenchTop::AnyScopeSweepPending() const {
    for (ZvInstrument* s : Scopes)
        if (s->SweepPending()) return true;
    return false;
}

bool ZvBenchTop::AnyAnalyzerRunning() const {
    for (ZvInstrument* x : Xfers)
        if (x->Measuring()) return true;
    return false;
}

void ZvBenchTop::ReleaseSweeps() {
    for (ZvInstrument* s : Scopes)
        if (s->SweepPending()) s->SweepShown();
}

bool ZvBenchTop::VarsFinite() const {
    for (const ZvVar* v : Vars)
        if (!std::isfinite(v->Value)) return false;
    return true;
}

void ZvBenchTop::StartInstruments() {
    for (ZvInstrument* s : Scopes)
        s->ResumeIfStopped();
}

// Starts at 1, so entry 0 keeps its value.
void ZvBenchTop::ResetVars() {
    for (int i = 1; i < Vars.Count(); ++i)
        Vars.VarAt(i)->Reset();
}

void ZvBenchTop::SetConstantFromText(ZvConst& c, const std::string& text) {
    c.SetFromText(text);
    // Also after a refused text: the view that took it must go back to the value.
    ShowConstantValue(c);
}

// Both kinds of view are optional; a bench without windows has neither, and the call then does
// nothing.
void ZvBenchTop::ShowConstantValue(const ZvConst& c) {
    if (ShowInConstantViews) ShowInConstantViews(c);
    if (ConstForms) ConstForms->ShowValueText(c);
}

void ZvBenchTop::RestoreDefaults() {
    for (ZvConst* c : Consts) {
        c->RestoreDefault();
        ShowConstantValue(*c);
    }
}

namespace {
// A constant's value as its record holds it: the shown text where that reads back as the
// value (the files of earlier builds keep their bytes), else the shortest text that does,
// right-aligned in the same field (FormatNumber's).
constexpr std::size_t FieldWidth = 8;

// A value of 2.5 whose shown text no longer matches is written as 2.5 behind five spaces, filling
// the field of 8. A value of one third shown as 0.333 fails the comparison, and its longer exact
// text goes out unpadded. Text of a constant that is not numeric is returned before any parsing.
std::string RecordText(const ZvConst& c) {
    double shown;
    if (!c.IsNumeric || (ParseNumber(c.ValueText, shown) && shown == c.Value)) return c.ValueText;
    char digits[MaxShortestChars];
    std::string exact(digits, WriteShortest(c.Value, digits));
    if (exact.size() < FieldWidth) exact.insert(0, FieldWidth - exact.size(), ' ');
    return exact;
}
} // namespace

void ZvBenchTop::Save(std::ostream& file) {
    for (ZvConst* c : Consts)
        file << AppendLineEnd("Constant," + c->Name + "," + RecordText(*c));
    for (auto* list : {&Scopes, &Xfers, &Meters, &WaveGens})
        for (ZvInstrument* i : *list)
            i->SaveRecords(file);
    ParametersSaved = true;
}

void ZvBenchTop::LoadRecord(const ZvFields& fields, const std::string& line, bool loadSizes) {
    if (fields.empty()) return;
    const std::string& kind = fields[0];
    if (kind == "Constant") {
        if (fields.size() != 3) {
            ShowError("File error:  wrong number entries in " + line);
            return;
        }
        ZvConst* c = Consts.FindByName(fields[1]);
        if (!c) {
            ShowError("File error: Constant not found in this line:\r" + line);
            return;
        }
        // The views show the value the text gave (clamped, or unchanged), not the file's text.
        SetConstantFromText(*c, fields[2]);
        return;
    }
    // An instrument record without a name addresses nothing.
    if (fields.size() < 2) return;
    const std::string& name = fields[1];
    std::vector<ZvInstrument*>* list = nullptr;
    if (kind == "Scope")
        list = &Scopes;
    else if (kind == "Xfer")
        list = &Xfers;
    else if (kind == "WaveGen")
        list = &WaveGens;
    // Each instrument of that name gets the record, and a name that matches none is ignored
    // without a message.
    if (list) {
        for (ZvInstrument* i : *list)
            if (i->Name == name) i->LoadRecord(fields, line, loadSizes);
        return;
    }
    if (kind == "Meter") {
        for (ZvInstrument* m : Meters)
            if (m->Name == name) {
                m->LoadRecord(fields, line, loadSizes);
                return;
            }
        // A meter is saved as 22 records: one refusal each would ask again and again.
        if (!CreateMeter || RefusedMeters.contains(name)) return;
        // A meter made here takes this record at once. A refused name goes into a set, so its
        // later records return early and it counts once in the report.
        if (ZvInstrument* created = CreateMeter(*this, name))
            created->LoadRecord(fields, line, loadSizes);
        else
            RefusedMeters.insert(name);
    }
}

// One refused meter gives the bare message; three add ": 3 meters of the file were not added."
std::string TooManyMetersMessage(std::size_t refused) {
    std::string text = "Too many meters";
    if (refused > 1) text += ": " + std::to_string(refused) + " meters of the file were not added.";
    return text;
}

void ZvBenchTop::RecordsLoaded() {
    if (!RefusedMeters.empty()) {
        ShowError(TooManyMetersMessage(RefusedMeters.size()));
        // Emptied so that the next load asks CreateMeter again for these names and counts afresh.
        RefusedMeters.clear();
    }
    for (auto* list : {&Scopes, &Xfers, &Meters, &WaveGens})
        for (ZvInstrument* i : *list)
            i->RecordsLoaded();
}
