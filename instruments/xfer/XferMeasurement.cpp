/*
 * Records the bench's variables under filtered noise and turns the records into gain, phase and
 * coherence of the selected pair. Start arms a measurement; each Step that is due makes one
 * excitation value, samples all channels and moves NextSampleInstant on. A full record goes to
 * RecordComplete, which ends the measurement or adds the record to an average and begins the next
 * one. MeasureState steers all of this and blocks readings of slot 0 while it is being filled.
 * Slot 0 of the channels and of Sums is the current measurement, and the higher slots are copies
 * of it. A change of order or sample time halts first, since records and sums belong to the old
 * length.
 */
#include "instruments/xfer/XferMeasurement.h"

#include "core/ZvBenchTop.h"
#include "core/ZvSolver.h"
#include "core/ZvUtils.h"
#include "core/ZvVar.h"
#include "instruments/xfer/BodeAxes.h"
#include "platform/MessageBoxes.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

constexpr double FilterWT = 1.227184609375;
// pi / 16 with pi taken as 3.1415926.
constexpr double FilterZetaStep = 0.1963495375;

// Where the analyzer's window starts: "wsNormal,410,0,0,302".
constexpr ZvPlacement WindowPlacement{platform::WindowState::Normal, 0, 0, 302, 410};

} // namespace

// The four sections share one WT and differ in the cosine of 1, 3, 5 and 7 times pi / 16, about
// 0.981, 0.831, 0.556 and 0.195, the damping ratios of an eighth-order Butterworth filter.
// SetOrder runs before the channels exist and fixes Points, which AutoFrequency needs later. The
// bench is given the instrument last, once its channels and axes are set.
XferMeasurement::XferMeasurement(ZvBenchTop& bench, int maxOrder)
    : ZvInstrument("MainXFer", "Xfer", WindowPlacement),
      Filters{ExcitationSection(FilterWT, std::cos(1 * FilterZetaStep)),
              ExcitationSection(FilterWT, std::cos(3 * FilterZetaStep)),
              ExcitationSection(FilterWT, std::cos(5 * FilterZetaStep)),
              ExcitationSection(FilterWT, std::cos(7 * FilterZetaStep))},
      Bench(bench), MaxOrder(maxOrder), BenchTime(bench.Time), StageTime(bench.StageTime) {
    if (MaxOrder > ZvXferChannel::LargestOrder) {
        ShowFatal("Fault in TZvXferF :: TZvXferF");
        MaxOrder = ZvXferChannel::LargestOrder;
    }
    SetOrder(MaxOrder);
    for (int i = 0; i < Bench.Vars.Count(); ++i) {
        ZvVar* v = Bench.VarAt(i);
        if (v->Internal) continue;
        AddVar(v);
        ++ChannelCount;
    }
    if (ChannelCount < 2) ShowFatal("Xfer initialized with fewer than 2 variables");
    AutoFrequency();
    Bench.AddXfer(this);
}

void XferMeasurement::AddVar(ZvVar* var) {
    ZvXferChannel* c;
    try {
        Channels.push_back(std::make_unique<ZvXferChannel>(var, MaxOrder));
        c = Channels.back().get();
    } catch (const std::bad_alloc&) {
        ShowFatal("Fault in TZvXferF :: AddVar");
        return;
    }
    // The first two channels become the default input and output. They are assigned directly, so
    // no selection hook runs.
    if (!InputChannel)
        InputChannel = c;
    else if (!OutputChannel)
        OutputChannel = c;
}

ZvXferChannel* XferMeasurement::FindChannel(const std::string& name) const {
    for (const auto& c : Channels)
        if (c->GetName() == name) return c.get();
    return nullptr;
}

int XferMeasurement::ChannelPosition(const std::string& name) const {
    for (std::size_t i = 0; i < Channels.size(); ++i)
        if (Channels[i]->GetName() == name) return static_cast<int>(i);
    return -1;
}

