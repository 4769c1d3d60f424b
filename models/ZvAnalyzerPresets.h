#pragma once
// Analyzer set-ups shared by the filter, feedback-resolution and resonance models; all of them
// record at most 2^13 samples and start at order 10.

class TZvXferF;
class ZvBenchTop;

namespace platform {
struct Form;
}

// No measurement preset: both buttons hidden, the first two variables selected.
TZvXferF* CreateFilterAnalyzer(platform::Form* owner, ZvBenchTop* bench);
// The "Closed" (vC to vF) and "Open" (vE to vF) measurements of a velocity loop.
TZvXferF* CreateLoopAnalyzer(platform::Form* owner, ZvBenchTop* bench, double tSample);
