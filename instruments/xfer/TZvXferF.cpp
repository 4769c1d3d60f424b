#include "instruments/xfer/TZvXferF.h"

#include "core/ZvBenchTop.h"
#include "core/ZvSolver.h"
#include "core/ZvUtils.h"
#include "core/ZvVar.h"
#include "instruments/xfer/ZvXferAxes.h"
#include "platform/MessageBoxes.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

constexpr double FilterWT = 1.227184609375;
// pi / 16 with pi taken as 3.1415926.
constexpr double FilterZetaStep = 0.1963495375;

void InsertSorted(platform::ComboBox& box, const std::string& item) {
    box.Items.insert(std::upper_bound(box.Items.begin(), box.Items.end(), item), item);
    box.Notify();
}

void ShowInSelector(platform::ComboBox& box, const ZvXferChannel* c) {
    box.SetItemIndex(box.IndexOf(c->GetLabel()));
}

constexpr platform::Button TZvXferF::*ButtonMembers[TZvXferF::ButtonCount] = {
    &TZvXferF::SBButton1, &TZvXferF::SBButton2, &TZvXferF::SBButton3, &TZvXferF::SBButton4,
    &TZvXferF::SBButton5, &TZvXferF::SBButton6, &TZvXferF::SBButton7, &TZvXferF::SBButton8,
    &TZvXferF::SBButton9, &TZvXferF::SBButton10};

constexpr ZvTraceCheckBox TZvXferF::*TraceBoxMembers[ZvXferChannel::SlotCount] = {
    &TZvXferF::CBColorCurrent, &TZvXferF::CBColor1, &TZvXferF::CBColor2, &TZvXferF::CBColor3,
    &TZvXferF::CBColor4};

} // namespace

TZvXferF::TZvXferF(platform::Form*, int maxOrder, ZvBenchTop* bench)
    : ZvInstrument("MainXFer"), Filters{DigitalFilter(FilterWT, std::cos(1 * FilterZetaStep)),
                                        DigitalFilter(FilterWT, std::cos(3 * FilterZetaStep)),
                                        DigitalFilter(FilterWT, std::cos(5 * FilterZetaStep)),
                                        DigitalFilter(FilterWT, std::cos(7 * FilterZetaStep))},
      Bench(bench), MaxOrder(maxOrder), PhaseScreen(&PBBottomScreen), GainScreen(&PBTopScreen) {
    if (MaxOrder > ZvXferChannel::LargestOrder) {
        ShowFatal("Fault in TZvXferF :: TZvXferF");
        MaxOrder = ZvXferChannel::LargestOrder;
    }
    SetUpControls();
    SetSplit(true);

    for (int slot = 0; slot < SlotCount; ++slot) {
        TraceBox(slot).Colour = TraceColours[slot];
        Cursors.SlotButton(slot).Colour = TraceColours[slot];
    }
    Cursors.SlotSelected = [this] { Redraw = true; };
    MeasureState = Halted;
    Bench->AddXfer(this);
    Excitation = 0;
    MinOrder = 3;
    SetOrder(MaxOrder);
    tSample = 0.001;
    NextSampleInstant = 0;
    AutoFrequency();
    SetGainScale(20);
    SetGainOffset(0);
    SetPhaseScale(90);
    SetPhaseOffset(0);
    tEndDelay = 0.2;
    tStartDelay = 0.4;
    ExAmplitude = 1.0;
    ExOffset = 0;
    Seed = 0;

    for (int i = 0; i < Bench->Vars.Count(); ++i) {
        ZvVar* v = Bench->VarAt(i);
        if (v->Internal) continue;
        AddVar(v);
        ++ChannelCount;
    }
    if (ChannelCount < 2) ShowFatal("Xfer initialized with fewer than 2 variables");
}

TZvXferF::~TZvXferF() = default;

platform::Button& TZvXferF::ChannelButton(int n) {
    return this->*ButtonMembers[n - 1];
}

ZvTraceCheckBox& TZvXferF::TraceBox(int slot) {
    return this->*TraceBoxMembers[slot];
}