// A linear congruential generator: Seed stays from 0 to Modulus - 1, and the largest product plus
// increment, about 1.851e9, still fits a 32-bit int. The result covers ExAmplitude from peak to
// peak around ExOffset. From Seed 0 the next seed is 54743, and 54743 / 259200 - 0.5 gives about
// -0.289 at amplitude 1 and offset 0.
double XferMeasurement::NextNoise() {
    Seed = (Multiplier * Seed + Increment) % Modulus;
    return (static_cast<double>(Seed) / Modulus - 0.5) * ExAmplitude + ExOffset;
}

bool XferMeasurement::Step(double t) {
    if (MeasureState == Halted || t < NextSampleInstant) return true;
    // The sine leaves before the Armed step below, because StartSine goes straight to Collecting.
    if (Method == XferMethod::Sine) return SineStep(t);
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
    bool completed = false;
    // During the start delay nothing is sampled, but the sample clock runs on. Resetting Seed here
    // makes the first record after a delay use the same noise in every measurement.
    if (t < StartZeroEnd) {
        Excitation = ExOffset;
        // Later records of an average continue the noise: each gets fresh excitation.
        if (RecordsDone == 0) Seed = 0;
    } else {
        // GetExcitation returns the previous value until half a sample time after LastUpdateTime,
        // so the model sees the new one only midway between two samples.
        PrevExcitation = Excitation;
        LastUpdateTime = t;
        // In the end zero time the offset still goes through the filters, so the excitation
        // follows their response instead of jumping.
        double x = t < EndZeroStart ? NextNoise() : ExOffset;
        for (ExcitationSection& f : Filters)
            x = f.Filter(x);
        Excitation = x;
        for (const auto& c : Channels)
            c->Sample(SampleIndex);
        ++SampleIndex;
        if (SampleIndex >= Points) {
            RecordComplete();
            completed = MeasureState == Complete;
        }
    }
    // The instant advances from its nominal value rather than from t, so solver steps that do not
    // line up with the sample time add no drift. When the catch-up below applies, the next double
    // above t makes the following solver step due.
    NextSampleInstant += tSample;
    // A sample time shorter than a solver step must not hold simulated time still; longer
    // ones keep the running sum.
    if (NextSampleInstant <= t && Bench.Solver && tSample < Bench.Solver->FixedStep())
        NextSampleInstant = std::nextafter(t, HUGE_VAL);
    // The window shows the new curve once the sample that completed it has been taken.
    if (completed) Notify(OnComplete);
    return true;
}

void XferMeasurement::RecordComplete() {
    if (AveragedRecords() == 1) {
        MeasureState = Complete;
        return;
    }
    // The spectra must be ready before they are added, and the sum must be taken before MarkRaw
    // below gives the channels over to new samples.
    for (const auto& c : Channels)
        c->EnsureSpectrum(0);
    Sums[0].Add(Channels);
    if (++RecordsDone >= Averages) {
        MeasureState = Complete;
        return;
    }
    SampleIndex = 0;
    // Step has not yet advanced NextSampleInstant, hence the extra tSample. With 1024 points of
    // 0.001, a start delay of 0.4 and an end delay of 0.2, a record started at 0 takes its last
    // sample at 1.423; the next start zero ends at 1.824 and its end zero begins at 2.648.
    StartZeroEnd = NextSampleInstant + tSample + tStartDelay;
    EndZeroStart = Points * tSample + StartZeroEnd - tEndDelay;
    for (const auto& c : Channels)
        c->MarkRaw();
}

// The hook runs even if nothing was being measured, so refused starts and set-up changes also
// reach the window.
void XferMeasurement::Halt() {
    MeasureState = Halted;
    Sweep.Stop();
    Notify(OnHalt);
}

bool XferMeasurement::SampleTimeUsable() {
    if (tSample > 0) return true;
    ShowError("Sample Time must be > 0");
    Halt();
    return false;
}

bool XferMeasurement::Start() {
    if (Method == XferMethod::Sine) return StartSine();
    if (!SampleTimeUsable()) return false;
    double t0 = Bench.GetTime();
    MeasureState = Armed;
    // The first Step at or after the present time is therefore due, and it turns Armed into
    // Collecting.
    NextSampleInstant = t0;
    StartZeroEnd = t0 + tStartDelay;
    EndZeroStart = Points * tSample + StartZeroEnd - tEndDelay;
    for (const auto& c : Channels)
        c->MarkRaw();
    RecordsDone = 0;
    // The average is tied to the input selected now. Another output can be read from it later,
    // since it covers every channel, but after a change of input Averaged no longer accepts it.
    if (AveragedRecords() > 1)
        Sums[0].Reset(InputChannel, Channels.size(), static_cast<std::size_t>(Points));
    else
        Sums[0].Clear();
    return true;
}

