/*
 * Samples bench variables over simulated time, turns them into one reading, and saves, reloads and
 * creates the meters that do so. Step takes a sample once it is due and feeds either a running
 * filter or the sums of a harmonic window, which EndWindow turns into magnitude and phase. Results
 * are held without display factors, which Reading applies on request. Setters refresh the filter
 * coefficient or restart the window when a setting behind them changes, and LoadRecord and
 * ApplyRecord pass loaded numbers, variables and choices through the same setters.
 */
#include "instruments/meter/MeterMeasurement.h"

#include "core/ZvBenchTop.h"
#include "core/ZvSolver.h"
#include "core/ZvUtils.h"
#include "core/ZvVar.h"
#include "platform/MessageBoxes.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <exception>
#include <memory>
#include <numbers>
#include <ostream>
#include <vector>

namespace {

// A missing second variable reads as a plain factor of one.
double FactorOf(const ZvVar* v) {
    return v ? v->DisplayFactor : 1.0;
}

double PhaseOf(double s, double c) {
    if (c == 0) return s >= 0 ? 1.5707963 : -1.5707963;
    return std::atan2(c, s);
}

const char* Flag(bool on) {
    return on ? "1" : "0";
}

// Each new meter opens a step right of and below the last, wrapping within the screen's
// upper left.
ZvPlacement NextMeterPlacement() {
    // The slot is widened to long long so that the products cannot overflow. Slot 0 lands at top
    // 10, left 100 and slot 1 at 60, 125. The two wrap separately: the top at slot 6 (300 % 260 +
    // 10 = 50), the left at slot 9 (225 % 220 + 100 = 105).
    const long long slot = MeterMeasurement::MeterCount++;
    ZvPlacement p;
    p.Top = static_cast<int>((slot * 50) % 260 + 10);
    p.Left = static_cast<int>((slot * 25) % 220 + 100);
    return p;
}

// Value gives the present number to fall back on when a record's text does not read; Apply goes
// through the setter, so the filter coefficient or the window follows the field. A new number
// setting needs an entry here to be loaded and a line in SaveRecords to be written.
const MeterNumberSetting NumberSettings[] = {
    {"ACHpf", &MeterMeasurement::HpfFreq, [](MeterMeasurement& m, double v) { m.SetHpfFreq(v); }},
    {"Lpf", &MeterMeasurement::LpfFreq, [](MeterMeasurement& m, double v) { m.SetLpfFreq(v); }},
    {"TSample", &MeterMeasurement::SampleTime,
     [](MeterMeasurement& m, double v) { m.SetSampleTime(v); }},
    {"HarmonicFreq", &MeterMeasurement::HarmonicFreq,
     [](MeterMeasurement& m, double v) { m.SetHarmonicFreq(v); }},
    {"TWindow", &MeterMeasurement::TWindow, [](MeterMeasurement& m, double v) { m.SetTWindow(v); }},
    {"ExcitationMag", &MeterMeasurement::ExcitationMag,
     [](MeterMeasurement& m, double v) { m.SetExcitationMag(v); }},
    {"ExcitationOff", &MeterMeasurement::ExcitationOff,
     [](MeterMeasurement& m, double v) { m.SetExcitationOff(v); }},
    {"ExcitationMult", &MeterMeasurement::ExcitationMult,
     [](MeterMeasurement& m, double v) { m.SetExcitationMult(v); }},
};

} // namespace

// The match is exact, case included. The result points into a static table, so callers may keep it
// and must not free it.
const MeterNumberSetting* FindMeterNumberSetting(const std::string& key) {
    for (const MeterNumberSetting& s : NumberSettings)
        if (key == s.Key) return &s;
    return nullptr;
}

std::string MeterDisplayFields(int left, int top) {
    return std::to_string(left) + "," + std::to_string(top);
}