void TZvXferF::AddVar(ZvVar* var) {
    ZvXferChannel* c;
    try {
        Channels.push_back(std::make_unique<ZvXferChannel>(var, MaxOrder));
        c = Channels.back().get();
    } catch (const std::bad_alloc&) {
        ShowFatal("Fault in TZvXferF :: AddVar");
        return;
    }
    if (!InputChannel) {
        InputChannel = c;
        CmBInput.SetText(var->Name);
    } else if (!OutputChannel) {
        OutputChannel = c;
        CmBOutput.SetText(var->Name);
    }
    std::string label = Label(*var);
    InsertSorted(CmBOutput, label);
    InsertSorted(CmBInput, label);
}

ZvXferChannel* TZvXferF::FindChannel(const std::string& name) const {
    for (const auto& c : Channels)
        if (c->GetName() == name) return c.get();
    return nullptr;
}

int TZvXferF::ChannelPosition(const std::string& name) const {
    for (std::size_t i = 0; i < Channels.size(); ++i)
        if (Channels[i]->GetName() == name) return static_cast<int>(i);
    return -1;
}

double TZvXferF::NextSampleTime() {
    return IsMeasuring() ? NextSampleInstant : -1.0;
}

double TZvXferF::NextNoise() {
    Seed = (Multiplier * Seed + Increment) % Modulus;
    return (static_cast<double>(Seed) / Modulus - 0.5) * ExAmplitude + ExOffset;
}

bool TZvXferF::Step(double t) {
    if (MeasureState == Halted || t < NextSampleInstant) return true;
    if (MeasureState == Armed) {
        MeasureState = Collecting;
        SampleIndex = 0;
    }
    if (MeasureState != Collecting) return true;
    if (SampleIndex >= Points) {
        ShowFatal("Xfer:  Sampling too many points");
        MeasureState = Halted;
        return true;
    }
    if (t < StartZeroEnd) {
        Excitation = ExOffset;
        Seed = 0;
    } else {
        PrevExcitation = Excitation;
        LastUpdateTime = t;
        double x = t < EndZeroStart ? NextNoise() : ExOffset;
        for (DigitalFilter& f : Filters)
            x = f.Filter(x);
        Excitation = x;
        for (const auto& c : Channels)
            c->Sample(SampleIndex);
        ++SampleIndex;
        if (SampleIndex >= Points) {
            MeasureState = Complete;
            if (!CBColorCurrent.Enabled) {
                CBColorCurrent.SetEnabled(true);
                SetTraceShown(0, true);
            }
            SBRun.SetDown(false);
            Redraw = true;
        }
    }
    NextSampleInstant += tSample;
    // A sample time shorter than a solver step must not hold simulated time still; longer
    // ones keep the running sum.
    if (NextSampleInstant <= t && Bench->Solver && tSample < Bench->Solver->FixedStep())
        NextSampleInstant = std::nextafter(t, HUGE_VAL);
    return true;
}

bool TZvXferF::SampleTimeUsable() {
    if (tSample > 0) return true;
    ShowError("Sample Time must be > 0");
    Halt();
    return false;
}

void TZvXferF::StartMeasurement() {
    if (!SampleTimeUsable()) return;
    double t0 = Bench->GetTime();
    MeasureState = Armed;
    NextSampleInstant = t0;
    StartZeroEnd = t0 + tStartDelay;
    EndZeroStart = Points * tSample + StartZeroEnd - tEndDelay;
    for (const auto& c : Channels)
        c->MarkRaw();
}

void TZvXferF::Halt() {
    MeasureState = Halted;
    SBRun.SetDown(false);
    Redraw = true;
}

void TZvXferF::SetSpectrum(bool on) {
    if (CBSpectrum.Checked == on) return;
    CBSpectrum.SetChecked(on);
    ApplySpectrum(on);
}

void TZvXferF::CBSpectrumClick() {
    ApplySpectrum(CBSpectrum.Checked);
}

