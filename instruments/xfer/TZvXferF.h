#pragma once
// The FFT analyzer: excites the model with filtered noise, records every listed variable over
// 2^Order samples and gives the transfer function between any two of them, bin by bin.
// This class holds the measurement and the window state the measurement drives; the plots,
// cursors, records and set-up dialog build on it.

#include "core/ZvBenchTop.h"
#include "core/ZvInstrument.h"
#include "instruments/xfer/DigitalFilter.h"
#include "instruments/xfer/ZvXferChannel.h"
#include "platform/Controls.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class ZvVar;

// Positions in Channels of the input and output of one measurement button.
struct ZvXferButtonPair {
    int Input = 0;
    int Output = 0;
};

class TZvXferF : public ZvInstrument {
public:
    // Values of MeasureState.
    enum { Armed = 0, Collecting = 1, Complete = 2, Halted = 3 };
    static constexpr int ButtonCount = 10;

    TZvXferF(platform::Form* owner, int maxOrder, ZvBenchTop* bench);
    ~TZvXferF() override;

    // The transfer function of the selected pair (in spectrum mode the output's spectrum) at a
    // fractional bin, interpolated between its two neighbours. The current measurement (slot
    // 0) reads 0 while it is being taken.
    virtual double GetPhaseAt(int slot, double bin);
    virtual double GetGainAt(int slot, double bin);

    double NextSampleTime() override;
    bool Step(double t) override;
    bool IsRunning() const override { return SBRun.Down; }

    // Set-up values; each refuses a value out of its limits with an Error box.
    void SetOrder(int n);
    void SetTSample(double t);
    void SetTStartDelay(double t);
    void SetTEndDelay(double t);
    void SetExAmplitude(double a);
    void SetExOffset(double o);

    // Called by the model's equations at every solver stage.
    bool IsExciting() const { return MeasureState == Collecting && !CBSpectrum.Checked; }
    double GetExcitation() const {
        return LastUpdateTime + 0.5 * tSample > Bench->GetTime() ? PrevExcitation : Excitation;
    }

    void StartMeasurement();
    void StopMeasurement() { MeasureState = Halted; }
    void SetSpectrum(bool on);
    void StoreToMemory(int slot);

    void AddVar(ZvVar* var);
    ZvXferChannel* FindChannel(const std::string& name) const;
    void SetInputChannel(ZvXferChannel* c);
    void SetOutputChannel(ZvXferChannel* c);

    // Measurement buttons 1 to 10 and the frequency axis, set up by the models.
    void SetChannelButton(int n, const std::string& caption, const std::string& inputName,
                          const std::string& outputName);
    void EnableChannelButton(int n, bool visible);
    void AutoFrequency();

    void SetFreqMin(double f);
    void SetFreqMax(double f);
    void SetGainScale(double s);
    void SetGainOffset(double o);
    void SetPhaseScale(double s);
    void SetPhaseOffset(double o);

    // Control events, called once the control shows the user's change (Run or a measurement
    // button down or up, the box checked or not, the selector's new text).
    void SBRunClick();
    void CBSpectrumClick();
    void SBButtonClick(int n);
    void CmBInputChange();
    void CmBOutputChange();

    // Batch use without a window: press Run, advance the model while IsMeasuring, and once
    // MeasurementComplete read bins 1 .. BinCount() of the selected pair.
    void PressRun();
    void ReleaseRun();
    bool IsMeasuring() const { return MeasureState == Armed || MeasureState == Collecting; }
    bool MeasurementComplete() const { return MeasureState == Complete; }
    // Percentage of the measurement's duration done, as the progress bar shows it.
    int ProgressPercent() const;
    int BinCount() const { return Points / 2; }
    double BinFrequency(int k) const { return k / (Points * tSample); }
    // Output gain minus input gain in dB (the output's alone in spectrum mode).
    double BinGain(int slot, int k);
    // Output phase minus input phase in degrees, wrapped once into [-270, 90].
    double BinPhase(int slot, int k);
    // Selects a pair by bare variable names; false after the Error box.
    bool SelectPair(const std::string& inputName, const std::string& outputName);
    // Presses measurement button n; false when it is not defined.
    bool SelectButtonPair(int n);

    // Measurement button n (1 to 10) and the trace check box of a slot (0 to 4).
    platform::Button& ChannelButton(int n);
    platform::CheckBox& TraceBox(int slot);

    // Measurement state.
    DigitalFilter Filters[4];
    ZvBenchTop* Bench;
    int Points = 0;
    int Order = 0;
    int MaxOrder;
    int MinOrder = 3;
    double tSample = 0.001;
    // Time of the next nominal sample instant (the bench asks for it via NextSampleTime()).
    double NextSampleInstant = 0.0;
    double StartZeroEnd = 0.0;
    double EndZeroStart = 0.0;
    double tEndDelay = 0.2;
    double tStartDelay = 0.4;
    double ExAmplitude = 1.0;
    double ExOffset = 0.0;
    double Excitation = 0.0;
    double PrevExcitation = 0.0;
    double LastUpdateTime = 0.0;
    std::vector<std::unique_ptr<ZvXferChannel>> Channels;
    int MeasureState = Halted;
    int Multiplier = 7141;
    int Increment = 54743;
    int Modulus = 259200;
    int Seed = 0;
    int SampleIndex = 0;
    ZvXferChannel* InputChannel = nullptr;
    ZvXferChannel* OutputChannel = nullptr;
    int ChannelCount = 0;

    // Display state the measurement and the models change.
    bool Redraw = true;
    double FreqMax = 0.0;
    double FreqMin = 0.0;
    double GainOffset = 0.0;
    double GainScale = 20.0;
    double PhaseOffset = 0.0;
    double PhaseScale = 90.0;
    // Index n - 1 holds measurement button n.
    std::array<ZvXferButtonPair, ButtonCount> ButtonPairs{};

    // Controls.
    platform::ComboBox CmBOutput;
    platform::ComboBox CmBInput;
    platform::CheckBox CBSpectrum;
    platform::Button SBButton1, SBButton2, SBButton3, SBButton4, SBButton5;
    platform::Button SBButton6, SBButton7, SBButton8, SBButton9, SBButton10;
    platform::CheckBox CBColorCurrent, CBColor1, CBColor2, CBColor3, CBColor4;
    platform::Edit EGainScale;
    platform::Edit EGainOffset;
    platform::Edit EPhaseScale;
    platform::Edit EPhaseOffset;
    platform::Edit EFreqMin;
    platform::Edit EFreqMax;
    platform::Button SBRun;

private:
    // Halts the measurement and releases Run, as a changed record length or sample time does.
    void Halt();
    // Spectrum mode is the state of CBSpectrum; this applies it to the records.
    void ApplySpectrum(bool on);
    // Refuses to measure without a positive sample time (time would stand still).
    bool SampleTimeUsable();
    void DisableMemories();
    void RefreshChannelButtons();
    int ChannelPosition(const std::string& name) const;
    double NextNoise();
    // False while slot 0 is being filled: transforming the half-filled record in place would
    // corrupt the rest of the measurement, so it reads 0 until complete.
    bool Readable(int slot) const;
    // One bin of the selected pair, before any wrapping.
    double PairGain(int slot, int k);
    double PairPhase(int slot, int k);
};
