#pragma once
// Instrument set-ups shared by the models: the engines they put on their benches.

#include "instruments/xfer/XferMeasurement.h"

#include <span>

class ScopeAcquisition;
class ZvBenchTop;
class ZvWave;

// One measurement pair of the analyzer: the caption of its button, the pair it selects and
// which form of the loop it measures.
struct ZvMeasurement {
    const char* Caption;
    const char* Input;
    const char* Output;
    ZvLoopKind Loop;
};

// The "Closed" (vC to vF) and "Open" (vE to vF) measurements of a velocity loop.
extern const ZvMeasurement VelocityLoopMeasurements[2];

// Defines pairs 1, 2, ... as the given measurements.
void SetMeasurements(XferMeasurement& xfer, std::span<const ZvMeasurement> measurements);
// An analyzer of the given largest order with its order and sample time, the measurement
// pairs defined (the others hidden), frequency axis fitted.
XferMeasurement* CreateAnalyzer(ZvBenchTop* bench, int maxOrder, int order, double tSample,
                                std::span<const ZvMeasurement> measurements);

// The generator as every model first creates it: a 50 Hz square of amplitude 1, named
// "MainWaveGen" or by the name given. Returns its waveform block, which the equations read.
ZvWave* CreateGenerator(ZvBenchTop* bench, const char* name = nullptr);
// That generator, set to the given frequency and amplitude.
ZvWave* CreateSquareSource(ZvBenchTop* bench, double freqHz, double amplitude,
                           const char* name = nullptr);

enum class TriggerMode { Normal, Auto };

// "MainScope" (401 points, 802 samples of history) in the given trigger mode, triggered on the
// given channel; without one the trigger stays on the scope's default, the first shown variable.
ScopeAcquisition* CreateMainScope(ZvBenchTop* bench, TriggerMode mode,
                                  const char* triggerChannel = nullptr);
