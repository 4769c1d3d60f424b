#pragma once
// Instrument set-ups shared by the analog PI and the sampling-effect models.

class TZvScopeF;
class TZvWaveGenF;
class TZvXferF;
class ZvBenchTop;

namespace platform {
struct Form;
}

// The analyzer of the analog loops: largest order 13, the given order and sample time, the
// "Closed" and "Open" measurement buttons, frequency axis fitted.
TZvXferF* CreateAnalogAnalyzer(platform::Form* owner, ZvBenchTop* bench, int order, double tSample,
                               const char* closedInput, const char* closedOutput,
                               const char* openInput, const char* openOutput);
// The command generator as every model first creates it: a 50 Hz square of amplitude 1 with
// the plain caption; the models then set their own frequency, amplitude or waveform.
TZvWaveGenF* CreateCommandGenerator(platform::Form* owner, ZvBenchTop* bench);
// "MainScope" (401 points, 802 samples of history, its own trigger) in normal mode; the
// trigger channel stays the scope's default, the first shown variable.
TZvScopeF* CreateNormalScope(platform::Form* owner, ZvBenchTop* bench);
// "MainScope" in auto mode, triggered on the given channel.
TZvScopeF* CreateAutoScope(platform::Form* owner, ZvBenchTop* bench, const char* triggerChannel);