void TZvXferF::ApplySpectrum(bool on) {
    for (const auto& c : Channels)
        c->Windowed = on;
    CmBInput.SetEnabled(!on);
    for (int n = 1; n <= ButtonCount; ++n)
        ChannelButton(n).SetEnabled(!on);
    Redraw = true;
    if (!SampleTimeUsable()) return;
    MeasureState = Armed;
    // After a completed or halted measurement the sample clock stood still; catching it up
    // from the past would take the whole capture at one instant.
    double now = Bench->GetTime();
    if (NextSampleInstant < now) NextSampleInstant = now;
}

void TZvXferF::StoreToMemory(int slot) {
    if (slot < 1 || slot >= ZvXferChannel::SlotCount) return;
    for (const auto& c : Channels)
        c->StoreData(slot);
    SetTraceShown(slot, true);
    TraceBox(slot).SetEnabled(true);
    Cursors.SlotButton(slot).SetEnabled(true);
    Redraw = true;
}

void TZvXferF::DisableMemories() {
    for (int slot = 1; slot < SlotCount; ++slot) {
        SetTraceShown(slot, false);
        TraceBox(slot).SetEnabled(false);
    }
}

void TZvXferF::TraceBoxClick(int slot) {
    const bool shown = TraceBox(slot).Checked;
    Cursors.SlotButton(slot).SetEnabled(shown);
    if (!shown && Cursors.Window.Visible && Cursors.SelectedSlot == slot)
        ShowNote("Turning off cursor waveform");
    Redraw = true;
}

void TZvXferF::SetTraceShown(int slot, bool on) {
    if (TraceBox(slot).Checked == on) return;
    TraceBox(slot).SetChecked(on);
    TraceBoxClick(slot);
}

void TZvXferF::ToggleTrace(int slot) {
    if (TraceBox(slot).Enabled) SetTraceShown(slot, !TraceBox(slot).Checked);
}

void TZvXferF::SetOrder(int n) {
    if (n == Order) return;
    Halt();
    if (n < MinOrder) {
        ShowError("Attempt to set Order < MinOrder");
        return;
    }
    if (n > MaxOrder) {
        ShowError("Attempt to set Order > MaxOrder");
        return;
    }
    Order = n;
    Points = 1 << n;
    for (const auto& c : Channels)
        c->SetOrder(n);
    DisableMemories();
}

void TZvXferF::SetTSample(double t) {
    if (t == tSample) return;
    Halt();
    if (t < 0) {
        ShowError("Attempt to set TSample < 0");
        return;
    }
    tSample = t;
    NextSampleInstant = Bench->GetTime();
    DisableMemories();
}

void TZvXferF::SetTEndDelay(double t) {
    if (t < 0) {
        ShowError("Attempt to set tEndDelay < 0%");
        return;
    }
    if (t >= Points * tSample) {
        ShowError("Attempt to set tEndDelay >= 100% of Sample Time");
        return;
    }
    tEndDelay = t;
}

void TZvXferF::SetTStartDelay(double t) {
    if (t < 0) {
        ShowError("Attempt to set TStartDelay < 0");
        return;
    }
    tStartDelay = t;
}

void TZvXferF::SetExAmplitude(double a) {
    if (a < 0) {
        ShowError("Attempt to set Excitation Amplitude < 0");
        return;
    }
    ExAmplitude = a;
    Excitation = std::clamp(Excitation, ExOffset - a / 2, ExOffset + a / 2);
}

void TZvXferF::SetExOffset(double o) {
    ExOffset = o;
    Excitation = std::clamp(Excitation, o - ExAmplitude / 2, o + ExAmplitude / 2);
}

void TZvXferF::SetInputChannel(ZvXferChannel* c) {
    if (!c || c == InputChannel) return;
    InputChannel = c;
    ShowInSelector(CmBInput, c);
    RefreshChannelButtons();
    Redraw = true;
}

void TZvXferF::SetOutputChannel(ZvXferChannel* c) {
    if (!c || c == OutputChannel) return;
    OutputChannel = c;
    ShowInSelector(CmBOutput, c);
    RefreshChannelButtons();
    Redraw = true;
}

