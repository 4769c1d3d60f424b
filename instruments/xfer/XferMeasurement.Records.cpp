// The analyzer's "Xfer" records of the workbench file: its window's placement and find type,
// its selection, axes and set-up, written in a fixed order and applied one at a time on
// loading. The window's records go through the window when one is attached.

#include "instruments/xfer/XferMeasurement.h"

#include "core/ZvUtils.h"
#include "platform/MessageBoxes.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <ostream>

namespace {

// General notation with up to 15 significant digits: fixed from 0.00001 up to 15 digits
// before the point, otherwise mantissa, "E" and a bare exponent (1E-6, 2.5E20).
std::string RecordNumber(double v) {
    char buffer[64];
    if (v == 0) return "0";
    if (!std::isfinite(v)) {
        auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
        return std::string(buffer, r.ptr);
    }
    auto r = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::scientific, 14);
    const std::string text(buffer, r.ptr);
    const bool negative = text[0] == '-';
    const std::size_t start = negative ? 1 : 0;
    const std::size_t e = text.find('e');
    int exponent = 0;
    std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(),
                    exponent);
    std::string digits = text.substr(start, 1) + text.substr(start + 2, e - start - 2);
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    std::string out = negative ? "-" : "";
    if (exponent >= -5 && exponent < 15) {
        if (exponent < 0) {
            out.append("0.");
            out.append(static_cast<std::size_t>(-exponent - 1), '0');
            out.append(digits);
        } else {
            const std::size_t whole = static_cast<std::size_t>(exponent) + 1;
            out.append(digits, 0, whole);
            if (digits.size() <= whole) {
                out.append(whole - digits.size(), '0');
            } else {
                out.push_back('.');
                out.append(digits, whole);
            }
        }
    } else {
        out.push_back(digits[0]);
        if (digits.size() > 1) {
            out.push_back('.');
            out.append(digits, 1);
        }
        out.push_back('E');
        out.append(std::to_string(exponent));
    }
    return out;
}

} // namespace

void XferMeasurement::SaveRecords(std::ostream& file) {
    auto write = [&](const char* key, const std::string& value) { WriteRecord(file, key, value); };
    WriteWindowRecords(file, "Display", DisplayFields(Placement));
    write("OutputChannel", OutputChannel ? OutputChannel->GetName() : std::string());
    write("InputChannel", InputChannel ? InputChannel->GetName() : std::string());
    write("Spectrum", Spectrum ? "1" : "0");
    write("FreqMin", RecordNumber(FreqMin));
    write("FreqMax", RecordNumber(FreqMax));
    write("tSample", RecordNumber(tSample));
    write("tStartDelay", RecordNumber(tStartDelay));
    write("tEndDelay", RecordNumber(tEndDelay));
    write("Order", std::to_string(Order));
    write("ExAmplitude", RecordNumber(ExAmplitude));
    write("ExOffset", RecordNumber(ExOffset));
    write("GainScale", RecordNumber(GainScale));
    write("GainOffset", RecordNumber(GainOffset));
    write("PhaseScale", RecordNumber(PhaseScale));
    write("PhaseOffset", RecordNumber(PhaseOffset));
    WriteWindowRecords(file, "FindType", DefaultFindType);
    // Only an averaging analyzer writes it, so other files stay as they were.
    if (Averages > 1) write("Averages", std::to_string(Averages));
    // Likewise the sine sweep's, only when it is the method chosen.
    if (Method == XferMethod::Sine) {
        write("Method", "Sine");
        write("SineFrom", RecordNumber(Sine.From));
        write("SineTo", RecordNumber(Sine.To));
        write("SinePointsPerDecade", std::to_string(Sine.PointsPerDecade));
        write("SineAmplitude", RecordNumber(Sine.Amplitude));
        write("SineSettleCycles", std::to_string(Sine.SettleCycles));
        write("SineSettleTime", RecordNumber(Sine.SettleTime));
        write("SineCycles", std::to_string(Sine.Cycles));
    }
}

bool XferMeasurement::LoadSineRecord(const std::string& key, const std::string& v) {
    // Taken as written: Start checks the settings together, as the set-up dialog does.
    auto count = [&](int& n) { n = TruncateToInt(StrToNumberOr(v, n), INT_MIN, INT_MAX, n); };
    if (key == "SineFrom")
        Sine.From = StrToNumberOr(v, Sine.From);
    else if (key == "SineTo")
        Sine.To = StrToNumberOr(v, Sine.To);
    else if (key == "SinePointsPerDecade")
        count(Sine.PointsPerDecade);
    else if (key == "SineAmplitude")
        Sine.Amplitude = StrToNumberOr(v, Sine.Amplitude);
    else if (key == "SineSettleCycles")
        count(Sine.SettleCycles);
    else if (key == "SineSettleTime")
        Sine.SettleTime = StrToNumberOr(v, Sine.SettleTime);
    else if (key == "SineCycles")
        count(Sine.Cycles);
    else
        return false;
    return true;
}