bool XferMeasurement::SetSpectrum(bool on) {
    if (on == Spectrum) return true;
    Spectrum = on;
    for (const auto& c : Channels)
        c->Windowed = on;
    Notify(OnSpectrumChanged);
    // The mode is the noise measurement's; a sine sweep is not restarted by it.
    if (Method == XferMethod::Sine) return true;
    if (!SampleTimeUsable()) return false;
    // Step resets SampleIndex when it leaves Armed; the record count and the sums have to be
    // cleared here because Start is not called.
    MeasureState = Armed;
    RecordsDone = 0;
    Sums[0].Clear();
    // After a completed or halted measurement the sample clock stood still; catching it up
    // from the past would take the whole capture at one instant.
    double now = Bench.GetTime();
    if (NextSampleInstant < now) NextSampleInstant = now;
    return true;
}

void XferMeasurement::StoreToMemory(int slot) {
    // Slot 0 is the source, so it is refused as a target. The sums go along with the data, which
    // lets a memory keep its averaged gain, phase and coherence.
    if (slot < 1 || slot >= SlotCount) return;
    for (const auto& c : Channels)
        c->StoreData(slot);
    Sums[slot] = Sums[0];
}

bool XferMeasurement::SetOrder(int n) {
    if (n == Order) return true;
    // The halt precedes the range checks, so even a refused order ends the measurement; only the
    // present order leaves it running.
    Halt();
    if (n < MinOrder) {
        ShowError("Attempt to set Order < MinOrder");
        return false;
    }
    if (n > MaxOrder) {
        ShowError("Attempt to set Order > MaxOrder");
        return false;
    }
    Order = n;
    Points = 1 << n;
    for (const auto& c : Channels)
        c->SetOrder(n);
    // The averages of the memories are dropped too, because their bins belong to the old number of
    // points.
    for (RecordAverage& s : Sums)
        s.Clear();
    Notify(OnMemoriesCleared);
    return true;
}

bool XferMeasurement::SetTSample(double t) {
    if (t == tSample) return true;
    Halt();
    // Zero is accepted here; SampleTimeUsable refuses it when a noise measurement is to start.
    if (t < 0) {
        ShowError("Attempt to set TSample < 0");
        return false;
    }
    tSample = t;
    NextSampleInstant = Bench.GetTime();
    Notify(OnMemoriesCleared);
    return true;
}

bool XferMeasurement::SetTEndDelay(double t) {
    if (t < 0) {
        ShowError("Attempt to set tEndDelay < 0%");
        return false;
    }
    // The limit is the whole record, 1.024 s for 1024 points of 0.001. The record under way keeps
    // its EndZeroStart, so a new delay counts from the next record or start.
    if (t >= Points * tSample) {
        ShowError("Attempt to set tEndDelay >= 100% of Sample Time");
        return false;
    }
    tEndDelay = t;
    return true;
}

void XferMeasurement::SetTStartDelay(double t) {
    if (t < 0) {
        ShowError("Attempt to set TStartDelay < 0");
        return;
    }
    tStartDelay = t;
}

void XferMeasurement::SetExAmplitude(double a) {
    if (a < 0) {
        ShowError("Attempt to set Excitation Amplitude < 0");
        return;
    }
    ExAmplitude = a;
    // The present excitation is pulled into the new band at once: amplitude 1 around offset 0
    // allows -0.5 to 0.5. Refusing a negative amplitude also keeps the lower bound of the clamp
    // below the upper.
    Excitation = std::clamp(Excitation, ExOffset - a / 2, ExOffset + a / 2);
}

void XferMeasurement::SetExOffset(double o) {
    ExOffset = o;
    Excitation = std::clamp(Excitation, o - ExAmplitude / 2, o + ExAmplitude / 2);
}

