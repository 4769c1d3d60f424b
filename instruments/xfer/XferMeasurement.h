#pragma once
// The FFT analyzer, the bench's "Xfer" instrument: excites the model with filtered noise,
// records every listed variable over 2^Order samples and gives the transfer function between
// any two of them, bin by bin, for the current record and four memories. Everything a model
// sets up is held here (measurement pairs, plot axes, timing, excitation) and written to the
// workbench file from here; a window attached to it draws its curves and follows its changes
// through the hooks it sets.

#include "core/ZvInstrument.h"
#include "instruments/xfer/ExcitationSection.h"
#include "instruments/xfer/RecordAverage.h"
#include "instruments/xfer/SineSweep.h"
#include "instruments/xfer/ZvXferChannel.h"

#include <array>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ZvBenchTop;
class ZvVar;

// What a measurement pair measures, for the readings drawn with its curves.
enum class ZvLoopKind { None, Open, Closed };

// One measurement pair, shown as a button of the analyzer window: its caption, the positions
// in Channels of its input and output, and which loop it measures.
struct XferPair {
    std::string Caption;
    int Input = 0;
    int Output = 0;
    bool Visible = false;
    ZvLoopKind Loop = ZvLoopKind::None;
};

// How Run measures: one record of filtered noise (and its FFT), or a stepped sine.
enum class XferMethod { Noise, Sine };

// The values of the plots' axes, each with a setter of its own.
enum class XferAxis { FreqMin, FreqMax, GainScale, GainOffset, PhaseScale, PhaseOffset };

// The values the record-length checks read: the measurement's own, or the copies a set-up
// dialog edits. The checks show the set-up dialog's messages.
struct XferTiming {
    int Order = 10;
    int MinOrder = 3;
    int MaxOrder = 10;
    double tSample = 0.001;
    double tEndDelay = 0.2;

    // Whether v would be taken as the sample time with this order and end zero time; false
    // after the Error box. activeShare, when given, gets the share of the record with
    // excitation if it was checked (the present sample time is taken unchecked).
    bool SampleTimeAccepted(double v, std::optional<float>* activeShare = nullptr) const;
    // The same for an order; out of range it shows the range message.
    bool OrderAccepted(int n, std::optional<float>* activeShare = nullptr) const;
};

class XferMeasurement final : public ZvInstrument {
public:
    // Values of MeasureState.
    enum { Armed = 0, Collecting = 1, Complete = 2, Halted = 3 };
    static constexpr int SlotCount = ZvXferChannel::SlotCount;
    static constexpr int PairCount = 10;
    static constexpr int MaxAverages = 64;
    // What the window's find-type box shows until the user or a file changes it.
    static constexpr const char* DefaultFindType = "-3 dB";

    // "MainXFer" on bench, registered there and owned by it. Records every variable of the
    // bench not internal, in bench order; fewer than two is fatal.
    XferMeasurement(ZvBenchTop& bench, int maxOrder);

    double NextSampleTime() override { return IsMeasuring() ? NextSampleInstant : -1.0; }
    // Samples if due at time t; never asks the run to stop.
    bool Step(double t) override;

    // Every "Xfer" record, the window's among them, in a fixed order.
    void SaveRecords(std::ostream& file) override;
    void LoadRecord(const ZvFields& fields, const std::string& line, bool loadSizes) override;
    void RecordsLoaded() override;

    // Called by the model's equations at every solver stage. The sine sweep excites in
    // either mode and gives its sine at the stage's own time.
    bool IsExciting() const {
        return MeasureState == Collecting && (!Spectrum || Method == XferMethod::Sine);
    }
    double GetExcitation() const {
        if (Method == XferMethod::Sine) return Sweep.Excitation(StageTime);
        return LastUpdateTime + 0.5 * tSample > BenchTime ? PrevExcitation : Excitation;
    }

    // The measurement Run takes; a change halts the one under way. Choosing the sine with no
    // band set takes the plots' band.
    void SetMethod(XferMethod m);
    XferMethod GetMethod() const { return Method; }
    // The sine sweep's settings, checked as the set-up dialog checks them against this
    // model's solver; false after the Error box, nothing changed.
    bool SetSineSettings(const SineSettings& s);
    bool SineSettingsAccepted(const SineSettings& s) const;
    const SineSettings& GetSineSettings() const { return Sine; }
    // The points of the last (or current) sine sweep, in rising frequency.
    const std::vector<SinePoint>& SinePoints() const { return Sweep.Points(); }

