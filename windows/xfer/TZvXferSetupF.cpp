/*
 * Edits a working copy of the measurement's timing, averaging and excitation settings. A handler
 * reads its edit, falling back on the value in force, and checks the number before taking it over;
 * the edit is then rewritten from the field, so a refused entry disappears. Changes to timing or
 * averages also refresh the line with the active share and total time. The caller fills the fields
 * first, then calls FormShow, and finds the outcome in ModalResult after OK or Cancel.
 */
#include "windows/xfer/TZvXferSetupF.h"

#include "core/ZvUtils.h"
#include "platform/MessageBoxes.h"
#include "platform/Wiring.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// to_chars writes no terminator, hence the string built up to result.ptr. The buffer is ample: the
// largest float has 39 digits before the point, so sign, point and one decimal make 42 characters.
std::string OneDecimal(float v) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 1);
    return std::string(buffer, result.ptr);
}

// Four significant digits, with an exponent once the number needs more: 12.3456 gives 12.35 and
// 12346 gives 1.235e+04.
std::string Seconds(double v) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general, 4);
    return std::string(buffer, result.ptr);
}

} // namespace

TZvXferSetupF::TZvXferSetupF() {
    Window.Caption = "Setup Transfer Function";
    Window.Width = 242;
    Window.Height = 301;
    LtSample.Caption = "Sample Time (sec)";
    LOrder.Caption = "FFT Order";
    LtStartDelay.Caption = "Start Zero Time (sec)";
    LtEndDelay.Caption = "End Zero Time (sec)";
    // Only a placeholder until ShowActiveTime writes the real figures.
    LActiveSampleTime.Caption = "(Active Sample Time = 30.1%)";
    GBExcitation.Caption = "Excitation Signal";
    LAmplitude.Caption = "Amplitude";
    EAmplitude.Hint = "Peak-to-Peak";
    LOffset.Caption = "Offset";
    LAverages.Caption = "Averages";
    EAverages.Hint = "Records measured in a row and averaged, with their coherence";
    BOK.Caption = "OK";
    BCancel.Caption = "Cancel";

    platform::OnExitOrEnter(this, {{EtSample, &TZvXferSetupF::EtSampleExit},
                                   {EOrder, &TZvXferSetupF::EOrderExit},
                                   {EtStartDelay, &TZvXferSetupF::EtStartDelayExit},
                                   {EtEndDelay, &TZvXferSetupF::EtEndDelayExit},
                                   {EAmplitude, &TZvXferSetupF::EAmplitudeExit},
                                   {EOffset, &TZvXferSetupF::EOffsetExit},
                                   {EAverages, &TZvXferSetupF::EAveragesExit}});
    platform::OnClicks<platform::Button>(
        this, {{BSampleTimeDown, &TZvXferSetupF::BSampleTimeDownClick, "<"},
               {BSampleTimeUp, &TZvXferSetupF::BSampleTimeUpClick, ">"},
               {BOrderDown, &TZvXferSetupF::BOrderDownClick, "<"},
               {BOrderUp, &TZvXferSetupF::BOrderUpClick, ">"},
               {BStartZeroDown, &TZvXferSetupF::BStartZeroDownClick, "<"},
               {BStartZeroUp, &TZvXferSetupF::BStartZeroUpClick, ">"},
               {BEndZeroDown, &TZvXferSetupF::BEndZeroDownClick, "<"},
               {BEndZeroUp, &TZvXferSetupF::BEndZeroUpClick, ">"},
               {BAveragesDown, &TZvXferSetupF::BAveragesDownClick, "<"},
               {BAveragesUp, &TZvXferSetupF::BAveragesUpClick, ">"},
               {BOK, &TZvXferSetupF::BOKClick},
               {BCancel, &TZvXferSetupF::BCancelClick}});
}

// The end zero time lies inside the record and lowers the active share, while the start zero time
// comes before each record and only adds to the total. With Order 10, tSample 0.001 and tEndDelay
// 0.256 the record is 1.024 s and 75.0% active; with tStartDelay 0.1 and 4 averages the total is 4
// * 1.124 = 4.496 s.
void TZvXferSetupF::ShowActiveTime() {
    const double record = std::ldexp(1.0, Order) * tSample;
    // Written as a negation so that a NaN is caught along with zero and negative lengths; the
    // caption then stays as it was and nothing is divided by zero.
    if (!(record > 0)) return;
    const float pct = static_cast<float>((1 - tEndDelay / record) * 100);
    const double total = Averages * (tStartDelay + record);
    LActiveSampleTime.SetCaption(
        "(Active Sample Time = " + OneDecimal(pct) + "%, " + std::to_string(Averages) +
        (Averages == 1 ? " record, " : " records, ") + Seconds(total) + " s)");
}