void TZvXferF::CmBInputChange() {
    std::string name = StripUnits(CmBInput.Text);
    if (ZvXferChannel* c = FindChannel(name))
        SetInputChannel(c);
    else
        ShowError("Cannot find channel " + name);
    if (InputChannel) ShowInSelector(CmBInput, InputChannel);
}

void TZvXferF::CmBOutputChange() {
    std::string name = StripUnits(CmBOutput.Text);
    if (ZvXferChannel* c = FindChannel(name))
        SetOutputChannel(c);
    else
        ShowError("Cannot find channel " + name);
    if (OutputChannel) ShowInSelector(CmBOutput, OutputChannel);
}

void TZvXferF::RefreshChannelButtons() {
    if (Channels.empty()) return;
    for (int n = 1; n <= ButtonCount; ++n) {
        const ZvXferButtonPair& pair = ButtonPairs[n - 1];
        ChannelButton(n).SetDown(Channels[pair.Input].get() == InputChannel &&
                                 Channels[pair.Output].get() == OutputChannel);
    }
}

void TZvXferF::SBButtonClick(int n) {
    if (n < 1 || n > ButtonCount) return;
    if (ChannelButton(n).Down && !Channels.empty()) {
        const ZvXferButtonPair& pair = ButtonPairs[n - 1];
        InputChannel = Channels[pair.Input].get();
        OutputChannel = Channels[pair.Output].get();
        ShowInSelector(CmBInput, InputChannel);
        ShowInSelector(CmBOutput, OutputChannel);
        Redraw = true;
    }
    RefreshChannelButtons();
}

void TZvXferF::SetChannelButton(int n, const std::string& caption, const std::string& inputName,
                                const std::string& outputName) {
    int output = ChannelPosition(outputName);
    if (output < 0) {
        ShowError("Call to Set Xfer Channel with unknown output channel: " + outputName);
        return;
    }
    int input = ChannelPosition(inputName);
    if (input < 0) {
        ShowError("Call to Set Xfer Channel with with unknown input channel: " + inputName);
        return;
    }
    if (n >= 1 && n <= ButtonCount) {
        platform::Button& b = ChannelButton(n);
        bool wasInvisible = !b.Visible;
        b.SetCaption(caption);
        b.SetVisible(true);
        ButtonPairs[n - 1] = {input, output};
        if (n == 1 && wasInvisible) {
            b.SetDown(true);
            SBButtonClick(1);
        }
    } else {
        ShowError("Call to Set Xfer Channel Button with Button out of range");
    }
    RefreshChannelButtons();
}

void TZvXferF::EnableChannelButton(int n, bool visible) {
    if (n < 1 || n > ButtonCount) {
        ShowError("Call to Enable Xfer Channel Button with Illegal Value");
        return;
    }
    ChannelButton(n).SetVisible(visible);
}

void TZvXferF::AutoFrequency() {
    if (tSample <= 0) return;
    double fMax = 0.25 / tSample;
    double fMin = NextHighest(1 / (tSample * Points));
    // The maximum is never set below the current minimum, so when the axis moves down past
    // its old minimum the minimum has to go first.
    if (fMax < 1.01 * FreqMin) {
        SetFreqMin(fMin);
        SetFreqMax(fMax);
    } else {
        SetFreqMax(fMax);
        SetFreqMin(fMin);
    }
}

void TZvXferF::SetFreqMin(double f) {
    if (f <= 0) {
        ShowError("Attempt to set Xfer FreqMin <= 0");
        return;
    }
    if (f > 0.99 * FreqMax) f = 0.99 * FreqMax;
    if (f != FreqMin) Redraw = true;
    FreqMin = f;
    EFreqMin.SetText(FormatNumber(FreqMin));
}

void TZvXferF::SetFreqMax(double f) {
    if (f < 1.01 * FreqMin) f = 1.01 * FreqMin;
    if (f != FreqMax) Redraw = true;
    FreqMax = f;
    EFreqMax.SetText(FormatNumber(FreqMax));
}