    // Arms a measurement from now; refuses (halting, with an Error box) without a positive
    // sample time, since time would stand still, or, for the sine sweep, settings its checks
    // refuse.
    bool Start();
    void Halt();
    // Spectrum mode windows the records and reads the output alone; turning it either way
    // arms a new capture, the mode in force changes nothing. False when the sample time
    // refuses it.
    bool SetSpectrum(bool on);
    // Keeps the current records as memory slot (1 to 4).
    void StoreToMemory(int slot);

    // Set-up values; each halts where the records change and refuses a value out of its
    // limits with an Error box (false then). The same order or sample time changes nothing.
    bool SetOrder(int n);
    bool SetTSample(double t);
    void SetTStartDelay(double t);
    bool SetTEndDelay(double t);
    void SetExAmplitude(double a);
    void SetExOffset(double o);
    // Records taken in a row per measurement, each with fresh noise, and averaged; 1 (the
    // default) gives the single record's numbers exactly. Takes effect at the next start.
    bool SetAverages(int n);
    // 1 to MaxAverages; false after the Error box otherwise.
    static bool AveragesInRange(double n);

    // The checks of a new order or sample time against this measurement's record, as the
    // set-up dialog makes them.
    XferTiming Timing() const { return {Order, MinOrder, MaxOrder, tSample, tEndDelay}; }
    bool SampleTimeAccepted(double v) const { return Timing().SampleTimeAccepted(v); }
    bool OrderAccepted(int n) const { return Timing().OrderAccepted(n); }
    // The share of a record in percent that has excitation, when it has some (warning below
    // 25 % and for no end zero time); nothing after the Error box otherwise.
    static std::optional<float> CheckActiveTime(double tSample, int order, double tEndDelay);
    // Whether an order lies in [minOrder, maxOrder]; false after the range message.
    static bool OrderInRange(double n, int minOrder, int maxOrder);

    ZvXferChannel* FindChannel(const std::string& name) const;
    // Position in Channels; -1 when none has that name.
    int ChannelPosition(const std::string& name) const;
    // Selects a pair by bare variable names; false after the Error box.
    bool SelectPair(const std::string& inputName, const std::string& outputName);
    // Selects measurement pair n (1 to PairCount); false when it does not show.
    bool SelectPair(int n);
    // Selects one end of the pair; null or the channel already selected changes nothing.
    void SetInputChannel(ZvXferChannel* c);
    void SetOutputChannel(ZvXferChannel* c);

    // Measurement pair n (1 to PairCount) defined and shown; defining pair 1 while it does not
    // show selects it too. An unknown channel or n out of range is reported and changes
    // nothing.
    void SetPair(int n, const std::string& caption, const std::string& inputName,
                 const std::string& outputName, ZvLoopKind loop);
    void ShowPair(int n, bool visible);
    const XferPair& Pair(int n) const { return Pairs[n - 1]; }
    // Pair n is in range and shows.
    bool PairShown(int n) const { return n >= 1 && n <= PairCount && Pairs[n - 1].Visible; }
    // The first shown pair of the selected input and output; 0 when none is.
    int SelectedPair() const;
    // The first shown pair of that caption; 0 when none is.
    int FindPair(const std::string& caption) const;
    // The loop the selected input and output make: that of the first shown pair of theirs
    // that measures one, else None.
    ZvLoopKind SelectedLoop() const;

    // The plots' axes. A scale at or below zero and a minimum frequency at or below zero are
    // refused with an Error box (false then); the minimum is held to at most 0.99 of the
    // maximum, the maximum to at least 1.01 of the minimum.
    bool SetFreqMin(double f);
    bool SetFreqMax(double f);
    bool SetGainScale(double s);
    bool SetGainOffset(double o);
    bool SetPhaseScale(double s);
    bool SetPhaseOffset(double o);
    // The band from the first 1-2-5 value above the lowest bin to a quarter of the sample
    // rate; false, changing nothing, without a positive sample time.
    bool AutoFrequency();

