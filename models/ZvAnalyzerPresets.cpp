/*
 * Builds transfer-function analyzers for a form and a bench, differing in their sample time and
 * channel buttons.
 */
#include "models/ZvAnalyzerPresets.h"

#include "instruments/xfer/TZvXferF.h"

TZvXferF* CreateFilterAnalyzer(platform::Form* owner, ZvBenchTop* bench) {
    auto* xfer = new TZvXferF(owner, 13, bench);
    xfer->SetOrder(10);
    xfer->SetTSample(0.0005);
    xfer->EnableChannelButton(1, false);
    xfer->EnableChannelButton(2, false);
    xfer->AutoFrequency();
    return xfer;
}

TZvXferF* CreateLoopAnalyzer(platform::Form* owner, ZvBenchTop* bench, double tSample) {
    auto* xfer = new TZvXferF(owner, 13, bench);
    xfer->SetOrder(10);
    xfer->SetTSample(tSample);
    xfer->SetChannelButton(1, "Closed", "vC", "vF");
    xfer->SetChannelButton(2, "Open", "vE", "vF");
    // Called last, once the order, sample time and channels are set.
    xfer->AutoFrequency();
    return xfer;
}
