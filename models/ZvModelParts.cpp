/*
 * Builds the analyzer, generator and scope that models put on a bench, with common settings
 * applied. Each function creates its engine on the given bench, configures it and returns a raw
 * pointer for further adjustment.
 */
#include "models/ZvModelParts.h"

#include "blocks/ZvWave.h"
#include "instruments/scope/ScopeAcquisition.h"
#include "instruments/wavegen/WaveSource.h"

// The names must match the variables that CreateVelocityLoopVars creates.
const ZvMeasurement VelocityLoopMeasurements[2] = {{"Closed", "vC", "vF", ZvLoopKind::Closed},
                                                   {"Open", "vE", "vF", ZvLoopKind::Open}};

void SetMeasurements(XferMeasurement& xfer, std::span<const ZvMeasurement> measurements) {
    // Pair numbers start at 1, so the first span element becomes pair 1; an empty span defines
    // none.
    int n = 1;
    for (const ZvMeasurement& m : measurements)
        xfer.SetPair(n++, m.Caption, m.Input, m.Output, m.Loop);
}

XferMeasurement* CreateAnalyzer(ZvBenchTop* bench, int maxOrder, int order, double tSample,
                                std::span<const ZvMeasurement> measurements) {
    // The bench is dereferenced here, so it must not be null.
    auto* xfer = new XferMeasurement(*bench, maxOrder);
    xfer->SetOrder(order);
    xfer->SetTSample(tSample);
    SetMeasurements(*xfer, measurements);
    xfer->AutoFrequency();
    return xfer;
}

ZvWave* CreateGenerator(ZvBenchTop* bench, const char* name) {
    // Only the address of the inner waveform block is handed out, so callers never hold the
    // WaveSource itself.
    return &(new WaveSource(bench, 50, 0, 0, 1, 50, 1, name))->Wave();
}

ZvWave* CreateSquareSource(ZvBenchTop* bench, double freqHz, double amplitude, const char* name) {
    ZvWave* wave = CreateGenerator(bench, name);
    wave->SetFreqHz(freqHz);
    wave->SetAmplitude(amplitude);
    return wave;
}

ScopeAcquisition* CreateMainScope(ZvBenchTop* bench, TriggerMode mode, const char* triggerChannel) {
    auto* scope = new ScopeAcquisition(bench, nullptr, 401, 802, "MainScope");
    if (mode == TriggerMode::Auto)
        scope->SetAutoMode();
    else
        scope->SetNormalMode();
    if (triggerChannel) scope->SetTriggerChannel(triggerChannel);
    return scope;
}