// The caller must have checked the field count first: indexes 3 and 4 are read without a test.
void LoadMeterDisplay(const ZvFields& fields, int& left, int& top) {
    left = TruncateToInt(StrToNumberOr(fields[3], left), INT_MIN, INT_MAX, INT_MIN);
    top = TruncateToInt(StrToNumberOr(fields[4], top), INT_MIN, INT_MAX, INT_MIN);
}

// The coefficient and the window are derived from the default settings and the bench's present
// time, so both are set here before any sample arrives.
MeterMeasurement::MeterMeasurement(ZvBenchTop& bench, std::string name)
    : ZvInstrument(std::move(name), "Meter", NextMeterPlacement()), Bench(bench) {
    UpdateLpfCoef();
    StartWindow();
    // The first listed variable is measured, the second is the one it is compared with.
    std::vector<ZvVar*> listed;
    // Internal variables are skipped. With one listed variable the comparison pointers stay null,
    // and with none Variable does too; Step and Reading allow for that.
    for (ZvVar* v : bench.Vars)
        if (!v->Internal) listed.push_back(v);
    if (!listed.empty()) Variable = listed[0];
    if (listed.size() >= 2) {
        CorrVariable = listed[1];
        XferVariable = listed[1];
    }
    // Registration comes last, so the bench receives a meter whose set-up is complete.
    bench.AddMeter(this);
}
// Rounds the wanted window up to whole periods, at least one. Over whole periods a constant offset
// multiplied by sine or cosine sums to about zero and so stays out of the harmonic. A window of
// 0.1 at 25 Hz is 2.5 periods and gives 3; at 60 Hz it is 6 and stays 6, because 0.999 is added
// rather than 1.
double MeterMeasurement::WindowPeriods() const {
    // Kept as a double: a long window at a high frequency must not overflow an integer.
    double n = std::trunc(TWindow * HarmonicFreq + 0.999);
    return n < 1 ? 1 : n;
}

// The division relies on HarmonicFreq being above zero, which SetHarmonicFreq keeps. With the
// defaults, 0.1 at 1 Hz, the window lasts one full period, 1 s. Magnitude and Phase are left
// alone, so the last finished window stays readable while the next one fills.
void MeterMeasurement::StartWindow() {
    WindowEnd = Bench.Time + WindowPeriods() / HarmonicFreq;
    SinSum = 0;
    CosSum = 0;
    XferSinSum = 0;
    XferCosSum = 0;
}

// Takes at most one sample per call and moves the due time on by one SampleTime, even when no
// variable is set.
bool MeterMeasurement::Step(double t) {
    if (t < NextSampleAt) return true;
    // The due time advances from its old value, not from t, so late calls do not make the sampling
    // drift.
    NextSampleAt += SampleTime;
    // A sample time shorter than a solver step must not hold simulated time still; longer
    // ones keep the running sum, catching up from behind included.
    if (NextSampleAt <= t && Bench.Solver && SampleTime < Bench.Solver->FixedStep())
        NextSampleAt = std::nextafter(t, HUGE_VAL);
    if (!Variable) return true;

    const double x = Variable->Value;
    // Weight of the old value in the filters below; the new sample gets 1 - a. At the default
    // settings a is about 0.9984.
    const double a = LpfCoef;
    switch (MeterType) {
    case ZvMeterType::Rms:
        // The filter runs on squares, so the stored root is squared again before the new sample is
        // blended in.
        RmsValue = std::sqrt(a * (RmsValue * RmsValue) + (1 - a) * (x * x));
        break;
    case ZvMeterType::Average:
        AvgValue = a * AvgValue + (1 - a) * x;
        break;
    case ZvMeterType::Harmonic: {
        // The angle comes from absolute bench time, not from the window's start, so phases of
        // successive windows share one reference.
        const double w = 2 * 3.1415926 * HarmonicFreq * t;
        const double sinW = std::sin(w);
        const double cosW = std::cos(w);
        // Each product is weighted by the sample time, which makes the sum an approximate
        // integral; EndWindow divides it by the window's length.
        SinSum += sinW * x * SampleTime;
        CosSum += cosW * x * SampleTime;
        if (TransferOn) {
            const double y = XferVariable ? XferVariable->Value : 0.0;
            XferSinSum += sinW * y * SampleTime;
            XferCosSum += cosW * y * SampleTime;
        }
        // The sample that reaches the end is already in the sums when the window closes.
        if (t >= WindowEnd) EndWindow();
        break;
    }
    case ZvMeterType::Correlation:
        if (CorrVariable) {
            const double y = CorrVariable->Value;
            // Filtered xy over filtered yy is the least-squares gain from y to x: if x is always
            // 3y, the ratio is 3. While yy is zero the previous ratio stays.
            CorrXY = a * CorrXY + (1 - a) * x * y;
            CorrYY = a * CorrYY + (1 - a) * (y * y);
            if (CorrYY != 0) CorrRatio = CorrXY / CorrYY;
        }
        break;
    }
    return true;
}

