#pragma once
// Sampled blocks: difference equations stepped by the model once per sample of their clock,
// holding their outputs in between. The clock is a stage object that raises its flag at the
// first stage that reaches the next sample instant; the model sees the flag at the stage after.
// The setters that retune a block are out of line: they run rarely, call the maths library
// anyway, and inlined they would be copied into every stage of the models' compiled loops.

#include "core/ZvLibraryClass.h"

#include <vector>

class ZvBenchTop;
class ZvConst;
class ZvDLibraryClass;

class ZvDController final : public ZvLibraryClass {
public:
    ZvDController(ZvBenchTop* bench, double tSample);
    // Deletes every registered block.
    ~ZvDController() override;
    ZvDController(const ZvDController&) = delete;
    ZvDController& operator=(const ZvDController&) = delete;

    void Calc(double t) override {
        if (NextTime <= t) {
            SampleFlag = true;
            NextTime += TSample;
        } else {
            SampleFlag = false;
        }
    }
    // Re-times the clock and re-tunes every block; the instant already scheduled stays.
    [[gnu::noinline]] void SetTSample(double tSample);
    double GetTSample() const { return TSample; }
    double SamplePeriod() const override { return TSample; }
    bool IsSampleTime() const { return SampleFlag; }
    // Called by the blocks' constructors; the clock owns them from then on.
    void AddBlock(ZvDLibraryClass* block) { Blocks.push_back(block); }

    double NextTime = 0.0;
    double TSample;
    bool SampleFlag = false;
    std::vector<ZvDLibraryClass*> Blocks;
    ZvBenchTop* Bench;
};

class ZvDLibraryClass {
public:
    // One sample of input x; returns the new output.
    virtual double Calc(double x) = 0;
    // Recomputes the coefficients from the parameters and the clock's sample period.
    virtual void UpdateCoefficients() {}
    // Virtual so the clock can delete its blocks through this base.
    virtual ~ZvDLibraryClass() = default;
    ZvDLibraryClass(const ZvDLibraryClass&) = delete;
    ZvDLibraryClass& operator=(const ZvDLibraryClass&) = delete;

    ZvDController* Clock;

protected:
    // Registers with the clock unless it is null.
    explicit ZvDLibraryClass(ZvDController* clock);
};

// Exact discretisation of w/(s + w) for an input held over the sample.
class ZvDLowPass1 final : public ZvDLibraryClass {
public:
    ZvDLowPass1(ZvDController* clock, double freqHz, double initial);
    [[gnu::noinline]] void SetFreq(double freqHz);
    double Calc(double x) override {
        Y = B0 * x - A1 * Y;
        return Y;
    }
    void UpdateCoefficients() override;

    double B0 = 0.0;
    double A1 = 0.0;
    double Y;
    double W;
};

// The second-order section shared by the sampled low-pass and notch.
class ZvDSecondOrder : public ZvDLibraryClass {
public:
    double Calc(double x) override {
        double y = B0 * x + B1 * X1 + B2 * X2 - A1 * Y1 - A2 * Y2;
        Y2 = Y1;
        Y1 = y;
        X2 = X1;
        X1 = x;
        return y;
    }

    double B0 = 0.0;
    double B1 = 0.0;
    double B2 = 0.0;
    double A1 = 0.0;
    double A2 = 0.0;
    double Y1;
    double Y2;
    double X1 = 0.0;
    double X2 = 0.0;
    double W;

protected:
    ZvDSecondOrder(ZvDController* clock, double w, double initial)
        : ZvDLibraryClass(clock), Y1(initial), Y2(initial), W(w) {}
};

// Pole-zero matched w^2/(s^2 + 2 zeta w s + w^2), unity gain at zero frequency.
class ZvDLowPass2 final : public ZvDSecondOrder {
public:
    ZvDLowPass2(ZvDController* clock, double freqHz, double zeta, double initial);
    [[gnu::noinline]] void SetFreq(double freqHz);
    [[gnu::noinline]] void SetZeta(double zeta);
    void UpdateCoefficients() override;

    double Zeta;
};

// Pole pair over zero pair, pole-zero matched, unity gain at zero frequency.
class ZvDNotch final : public ZvDSecondOrder {
public:
    // Poles and zeros at freqHz, zero damping 0.
    ZvDNotch(ZvDController* clock, double freqHz, double zeta, double initial);
    ZvDNotch(ZvDController* clock, double poleFreqHz, double poleZeta, double zeroFreqHz,
             double zeroZeta, double initial);
    [[gnu::noinline]] void SetFreq(double freqHz);
    [[gnu::noinline]] void SetZeroFreq(double freqHz);
    // Sets the pole damping and puts the zero damping back to 0.
    [[gnu::noinline]] void SetZeta(double zeta);
    void UpdateCoefficients() override;

    double WZ;
    double ZetaP;
    double ZetaZ;
};

// e^(-k T) for the controllers, recomputed only when k or T differs from the last call, so a
// gain read at every sample costs an exponential only when it was re-tuned.
struct ZvCachedDecay {
    double Of(double k, double t);

    double Value = 0.0;
    double K = 0.0;
    double T = 0.0;
    bool Valid = false;
};

// Sampled PID with a command filter that splits the command between the proportional path
// and the integrator, a filtered derivative, output limit and anti-wind-up.
class ZvDPid final : public ZvDLibraryClass {
public:
    ZvDPid(ZvDController* clock, ZvConst* kVI, ZvConst* kVP, ZvConst* kVD, ZvConst* kVFR,
           ZvConst* fDHz, double sat, double windupFactor);
    double Calc(double) override { return 0.0; }
    // One controller sample; returns the limited output.
    double Calc(double command, double feedback, double addend);

    double Error = 0.0;
    ZvConst* KVI;
    ZvConst* KVP;
    ZvConst* KVD;
    ZvConst* KVFR;
    ZvConst* FD;
    double CmdFilt = 0.0;
    double Sat;
    double WindupFactor;
    double Integral = 0.0;
    double Deriv = 0.0;
    double ErrorPrev = 0.0;

private:
    // False when a constructor argument was null: Calc then does nothing and returns 0.
    bool Usable;
    ZvCachedDecay CmdDecay;
    ZvCachedDecay DerivDecay;
};

// Sampled PI with a command pre-filter (kf s + KVI)/(s + KVI) in plus mode.
class ZvDPiPlus : public ZvDLibraryClass {
public:
    ZvDPiPlus(ZvDController* clock, ZvConst* kVI, ZvConst* kVP, ZvConst* kVFR, double sat,
              double windupFactor);
    double Calc(double) override { return 0.0; }
    // One controller sample; returns the limited output.
    double Calc(double command, double feedback, double addend);

    ZvConst* KVI;
    ZvConst* KVP;
    ZvConst* KVFR;
    double Sat;
    double WindupFactor;
    double Integral = 0.0;
    double CmdPrev = 0.0;
    double CmdFilt = 0.0;
    bool PlusMode;
    double Error = 0.0;

protected:
    ZvDPiPlus(ZvDController* clock, ZvConst* kVI, ZvConst* kVP, ZvConst* kVFR, double sat,
              double windupFactor, bool plusMode);

private:
    bool Usable;
};

// Plain sampled PI: the command goes straight into the error.
class ZvDPi final : public ZvDPiPlus {
public:
    ZvDPi(ZvDController* clock, ZvConst* kVI, ZvConst* kVP, double sat, double windupFactor);
};