void TZvXferF::SetGainScale(double s) {
    if (s <= 0) {
        ShowError("Attempt to set Xfer Gain Scale <= 0");
        return;
    }
    if (s != GainScale) Redraw = true;
    GainScale = s;
    EGainScale.SetText(FormatNumber(GainScale));
}

void TZvXferF::SetGainOffset(double o) {
    if (o != GainOffset) Redraw = true;
    GainOffset = o;
    EGainOffset.SetText(FormatNumber(GainOffset));
}

void TZvXferF::SetPhaseScale(double s) {
    if (s <= 0) {
        ShowError("Attempt to set Xfer Phase Scale <= 0");
        return;
    }
    if (s != PhaseScale) Redraw = true;
    PhaseScale = s;
    EPhaseScale.SetText(FormatNumber(PhaseScale));
}

void TZvXferF::SetPhaseOffset(double o) {
    if (o != PhaseOffset) Redraw = true;
    PhaseOffset = o;
    EPhaseOffset.SetText(FormatNumber(PhaseOffset));
}

void TZvXferF::SBRunClick() {
    if (SBRun.Down) {
        StartMeasurement();
    } else {
        StopMeasurement();
        Redraw = true;
    }
}

void TZvXferF::PressRun() {
    SBRun.SetDown(true);
    SBRunClick();
}

void TZvXferF::ReleaseRun() {
    SBRun.SetDown(false);
    SBRunClick();
}

int TZvXferF::ProgressPercent() const {
    if (MeasureState != Collecting) return 0;
    double total = Points * tSample + tStartDelay;
    if (total <= 0) return 0;
    double remaining = (Points - SampleIndex) * tSample;
    return static_cast<int>((total - remaining) * 100 / total);
}

bool TZvXferF::Readable(int slot) const {
    return OutputChannel && (CBSpectrum.Checked || InputChannel) && !(slot == 0 && IsMeasuring());
}

double TZvXferF::PairGain(int slot, int k) {
    if (!Readable(slot)) return 0;
    double g = OutputChannel->GetGain(slot, k);
    if (CBSpectrum.Checked) return g;
    return g - InputChannel->GetGain(slot, k);
}

double TZvXferF::PairPhase(int slot, int k) {
    if (!Readable(slot)) return 0;
    double p = OutputChannel->GetPhase(slot, k);
    if (CBSpectrum.Checked) return p;
    return p - InputChannel->GetPhase(slot, k);
}

double TZvXferF::BinGain(int slot, int k) {
    return PairGain(slot, k);
}

double TZvXferF::BinPhase(int slot, int k) {
    return xferaxes::WrapPhase(PairPhase(slot, k));
}

double TZvXferF::GetGainAt(int slot, double bin) {
    int i = static_cast<int>(bin);
    double v0 = PairGain(slot, i);
    double v1 = PairGain(slot, i + 1);
    return (bin - i) * v1 + (i + 1 - bin) * v0;
}

double TZvXferF::GetPhaseAt(int slot, double bin) {
    int i = static_cast<int>(bin);
    double v0 = xferaxes::WrapPhase(PairPhase(slot, i));
    double v1 = xferaxes::WrapPhase(PairPhase(slot, i + 1));
    return (bin - i) * v1 + (i + 1 - bin) * v0;
}

bool TZvXferF::SelectPair(const std::string& inputName, const std::string& outputName) {
    ZvXferChannel* input = FindChannel(inputName);
    if (!input) {
        ShowError("Cannot find channel " + inputName);
        return false;
    }
    ZvXferChannel* output = FindChannel(outputName);
    if (!output) {
        ShowError("Cannot find channel " + outputName);
        return false;
    }
    SetInputChannel(input);
    SetOutputChannel(output);
    return true;
}

bool TZvXferF::SelectButtonPair(int n) {
    if (n < 1 || n > ButtonCount || !ChannelButton(n).Visible) return false;
    ChannelButton(n).SetDown(true);
    SBButtonClick(n);
    return true;
}