void XferMeasurement::ApplyPendingTEndDelay() {
    if (PendingTEndDelay < 0) return;
    const double t = PendingTEndDelay;
    PendingTEndDelay = -1;
    SetTEndDelay(t);
}

void XferMeasurement::RecordsLoaded() {
    PendingFreqMin = 0;
    ApplyPendingTEndDelay();
    // A file's sample time or order alone can shorten the record below the end zero time in
    // force; no measurement can be taken so, and the setter would refuse the saved value.
    if (tEndDelay > 0 && tEndDelay >= Points * tSample) {
        ShowError("File error:  End Zero Time >= 100% of Sample Time; End Zero Time set to 0.");
        tEndDelay = 0;
    }
    EngineRecordLoaded({});
}

void XferMeasurement::LoadRecord(const ZvFields& fields, const std::string& line, bool loadSizes) {
    const double pendingFreqMin = PendingFreqMin;
    PendingFreqMin = 0;
    const std::size_t n = fields.size();
    const bool orderRecord = n == 4 && fields[2] == "Order";
    if (!orderRecord) ApplyPendingTEndDelay();
    if (n >= 3 && fields[2] == "Display") {
        LoadPlacement(fields, line, loadSizes);
        return;
    }
    if (n != 4) {
        ShowError("Wrong number of entries in " + line);
        return;
    }
    const std::string& key = fields[2];
    const std::string& v = fields[3];
    if (key == "tSample") {
        const double t = StrToNumberOr(v, tSample);
        // The setter lets 0 through, but no measurement has a record at zero sample time:
        // refused as the set-up dialog refuses it.
        if (t == 0)
            ShowError("Sample Time must be > 0");
        else
            SetTSample(t);
    } else if (key == "FreqMin") {
        const double f = StrToNumberOr(v, FreqMin);
        SetFreqMin(f);
        // The record before lies under the maximum still in force; the "FreqMax" record that
        // the writer puts next may make room for it.
        if (f > 0 && FreqMin != f) PendingFreqMin = f;
    } else if (key == "FreqMax") {
        SetFreqMax(StrToNumberOr(v, FreqMax));
        if (pendingFreqMin > 0) SetFreqMin(pendingFreqMin);
    } else if (key == "tStartDelay") {
        SetTStartDelay(StrToNumberOr(v, tStartDelay));
    } else if (key == "tEndDelay") {
        const double t = StrToNumberOr(v, tEndDelay);
        // Saved with a longer record than this one: the file's order, next, may make room.
        if (t >= Points * tSample && t < std::ldexp(tSample, MaxOrder))
            PendingTEndDelay = t;
        else
            SetTEndDelay(t);
    } else if (key == "Order") {
        SetOrder(TruncateToInt(StrToNumberOr(v, Order), INT_MIN, INT_MAX, INT_MIN));
        ApplyPendingTEndDelay();
    } else if (key == "ExAmplitude") {
        SetExAmplitude(StrToNumberOr(v, ExAmplitude));
    } else if (key == "ExOffset") {
        SetExOffset(StrToNumberOr(v, ExOffset));
    } else if (key == "GainScale") {
        SetGainScale(StrToNumberOr(v, GainScale));
    } else if (key == "GainOffset") {
        SetGainOffset(StrToNumberOr(v, GainOffset));
    } else if (key == "PhaseScale") {
        SetPhaseScale(StrToNumberOr(v, PhaseScale));
    } else if (key == "PhaseOffset") {
        SetPhaseOffset(StrToNumberOr(v, PhaseOffset));
    } else if (key == "OutputChannel") {
        if (ZvXferChannel* c = FindChannel(v))
            SetOutputChannel(c);
        else
            ShowError("Cannot find channel " + v);
    } else if (key == "InputChannel") {
        if (ZvXferChannel* c = FindChannel(v))
            SetInputChannel(c);
        else
            ShowError("Cannot find channel " + v);
    } else if (key == "Averages") {
        SetAverages(TruncateToInt(StrToNumberOr(v, Averages), INT_MIN, INT_MAX, INT_MIN));
    } else if (key == "Spectrum") {
        SetSpectrum(v == "1");
    } else if (key == "Method") {
        SetMethod(v == "Sine" ? XferMethod::Sine : XferMethod::Noise);
    } else if (LoadSineRecord(key, v)) {
    } else {
        if (key == "FindType") LoadWindowRecord(fields, line);
        return;
    }
    EngineRecordLoaded(fields);
}