// Divides the sums by the window's length to get mean products, then stores the result and opens
// the next window. The length is worked out again here, so a change to HarmonicFreq or TWindow has
// to restart the window, as their setters do.
void MeterMeasurement::EndWindow() {
    const double d = WindowPeriods() / HarmonicFreq;
    const double s = SinSum / d;
    const double c = CosSum / d;
    if (!TransferOn) {
        // The mean of A sin² over whole periods is A / 2, hence the factor of two: amplitude 3
        // gives s = 1.5, c = 0 and magnitude 3. In the transfer ratio below the factor cancels
        // out.
        Magnitude = 2 * std::sqrt(s * s + c * c);
        Phase = PhaseOf(s, c);
    } else {
        const double s2 = XferSinSum / d;
        const double c2 = XferCosSum / d;
        // A reference with no content at this frequency would divide by zero, so the previous
        // magnitude is kept.
        if (s2 != 0 || c2 != 0) {
            const double r = std::sqrt((s * s + c * c) / (s2 * s2 + c2 * c2));
            if (UseDB)
                Magnitude = r > 0 ? 20 * Log10(r) : -200;
            else
                Magnitude = r;
        }
        Phase = PhaseOf(s, c) - PhaseOf(s2, c2);
    }
    StartWindow();
    // Folds the phase into the range from -270 to 90 degrees. A difference of 5.0 rad becomes 5.0
    // - 6.283 = -1.283, about -74 degrees.
    if (Phase > 1.5707963) {
        Phase -= 6.2831852;
        if (Phase > 1.5707963) Phase -= 6.2831852;
    }
    if (Phase < -4.7123889) {
        Phase += 6.2831852;
        if (Phase < -4.7123889) Phase += 6.2831852;
    }
}

// Choosing the type already in use also restarts it. For a harmonic the old magnitude and phase
// remain until the first new window ends.
void MeterMeasurement::SetType(ZvMeterType type) {
    switch (type) {
    case ZvMeterType::Rms:
        RmsValue = 0;
        break;
    case ZvMeterType::Average:
        AvgValue = 0;
        break;
    case ZvMeterType::Harmonic:
        StartWindow();
        break;
    case ZvMeterType::Correlation:
        CorrXY = 0;
        CorrYY = 0;
        CorrRatio = 0;
        break;
    }
    MeterType = type;
}

void MeterMeasurement::SetTransfer(bool on) {
    StartWindow();
    TransferOn = on;
}

// The restart keeps one window from mixing samples of two variables. The RMS and average filters
// are not cleared; they settle on the new variable at their own rate.
void MeterMeasurement::SetVariable(ZvVar* v) {
    StartWindow();
    Variable = v;
}

void MeterMeasurement::SetXferVariable(ZvVar* v) {
    StartWindow();
    XferVariable = v;
}

void MeterMeasurement::SetHarmonicFreq(double v) {
    // A frequency of zero or below has no window length; it is ignored like a bad window.
    if (v > 0) HarmonicFreq = v;
    StartWindow();
}

