#include "models/ZvModelParts.h"

#include "instruments/scope/TZvScopeF.h"
#include "instruments/wavegen/TZvWaveGenF.h"
#include "instruments/xfer/TZvXferF.h"

const ZvMeasurement VelocityLoopMeasurements[2] = {{"Closed", "vC", "vF"}, {"Open", "vE", "vF"}};

void SetMeasurements(TZvXferF& xfer, std::span<const ZvMeasurement> measurements) {
    int n = 1;
    for (const ZvMeasurement& m : measurements)
        xfer.SetChannelButton(n++, m.Caption, m.Input, m.Output);
}

TZvXferF* CreateAnalyzer(platform::Form* owner, ZvBenchTop* bench, int maxOrder, int order,
                         double tSample, std::span<const ZvMeasurement> measurements) {
    auto* xfer = new TZvXferF(owner, maxOrder, bench);
    xfer->SetOrder(order);
    xfer->SetTSample(tSample);
    SetMeasurements(*xfer, measurements);
    xfer->AutoFrequency();
    return xfer;
}

TZvWaveGenF* CreateGenerator(platform::Form* owner, ZvBenchTop* bench, const char* name) {
    return new TZvWaveGenF(owner, 50, 0, 0, 1, 50, 1, name, bench);
}

TZvWaveGenF* CreateSquareSource(platform::Form* owner, ZvBenchTop* bench, double freqHz,
                                double amplitude, const char* name) {
    auto* gen = CreateGenerator(owner, bench, name);
    gen->SetFreqHz(freqHz);
    gen->SetAmplitude(amplitude);
    return gen;
}

TZvScopeF* CreateMainScope(platform::Form* owner, ZvBenchTop* bench, TriggerMode mode,
                           const char* triggerChannel) {
    auto* scope = new TZvScopeF(owner, nullptr, 401, 802, "MainScope", bench);
    if (mode == TriggerMode::Auto)
        scope->SetAutoMode();
    else
        scope->SetNormalMode();
    if (triggerChannel) scope->SetTriggerChannel(triggerChannel);
    return scope;
}
