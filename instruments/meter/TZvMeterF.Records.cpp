/*
 * Writes a meter window's set-up as "Meter,name,key,value" lines, applies such lines again, and
 * creates meter windows from the menu or from a file. Saving takes numbers and variables from the
 * measurement, the place from the window and the coupling from its radio buttons. Loading looks
 * the key up in tables and calls the window's own setters. Both ways of creating a meter check the
 * bench's limit first, but only the menu's makes the name unique and opens the set-up pages.
 */
#include "instruments/meter/TZvMeterF.h"

#include "core/ZvBenchTop.h"
#include "core/ZvUtils.h"
#include "core/ZvVar.h"
#include "platform/MessageBoxes.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

const char* Flag(bool on) {
    return on ? "1" : "0";
}

} // namespace

// The keys must match the tables in LoadRecord and the keys of NumberEdits, or a saved setting is
// lost on reloading.
void TZvMeterF::SaveRecords(std::ostream& file) {
    auto record = [&](const char* key, const std::string& value) {
        file << AppendLineEnd("Meter," + Name + "," + key + "," + value);
    };
    // Numbers are written from the settings, which are what the edits show once applied; an
    // edit still holding typed text (perhaps with a comma) must not reach the file.
    auto number = [&](const char* key, double v) { record(key, FormatNumber(v)); };
    // A missing variable has no name to write; its record would not read back.
    auto variable = [&](const char* key, const ZvVar* v) {
        if (v) record(key, v->Name);
    };
    // The comma inside this value makes the line split into five fields instead of four, which is
    // how LoadRecord tells a place from the other settings.
    record("Display", std::to_string(Window.Left) + "," + std::to_string(Window.Top));
    record("ShowSetup", Flag(ShowSetup()));
    const MeterMeasurement& m = Measurement;
    variable("VariableVar", m.Variable);
    record("DC", Flag(RBDC.Checked));
    record("AC", Flag(RBAC.Checked));
    number("ACHpf", m.HpfFreq);
    // Exactly one of the four type records carries "1"; the other three are ignored on loading.
    record("RMS", Flag(Type() == ZvMeterType::Rms));
    record("Average", Flag(Type() == ZvMeterType::Average));
    record("Harmonic", Flag(Type() == ZvMeterType::Harmonic));
    number("HarmonicFreq", m.HarmonicFreq);
    record("HarmonicXfer", Flag(Transfer()));
    variable("HarmonicXferVar", m.XferVariable);
    record("Corr", Flag(Type() == ZvMeterType::Correlation));
    variable("CorrVar", m.CorrVariable);
    number("Lpf", m.LpfFreq);
    record("UseExcite", Flag(UseExcitation()));
    number("ExcitationMag", m.ExcitationMag);
    number("ExcitationOff", m.ExcitationOff);
    number("ExcitationMult", m.ExcitationMult);
    number("TSample", m.SampleTime);
    record("UseDB", Flag(UseDB()));
    number("TWindow", m.TWindow);
}