void MeterMeasurement::SetTWindow(double v) {
    if (v > 0) TWindow = v;
    StartWindow();
}

// Decay of a first-order low-pass over one sample: 1 Hz at 0.00025 s gives exp(-0.00157), about
// 0.9984. It depends on both LpfFreq and SampleTime, so the setter of either must call this.
void MeterMeasurement::UpdateLpfCoef() {
    LpfCoef = std::exp(-6.2831852 * LpfFreq * SampleTime);
}

void MeterMeasurement::SetLpfFreq(double v) {
    LpfFreq = v;
    UpdateLpfCoef();
}

// A refused value leaves everything as it was. An accepted one does not move the sample already
// due; the new spacing applies after it.
bool MeterMeasurement::SetSampleTime(double v) {
    if (v <= 0) {
        ShowError("Attempt to set Meter Sample Time < 0");
        return false;
    }
    SampleTime = v;
    StartWindow();
    UpdateLpfCoef();
    return true;
}

void MeterMeasurement::SetHpfFreq(double v) {
    StartWindow();
    HpfFreq = v;
}

void MeterMeasurement::SetExcitationMag(double v) {
    StartWindow();
    ExcitationMag = v;
}

void MeterMeasurement::SetExcitationOff(double v) {
    StartWindow();
    ExcitationOff = v;
}

void MeterMeasurement::SetExcitationMult(double v) {
    StartWindow();
    ExcitationMult = v;
}

// Variable must not be null; Reading checks that before calling.
double MeterMeasurement::HarmonicReading() const {
    const double f = Variable->DisplayFactor;
    // Without transfer the reading is an amplitude of Variable alone.
    if (!TransferOn) return Magnitude * f;
    if (!UseDB) return Magnitude * f / FactorOf(XferVariable);
    // A ratio of display units in decibels: the factors shift the reading, not scale it.
    const double ratio = f / FactorOf(XferVariable);
    // With factors 1000 and 1 a stored -20 dB reads -20 + 60 = 40 dB. A ratio of zero or below has
    // no logarithm, and the -200 floor must stay recognisable, so both skip the shift.
    if (ratio > 0 && Magnitude > -200) return Magnitude + 20 * Log10(ratio);
    return Magnitude;
}

double MeterMeasurement::Reading() const {
    if (!Variable) return 0;
    const double f = Variable->DisplayFactor;
    switch (MeterType) {
    case ZvMeterType::Rms:
        return RmsValue * f;
    case ZvMeterType::Average:
        return AvgValue * f;
    case ZvMeterType::Harmonic:
        return HarmonicReading();
    case ZvMeterType::Correlation:
        // The gain relates the two variables as displayed.
        return CorrRatio * f / FactorOf(CorrVariable);
    }
    return 0;
}

double MeterMeasurement::PhaseDegrees() const {
    return Phase * 180 / std::numbers::pi;
}

namespace {

// Callers change their variable only on a non-null result, so a bad name leaves the earlier choice
// in place.
ZvVar* FindOrReport(ZvBenchTop& bench, const std::string& name, const std::string& failure) {
    ZvVar* v = bench.Vars.FindByName(name);
    if (!v) ShowError(failure);
    return v;
}

} // namespace

bool MeterMeasurement::SetVariableByName(const std::string& name) {
    ZvVar* v = FindOrReport(Bench, name, "Error in Meter:  Variable " + name + " not found.");
    if (v) SetVariable(v);
    return v != nullptr;
}

bool MeterMeasurement::SetCorrVariableByName(const std::string& name) {
    ZvVar* v = FindOrReport(Bench, name, "Error in Meter:  Corr Variable " + name + " not found.");
    if (v) SetCorrVariable(v);
    return v != nullptr;
}

bool MeterMeasurement::SetXferVariableByName(const std::string& name) {
    ZvVar* v =
        FindOrReport(Bench, name, "Error in Meter:  Harm. Xfer Variable " + name + " not found.");
    if (v) SetXferVariable(v);
    return v != nullptr;
}

