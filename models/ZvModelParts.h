#pragma once
// Instrument set-ups shared by the models.

#include <span>

class TZvScopeF;
class TZvWaveGenF;
class TZvXferF;
class ZvBenchTop;

namespace platform {
struct Form;
}

// One measurement button of the analyzer: its caption and the pair it selects.
struct ZvMeasurement {
    const char* Caption;
    const char* Input;
    const char* Output;
};

// The "Closed" (vC to vF) and "Open" (vE to vF) measurements of a velocity loop.
extern const ZvMeasurement VelocityLoopMeasurements[2];

// Defines buttons 1, 2, ... as the given measurements.
void SetMeasurements(TZvXferF& xfer, std::span<const ZvMeasurement> measurements);
// An analyzer of the given largest order with its order and sample time, the measurement
// buttons defined (the others hidden), frequency axis fitted.
TZvXferF* CreateAnalyzer(platform::Form* owner, ZvBenchTop* bench, int maxOrder, int order,
                         double tSample, std::span<const ZvMeasurement> measurements);

// The generator as every model first creates it: a 50 Hz square of amplitude 1 with the plain
// caption, or with the name in the caption when one is given.
TZvWaveGenF* CreateGenerator(platform::Form* owner, ZvBenchTop* bench, const char* name = nullptr);
// That generator, set to the given frequency and amplitude.
TZvWaveGenF* CreateSquareSource(platform::Form* owner, ZvBenchTop* bench, double freqHz,
                                double amplitude, const char* name = nullptr);

enum class TriggerMode { Normal, Auto };

// "MainScope" (401 points, 802 samples of history) in the given trigger mode, triggered on the
// given channel; without one the trigger stays on the scope's default, the first shown variable.
TZvScopeF* CreateMainScope(platform::Form* owner, ZvBenchTop* bench, TriggerMode mode,
                           const char* triggerChannel = nullptr);