// Sorts a record by its field count, then by its key. A four-field record with an unknown key
// falls through all the tables and is dropped without a message.
void TZvMeterF::LoadRecord(const ZvFields& fields, const std::string& line, bool) {
    if (fields.size() == 5) {
        // Comes before the key is checked, so even a bad five-field record brings the window up.
        Window.Show();
        if (fields[2] != "Display") {
            ShowError("Bad data in " + line);
            return;
        }
        // A coordinate that does not read as a number falls back to the window's present one, so
        // the other can still take effect.
        const int left =
            TruncateToInt(StrToNumberOr(fields[3], Window.Left), INT_MIN, INT_MAX, INT_MIN);
        const int top =
            TruncateToInt(StrToNumberOr(fields[4], Window.Top), INT_MIN, INT_MAX, INT_MIN);
        Window.Move(left, top);
        return;
    }
    if (fields.size() != 4) {
        ShowError("Wrong number of entries in " + line);
        return;
    }

    const std::string& key = fields[2];
    const std::string& v = fields[3];
    // Any text other than exactly "1" counts as off.
    const bool on = v == "1";

    static const struct {
        const char* Key;
        void (TZvMeterF::*Set)(bool);
    } flags[] = {{"ShowSetup", &TZvMeterF::SetShowSetup},
                 {"HarmonicXfer", &TZvMeterF::SetTransfer},
                 {"UseExcite", &TZvMeterF::SetUseExcitation},
                 {"UseDB", &TZvMeterF::SetUseDB}};
    static const struct {
        const char* Key;
        void (TZvMeterF::*Select)();
    } selectors[] = {{"DC", &TZvMeterF::SetDc},
                     {"AC", &TZvMeterF::SetAc},
                     {"RMS", &TZvMeterF::SetRms},
                     {"Average", &TZvMeterF::SetAverage},
                     {"Harmonic", &TZvMeterF::SetHarmonic},
                     {"Corr", &TZvMeterF::SetCorrelation}};
    static const struct {
        const char* Key;
        void (TZvMeterF::*Set)(const std::string&);
    } variables[] = {{"VariableVar", &TZvMeterF::SetVariableByName},
                     {"CorrVar", &TZvMeterF::SetCorrVariableByName},
                     {"HarmonicXferVar", &TZvMeterF::SetXferVariableByName}};

    // Flags act on both values, so "0" switches the setting off; the selectors below act on "1"
    // alone.
    for (const auto& f : flags)
        if (key == f.Key) {
            (this->*f.Set)(on);
            return;
        }
    for (const auto& s : selectors)
        if (key == s.Key) {
            // Each choice is saved as several records, of which one is "1". Acting on a "0" would
            // select an option that the file says is not chosen.
            if (on) (this->*s.Select)();
            return;
        }
    for (const auto& n : variables)
        if (key == n.Key) {
            (this->*n.Set)(v);
            return;
        }
    // The number goes through the edit's setter, with the measurement's present value standing in
    // for unreadable text.
    for (NumberEdit& e : NumberEdits)
        if (key == e.Key) {
            (this->*e.Setter)(StrToNumberOr(v, Measurement.*e.Value));
            return;
        }
}

std::string MainMenuMeterName(const std::string& date, const std::string& time) {
    return "Meter from Main Menu " + date + " " + time;
}

namespace {

bool MeterNameUsed(const ZvBenchTop& bench, const std::string& name) {
    for (const ZvInstrument* m : bench.Meters)
        if (m->Name == name) return true;
    return false;
}

} // namespace

// Does not check the bench's limit; AddMeterFromMainMenu does so before calling. The result is
// null when no meter could be created.
TZvMeterF* OpenMeter(ZvBenchTop& bench, const std::string& name, platform::Form* owner) {
    // The time text may have no seconds; two meters of one name would merge on reloading.
    std::string unique = name;
    // Counts up from 2 until a name is free: if "M" and "M (2)" exist, the new meter is "M (3)".
    for (int k = 2; MeterNameUsed(bench, unique); ++k)
        unique = name + " (" + std::to_string(k) + ")";
    TZvMeterF* meter = TZvMeterF::Create(owner, unique, &bench);
    // A meter added by hand starts with its set-up pages open, whereas one made from records waits
    // for its ShowSetup record.
    if (meter) meter->SetShowSetup(true);
    return meter;
}

TZvMeterF* AddMeterFromMainMenu(ZvBenchTop& bench, platform::Form* owner, const std::string& date,
                                const std::string& time) {
    // The test uses >=, so the meter that brings the bench to MaxMetersPerBench is still accepted
    // and the next is refused.
    if (static_cast<int>(bench.Meters.size()) >= TZvMeterF::MaxMetersPerBench) {
        ShowError("Too many meters");
        return nullptr;
    }
    return OpenMeter(bench, MainMenuMeterName(date, time), owner);
}

// The returned function keeps the owner pointer, so the form must outlive it.
std::function<ZvInstrument*(ZvBenchTop& bench, const std::string& name)>
MeterRecordFactory(platform::Form* owner) {
    // One box per refused meter, not one per record: a meter is saved as 22 records.
    auto refused = std::make_shared<std::vector<std::string>>();
    return [owner, refused](ZvBenchTop& bench, const std::string& name) -> ZvInstrument* {
        if (static_cast<int>(bench.Meters.size()) >= TZvMeterF::MaxMetersPerBench) {
            if (std::find(refused->begin(), refused->end(), name) == refused->end()) {
                refused->push_back(name);
                ShowError("Too many meters");
            }
            return nullptr;
        }
        // The name is taken as recorded, without a number added, so that it still matches the name
        // in the meter's other records.
        return TZvMeterF::Create(owner, name, &bench);
    };
}