void MeterMeasurement::SetCoupling(bool ac) {
    StartWindow();
    AcCoupled = ac;
}

void MeterMeasurement::SetUseExcitation(bool on) {
    StartWindow();
    UseExcitation = on;
}

// Each key written here must match one that LoadRecord or ApplyRecord knows. Of the four type
// flags exactly one is "1", as with the DC and AC pair.
void MeterMeasurement::SaveRecords(std::ostream& file) {
    auto record = [&](const char* key, const std::string& value) { WriteRecord(file, key, value); };
    // Numbers are written from the settings: a window's edit still holding typed text (perhaps
    // with a comma) must not reach the file.
    auto number = [&](const char* key, double v) { record(key, FormatNumber(v)); };
    // A missing variable has no name to write; its record would not read back.
    auto variable = [&](const char* key, const ZvVar* v) {
        if (v) record(key, v->Name);
    };
    WriteWindowRecords(file, "Display", MeterDisplayFields(Placement.Left, Placement.Top));
    // A meter made from records shows its set-up pages only when they say so.
    WriteWindowRecords(file, "ShowSetup", Flag(false));
    variable("VariableVar", Variable);
    record("DC", Flag(!AcCoupled));
    record("AC", Flag(AcCoupled));
    number("ACHpf", HpfFreq);
    record("RMS", Flag(MeterType == ZvMeterType::Rms));
    record("Average", Flag(MeterType == ZvMeterType::Average));
    record("Harmonic", Flag(MeterType == ZvMeterType::Harmonic));
    number("HarmonicFreq", HarmonicFreq);
    record("HarmonicXfer", Flag(TransferOn));
    variable("HarmonicXferVar", XferVariable);
    record("Corr", Flag(MeterType == ZvMeterType::Correlation));
    variable("CorrVar", CorrVariable);
    number("Lpf", LpfFreq);
    record("UseExcite", Flag(UseExcitation));
    number("ExcitationMag", ExcitationMag);
    number("ExcitationOff", ExcitationOff);
    number("ExcitationMult", ExcitationMult);
    number("TSample", SampleTime);
    record("UseDB", Flag(UseDB));
    number("TWindow", TWindow);
}

// The field count tells the shapes apart: "Meter,M1,Display,100,10" splits into five because its
// value holds a comma, while "Meter,M1,Lpf,2" splits into four.
void MeterMeasurement::LoadRecord(const ZvFields& fields, const std::string& line, bool) {
    // A meter's place is read whatever the file's sizes option says.
    if (fields.size() == 5) {
        const bool display = fields[2] == "Display";
        // A window shows itself for any record of this shape, the bad one included.
        if (AttachedWindow())
            LoadWindowRecord(fields, line);
        else if (display)
            LoadMeterDisplay(fields, Placement.Left, Placement.Top);
        if (!display) ShowError("Bad data in " + line);
        return;
    }
    if (fields.size() != 4) {
        ShowError("Wrong number of entries in " + line);
        return;
    }
    const std::string& key = fields[2];
    if (key == "ShowSetup") {
        // Kept as it would be written back: only "1" shows the pages.
        LoadWindowRecord({fields[0], fields[1], key, Flag(fields[3] == "1")}, line);
        return;
    }
    // A key that nothing recognises is passed over without a message.
    if (ApplyRecord(key, fields[3])) EngineRecordLoaded(fields);
}

