#include "models/ZvModelParts.h"

#include "instruments/scope/TZvScopeF.h"
#include "instruments/wavegen/TZvWaveGenF.h"
#include "instruments/xfer/TZvXferF.h"

TZvXferF* CreateAnalogAnalyzer(platform::Form* owner, ZvBenchTop* bench, int order, double tSample,
                               const char* closedInput, const char* closedOutput,
                               const char* openInput, const char* openOutput) {
    auto* xfer = new TZvXferF(owner, 13, bench);
    xfer->SetOrder(order);
    xfer->SetTSample(tSample);
    xfer->SetChannelButton(1, "Closed", closedInput, closedOutput);
    xfer->SetChannelButton(2, "Open", openInput, openOutput);
    xfer->AutoFrequency();
    return xfer;
}

TZvWaveGenF* CreateCommandGenerator(platform::Form* owner, ZvBenchTop* bench) {
    return new TZvWaveGenF(owner, 50, 0, 0, 1, 50, 1, nullptr, bench);
}

TZvScopeF* CreateNormalScope(platform::Form* owner, ZvBenchTop* bench) {
    auto* scope = new TZvScopeF(owner, nullptr, 401, 802, "MainScope", bench);
    scope->SetNormalMode();
    return scope;
}

TZvScopeF* CreateAutoScope(platform::Form* owner, ZvBenchTop* bench, const char* triggerChannel) {
    auto* scope = new TZvScopeF(owner, nullptr, 401, 802, "MainScope", bench);
    scope->SetAutoMode();
    scope->SetTriggerChannel(triggerChannel);
    return scope;
}
