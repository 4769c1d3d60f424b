#pragma once
// The FFT analyzer's measurement: excites the model with filtered noise, records every listed
// variable over 2^Order samples and gives the transfer function between any two of them, bin
// by bin, for the current record and four memories. No controls: the analyzer window owns one
// and draws it.

#include "instruments/xfer/ExcitationSection.h"
#include "instruments/xfer/RecordAverage.h"
#include "instruments/xfer/ZvXferChannel.h"

#include <memory>
#include <string>
#include <vector>

class ZvBenchTop;
class ZvVar;

class XferMeasurement {
public:
    // Values of MeasureState.
    enum { Armed = 0, Collecting = 1, Complete = 2, Halted = 3 };
    static constexpr int SlotCount = ZvXferChannel::SlotCount;

    // Records every variable of bench not internal, in bench order; fewer than two is fatal.
    XferMeasurement(ZvBenchTop& bench, int maxOrder);
    XferMeasurement(const XferMeasurement&) = delete;
    XferMeasurement& operator=(const XferMeasurement&) = delete;

    double NextSampleTime() const { return IsMeasuring() ? NextSampleInstant : -1.0; }
    // Samples if due at time t.
    void Step(double t);

    // Called by the model's equations at every solver stage.
    bool IsExciting() const { return MeasureState == Collecting && !Spectrum; }
    double GetExcitation() const {
        return LastUpdateTime + 0.5 * tSample > BenchTime ? PrevExcitation : Excitation;
    }

    // Arms a measurement from now; refuses (halting, with an Error box) without a positive
    // sample time, since time would stand still.
    bool Start();
    void Halt() { MeasureState = Halted; }
    // Spectrum mode windows the records and reads the output alone; turning it either way
    // arms a new capture. False when the sample time refuses it.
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
    static constexpr int MaxAverages = 64;
    // 1 to MaxAverages; false after the Error box otherwise.
    static bool AveragesInRange(double n);

    ZvXferChannel* FindChannel(const std::string& name) const;
    // Position in Channels; -1 when none has that name.
    int ChannelPosition(const std::string& name) const;
    // Selects a pair by bare variable names; false after the Error box.
    bool SelectPair(const std::string& inputName, const std::string& outputName);

    bool IsMeasuring() const { return MeasureState == Armed || MeasureState == Collecting; }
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

private:
    // The bench's simulated time, read at every solver stage.
    const double& BenchTime;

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
};