// Looks the key up in one table after another and stops at the first match. Only the exact text
// "1" counts as on.
bool MeterMeasurement::ApplyRecord(const std::string& key, const std::string& value) {
    const bool on = value == "1";
    static const struct {
        const char* Key;
        void (MeterMeasurement::*Set)(bool);
    } flags[] = {{"HarmonicXfer", &MeterMeasurement::SetTransfer},
                 {"UseExcite", &MeterMeasurement::SetUseExcitation}};
    static const struct {
        const char* Key;
        void (*Select)(MeterMeasurement&);
    } selectors[] = {
        {"DC", [](MeterMeasurement& m) { m.SetCoupling(false); }},
        {"AC", [](MeterMeasurement& m) { m.SetCoupling(true); }},
        {"RMS", [](MeterMeasurement& m) { m.SetType(ZvMeterType::Rms); }},
        {"Average", [](MeterMeasurement& m) { m.SetType(ZvMeterType::Average); }},
        {"Harmonic", [](MeterMeasurement& m) { m.SetType(ZvMeterType::Harmonic); }},
        {"Corr", [](MeterMeasurement& m) { m.SetType(ZvMeterType::Correlation); }},
    };
    static const struct {
        const char* Key;
        bool (MeterMeasurement::*Set)(const std::string&);
    } variables[] = {{"VariableVar", &MeterMeasurement::SetVariableByName},
                     {"CorrVar", &MeterMeasurement::SetCorrVariableByName},
                     {"HarmonicXferVar", &MeterMeasurement::SetXferVariableByName}};

    if (key == "UseDB") {
        UseDB = on;
        return true;
    }
    for (const auto& f : flags)
        if (key == f.Key) {
            (this->*f.Set)(on);
            return true;
        }
    // A selector record only ever selects: "0" leaves the choice to the others.
    for (const auto& s : selectors)
        if (key == s.Key) {
            // With RMS "0", Average "1" and Harmonic "0" just the Average record acts, so the
            // order of the records does not matter.
            if (on) s.Select(*this);
            return on;
        }
    for (const auto& n : variables)
        if (key == n.Key) return (this->*n.Set)(value);
    if (const MeterNumberSetting* s = FindMeterNumberSetting(key)) {
        // Text that does not read as a number applies the present value again.
        s->Apply(*this, StrToNumberOr(value, this->*s->Value));
        return true;
    }
    return false;
}

std::string MainMenuMeterName(const std::string& date, const std::string& time) {
    return "Meter from Main Menu " + date + " " + time;
}

bool MeterBenchFull(const ZvBenchTop& bench) {
    return static_cast<int>(bench.Meters.size()) >= MeterMeasurement::MaxMetersPerBench;
}

namespace {

bool MeterNameUsed(const ZvBenchTop& bench, const std::string& name) {
    for (const ZvInstrument* m : bench.Meters)
        if (m->Name == name) return true;
    return false;
}

// The constructor registers the meter with the bench, which owns it, so callers must not delete
// the result.
MeterMeasurement* NewMeter(ZvBenchTop& bench, const std::string& name) {
    try {
        return new MeterMeasurement(bench, name);
    } catch (const std::exception&) {
        ShowFatal("Fault in TZvMeterF :: TZvMeterF");
        return nullptr;
    }
}

} // namespace

// The loop ends because the bench holds finitely many meters and each try is a new name: with "A"
// and "A (2)" taken, the result is "A (3)".
std::string UniqueMeterName(const ZvBenchTop& bench, const std::string& name) {
    std::string unique = name;
    for (int k = 2; MeterNameUsed(bench, unique); ++k)
        unique = name + " (" + std::to_string(k) + ")";
    return unique;
}

MeterMeasurement* AddMainMenuMeter(ZvBenchTop& bench, const std::string& date,
                                   const std::string& time) {
    // Tested before construction, so a refused meter does not use up a placement slot.
    if (MeterBenchFull(bench)) {
        ShowError("Too many meters");
        return nullptr;
    }
    return NewMeter(bench, UniqueMeterName(bench, MainMenuMeterName(date, time)));
}

// The recorded name is used unchanged, unlike a menu meter's, because the file's records refer to
// the meter by it.
std::function<ZvInstrument*(ZvBenchTop& bench, const std::string& name)> MeterRecordFactory() {
    return [](ZvBenchTop& bench, const std::string& name) -> ZvInstrument* {
        return MeterBenchFull(bench) ? nullptr : NewMeter(bench, name);
    };
}