    bool IsMeasuring() const { return MeasureState == Armed || MeasureState == Collecting; }
    bool Measuring() const override { return IsMeasuring(); }
    bool MeasurementComplete() const { return MeasureState == Complete; }
    // Percentage of the measurement's duration done.
    int ProgressPercent() const;
    int BinCount() const { return Points / 2; }
    double BinFrequency(int k) const { return k / (Points * tSample); }
    // Output gain minus input gain in dB (the output's alone in spectrum mode).
    double BinGain(int slot, int k);
    // Output phase minus input phase in degrees, wrapped once into [-270, 90].
    double BinPhase(int slot, int k);
    // Coherence of the selected pair, 0 to 1: 1 for a single record, which cannot tell a
    // response from noise.
    double BinCoherence(int slot, int k);
    // The slot holds an average of more than one record of the selected input.
    bool Averaged(int slot) const;
    // The same at a fractional bin, interpolated between its two neighbours. The current
    // measurement (slot 0) reads 0 while it is being taken.
    double GetGainAt(int slot, double bin);
    double GetPhaseAt(int slot, double bin);
    double GetCoherenceAt(int slot, double bin);

    // What an attached window follows; unset without one. Each is called once the change is
    // made.
    // Halted by the user, by a change of order or sample time, or by a refused start.
    std::function<void()> OnHalt;
    // A new order or sample time: the memories no longer match the records to come.
    std::function<void()> OnMemoriesCleared;
    // The measurement just completed, at the sample that completed it.
    std::function<void()> OnComplete;
    // A pair was defined, shown or hidden.
    std::function<void()> OnPairsChanged;
    // The selected input, output or both were set; selecting a measurement pair sets both,
    // even to the pair already selected.
    std::function<void(bool input, bool output)> OnSelection;
    std::function<void()> OnSpectrumChanged;
    // An axis value was taken, changed or not; a refused one calls nothing.
    std::function<void(XferAxis axis, bool changed)> OnAxisSet;

    ExcitationSection Filters[4];
    ZvBenchTop& Bench;
    int Points = 0;
    int Order = 0;
    int MaxOrder;
    int MinOrder = 3;
    double tSample = 0.001;
    // Time of the next nominal sample instant.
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
    bool Spectrum = false;
    int Averages = 1;
    // Records of the current measurement completed.
    int RecordsDone = 0;
    RecordAverage Sums[SlotCount];

    double FreqMax = 0.0;
    double FreqMin = 0.0;
    double GainOffset = 0.0;
    double GainScale = 20.0;
    double PhaseOffset = 0.0;
    double PhaseScale = 90.0;

private:
    // The bench's simulated time, read at every solver stage.
    const double& BenchTime;
    // The time of the stage being evaluated, which the sine is a function of.
    const double& StageTime;
    XferMethod Method = XferMethod::Noise;
    SineSettings Sine;
    SineSweep Sweep;
    bool StartSine();
    bool SineStep(double t);
    // A "Sine..." record; false for any other key.
    bool LoadSineRecord(const std::string& key, const std::string& v);
    // Index n - 1 holds pair n.
    std::array<XferPair, PairCount> Pairs{};

    void AddVar(ZvVar* var);
    // The record just filled: added to the average, and the next one begun, or the end.
    void RecordComplete();
    int AveragedRecords() const { return Averages > 1 && !Spectrum ? Averages : 1; }
    bool ReadsAverage(int slot, int k) const;
    std::size_t OutputPosition() const;
    double NextNoise();
    bool SampleTimeUsable();
    // False while slot 0 is being filled: transforming the half-filled record in place would
    // corrupt the rest of the measurement, so it reads 0 until complete.
    bool Readable(int slot) const;
    // One bin of the selected pair, before any wrapping.
    double PairGain(int slot, int k);
    double PairPhase(int slot, int k);
    bool PairSelected(const XferPair& p) const;
    void Notify(const std::function<void()>& hook) const {
        if (hook) hook();
    }
    // Takes v as an axis value, telling the window.
    void SetAxis(XferAxis axis, double& value, double v);

    // A "FreqMin" record lowered to fit the axis still in force, retried if "FreqMax" follows.
    double PendingFreqMin = 0.0;
    // A "tEndDelay" record longer than the record still in force, which the "Order" the writer
    // puts next may lengthen; negative when none waits.
    double PendingTEndDelay = -1.0;
    void ApplyPendingTEndDelay();
};