// Only whether the measurement's check yields a value matters here; the value itself is dropped.
bool TZvXferSetupF::CheckActiveTime(double ts, int order, double te) {
    return XferMeasurement::CheckActiveTime(ts, order, te).has_value();
}

// Does not touch tStartDelay, the averages or the excitation, which have to be set separately
// before FormShow.
void TZvXferSetupF::SetTiming(const XferTiming& t) {
    Order = t.Order;
    MinOrder = t.MinOrder;
    MaxOrder = t.MaxOrder;
    tSample = t.tSample;
    tEndDelay = t.tEndDelay;
}

void TZvXferSetupF::FormShow() {
    EtSample.SetText(FormatNumber(tSample));
    ShowOrder();
    EtStartDelay.SetText(FormatNumber(tStartDelay));
    EtEndDelay.SetText(FormatNumber(tEndDelay));
    EAmplitude.SetText(FormatNumber(ExAmplitude));
    EOffset.SetText(FormatNumber(ExOffset));
    EAverages.SetText(FormatNumber(Averages));
    ShowActiveTime();
}

void TZvXferSetupF::ShowOrder() {
    EOrder.SetText(FormatNumber(Order));
}

// A tenth of the record, so the step follows the order and sample time in force: Order 10 and
// 0.001 s give 0.1024 s.
double TZvXferSetupF::ZeroTimeStep() const {
    return 0.1 * std::ldexp(1.0, Order) * tSample;
}

bool TZvXferSetupF::SampleTimeAccepted(double v) {
    return Timing().SampleTimeAccepted(v);
}

// A refused time leaves tSample alone, and the edit goes back to it.
void TZvXferSetupF::ApplySampleTime(double v) {
    if (SampleTimeAccepted(v)) tSample = v;
    EtSample.SetText(FormatNumber(tSample));
    ShowActiveTime();
}

void TZvXferSetupF::EtSampleExit() {
    ApplySampleTime(StrToNumberOr(EtSample.Text, tSample));
}

void TZvXferSetupF::BSampleTimeDownClick() {
    // Steps from the number in the edit, not from tSample, so a typed value not yet applied is the
    // starting point.
    ApplySampleTime(NextLowest(StrToNumberOr(EtSample.Text, tSample)));
}

void TZvXferSetupF::BSampleTimeUpClick() {
    ApplySampleTime(NextHighest(StrToNumberOr(EtSample.Text, tSample)));
}

bool TZvXferSetupF::OrderAccepted(int n) {
    return Timing().OrderAccepted(n);
}

void TZvXferSetupF::ApplyOrder(double v) {
    // Out of range the edit takes the nearest end of the range.
    if (!XferMeasurement::OrderInRange(v, MinOrder, MaxOrder))
        v = v < MinOrder ? MinOrder : MaxOrder;
    const int order = static_cast<int>(std::trunc(v));
    // A fraction is cut off, so 10.7 gives order 10. An unchanged order skips the check, and one
    // that fails it with the present sample time and end zero time leaves Order as it was.
    if (v != Order && CheckActiveTime(tSample, order, tEndDelay)) Order = order;
    ShowOrder();
    ShowActiveTime();
}

void TZvXferSetupF::EOrderExit() {
    ApplyOrder(StrToNumberOr(EOrder.Text, Order));
}

void TZvXferSetupF::BOrderDownClick() {
    // May step below MinOrder; ApplyOrder brings it back to the end of the range.
    ApplyOrder(StrToNumberOr(EOrder.Text, Order) - 1);
}

void TZvXferSetupF::BOrderUpClick() {
    ApplyOrder(StrToNumberOr(EOrder.Text, Order) + 1);
}

// Needs no active time check, since this delay lies outside the record; only a negative value is
// refused.
void TZvXferSetupF::ApplyStartDelay(double v) {
    if (v < 0)
        ShowError("Start Zero Time must be >= 0");
    else
        tStartDelay = v;
    EtStartDelay.SetText(FormatNumber(tStartDelay));
    ShowActiveTime();
}