bool XferMeasurement::AveragesInRange(double n) {
    // Written as a test for acceptance, this also refuses NaN, for which both comparisons are
    // false.
    if (n >= 1 && n <= MaxAverages) return true;
    ShowError("Averages must be from 1 to 64");
    return false;
}

bool XferMeasurement::SetAverages(int n) {
    if (!AveragesInRange(n)) return false;
    Averages = n;
    return true;
}

int XferMeasurement::ProgressPercent() const {
    if (MeasureState != Collecting) return 0;
    if (Method == XferMethod::Sine) return Sweep.ProgressPercent(BenchTime);
    // Every record of an average counts.
    const double record = Points * tSample + tStartDelay;
    // With four records of 1.424 s, one done and 512 of 1024 samples taken at 0.001, the result is
    // (1.424 + 0.912) * 100 / 5.696, or 41.
    const double total = AveragedRecords() * record;
    if (total <= 0) return 0;
    double remaining = (Points - SampleIndex) * tSample;
    return static_cast<int>((RecordsDone * record + (record - remaining)) * 100 / total);
}

bool XferMeasurement::Readable(int slot) const {
    return OutputChannel && (Spectrum || InputChannel) && !(slot == 0 && IsMeasuring());
}

bool XferMeasurement::Averaged(int slot) const {
    return !Spectrum && Readable(slot) && Sums[slot].Averages(InputChannel);
}

bool XferMeasurement::ReadsAverage(int slot, int k) const {
    return k >= 0 && k < Points && Averaged(slot);
}

// The result is Channels.size() when no output is selected; callers pass Readable first, which
// requires one.
std::size_t XferMeasurement::OutputPosition() const {
    std::size_t i = 0;
    while (i < Channels.size() && Channels[i].get() != OutputChannel)
        ++i;
    return i;
}

double XferMeasurement::BinCoherence(int slot, int k) {
    if (!Readable(slot)) return 0;
    if (!ReadsAverage(slot, k)) return 1;
    return Sums[slot].Coherence(OutputPosition(), k);
}

double XferMeasurement::PairGain(int slot, int k) {
    if (!Readable(slot)) return 0;
    if (ReadsAverage(slot, k)) return Sums[slot].Gain(OutputPosition(), k);
    double g = OutputChannel->GetGain(slot, k);
    if (Spectrum) return g;
    // Gains are in dB, so the difference is the ratio: an output at -6 and an input at -2 give -4.
    return g - InputChannel->GetGain(slot, k);
}

double XferMeasurement::PairPhase(int slot, int k) {
    if (!Readable(slot)) return 0;
    if (ReadsAverage(slot, k)) return Sums[slot].Phase(OutputPosition(), k);
    double p = OutputChannel->GetPhase(slot, k);
    if (Spectrum) return p;
    return p - InputChannel->GetPhase(slot, k);
}

double XferMeasurement::BinGain(int slot, int k) {
    return PairGain(slot, k);
}

double XferMeasurement::BinPhase(int slot, int k) {
    // An output at -200 and an input at 80 differ by -280, which wraps to 80.
    return BodeAxes::WrapPhase(PairPhase(slot, k));
}

double XferMeasurement::GetGainAt(int slot, double bin) {
    int i = static_cast<int>(bin);
    double v0 = PairGain(slot, i);
    double v1 = PairGain(slot, i + 1);
    // Bin 3.25 takes 0.75 of bin 3 and 0.25 of bin 4. The cast cuts toward zero, so bin must not
    // be negative.
    return (bin - i) * v1 + (i + 1 - bin) * v0;
}

double XferMeasurement::GetCoherenceAt(int slot, double bin) {
    int i = static_cast<int>(bin);
    return (bin - i) * BinCoherence(slot, i + 1) + (i + 1 - bin) * BinCoherence(slot, i);
}

double XferMeasurement::GetPhaseAt(int slot, double bin) {
    int i = static_cast<int>(bin);
    // Both neighbours are wrapped before they are blended, so a whole bin reads exactly as
    // BinPhase does.
    double v0 = BodeAxes::WrapPhase(PairPhase(slot, i));
    double v1 = BodeAxes::WrapPhase(PairPhase(slot, i + 1));
    return (bin - i) * v1 + (i + 1 - bin) * v0;
}