void TZvXferSetupF::EtStartDelayExit() {
    ApplyStartDelay(StrToNumberOr(EtStartDelay.Text, tStartDelay));
}

void TZvXferSetupF::BStartZeroDownClick() {
    double v = StrToNumberOr(EtStartDelay.Text, tStartDelay) - ZeroTimeStep();
    // Stops at zero instead of passing a negative on, which would raise the error message: 0.05
    // less a step of 0.1024 becomes 0.
    ApplyStartDelay(v < 0 ? 0 : v);
}

void TZvXferSetupF::BStartZeroUpClick() {
    ApplyStartDelay(StrToNumberOr(EtStartDelay.Text, tStartDelay) + ZeroTimeStep());
}

// An unchanged value is not checked again, so merely leaving the edit raises no message. A new one
// must be non-negative and pass the active time check with the present sample time and order;
// otherwise tEndDelay stays.
void TZvXferSetupF::ApplyEndDelay(double v) {
    if (v != tEndDelay) {
        if (v < 0)
            ShowError("End Zero Time must be >= 0");
        else if (CheckActiveTime(tSample, Order, v))
            tEndDelay = v;
    }
    EtEndDelay.SetText(FormatNumber(tEndDelay));
    ShowActiveTime();
}

void TZvXferSetupF::EtEndDelayExit() {
    ApplyEndDelay(StrToNumberOr(EtEndDelay.Text, tEndDelay));
}

void TZvXferSetupF::BEndZeroDownClick() {
    ApplyEndDelay(StrToNumberOr(EtEndDelay.Text, tEndDelay) - ZeroTimeStep());
}

void TZvXferSetupF::BEndZeroUpClick() {
    ApplyEndDelay(StrToNumberOr(EtEndDelay.Text, tEndDelay) + ZeroTimeStep());
}

// Zero is refused as well as negative values; after the message the edit shows the previous
// amplitude again.
void TZvXferSetupF::EAmplitudeExit() {
    double v = StrToNumberOr(EAmplitude.Text, ExAmplitude);
    if (v > 0)
        ExAmplitude = v;
    else
        ShowError("Amplitude must be > 0");
    EAmplitude.SetText(FormatNumber(ExAmplitude));
}

// Unlike the amplitude, the offset may be zero or negative, so there is no range to check.
void TZvXferSetupF::EOffsetExit() {
    ExOffset = StrToNumberOr(EOffset.Text, ExOffset);
    EOffset.SetText(FormatNumber(ExOffset));
}

void TZvXferSetupF::ApplyAverages(double v) {
    // The analyzer's own limits and message.
    if (XferMeasurement::AveragesInRange(v)) Averages = static_cast<int>(v);
    EAverages.SetText(FormatNumber(Averages));
    ShowActiveTime();
}

void TZvXferSetupF::EAveragesExit() {
    ApplyAverages(StrToNumberOr(EAverages.Text, Averages));
}

// Halves the count in whole numbers and stops at 1, so 16 goes to 8, 5 to 2 and 1 stays.
void TZvXferSetupF::BAveragesDownClick() {
    const int n = TruncateToInt(StrToNumberOr(EAverages.Text, Averages), 1,
                                XferMeasurement::MaxAverages, Averages);
    ApplyAverages(n > 1 ? n / 2 : 1);
}

void TZvXferSetupF::BAveragesUpClick() {
    const int n = TruncateToInt(StrToNumberOr(EAverages.Text, Averages), 1,
                                XferMeasurement::MaxAverages, Averages);
    // Doubles the count, so 3 goes to 6; capping it at MaxAverages lets the last press land on the
    // limit instead of being refused.
    ApplyAverages(std::min(2 * n, XferMeasurement::MaxAverages));
}

// Nothing is handed to the measurement here: the accepted values stay in the fields for the caller
// to fetch.
void TZvXferSetupF::BOKClick() {
    ModalResult = Result::Ok;
    Window.Hide();
}

// The fields are not restored, so they still hold the edits; a caller must look at ModalResult
// before using them.
void TZvXferSetupF::BCancelClick() {
    ModalResult = Result::Cancel;
    Window.Hide();
}
