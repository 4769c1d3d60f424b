#pragma once
// The windows of one bench: a window attached to every instrument the model put on it, and to
// every meter a file or the user adds later. The desktop makes one for the current model and
// drops it before the model goes; the engines go on without it (the command line and Python
// never make one).

#include "windows/ZvInstrumentWindow.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class MeterMeasurement;
class ScopeAcquisition;
class TZvMeterF;
class TZvScopeF;
class TZvWaveGenF;
class TZvXferF;
class WaveSource;
class XferMeasurement;
class ZvBenchTop;

namespace platform {
struct Form;
}

class ZvBenchWindows {
public:
    // owner is the main window, which the instrument windows belong to.
    ZvBenchWindows(ZvBenchTop& bench, platform::Form* owner);
    // The windows go; the bench's instruments keep their window records themselves again.
    ~ZvBenchWindows();
    ZvBenchWindows(const ZvBenchWindows&) = delete;
    ZvBenchWindows& operator=(const ZvBenchWindows&) = delete;

    // Tells the toolkit of every window (once each), before they are shown.
    void Announce();
    void Show();
    void Hide();
    // Draws what every instrument acquired since the last refresh.
    void Refresh();
    void ShowAxisLabels(bool on);
    // Scopes and analyzers share the area, generators are cascaded in a band of their own.
    void Arrange(int left, int top, int width, int height);
    void CascadeWaveGens(int left, int top, int width, int height);
    void SetScopeSizes(int w, int h);
    void SetXferSizes(int w, int h);

    // A meter named name (made unique on the bench) with its window open on its set-up pages;
    // null after "Too many meters" on a full bench.
    TZvMeterF* OpenMeter(const std::string& name);
    // A window for a meter just put on the bench, announced to the toolkit.
    ZvInstrumentWindow* AttachMeter(ZvInstrument& meter);

    ZvBenchTop& Bench() { return bench; }
    platform::Form* Owner() const { return owner; }

    // The window of an instrument of the bench; null for one without a window.
    TZvScopeF* WindowOf(const ScopeAcquisition& scope) const;
    TZvXferF* WindowOf(const XferMeasurement& xfer) const;
    TZvMeterF* WindowOf(const MeterMeasurement& meter) const;
    TZvWaveGenF* WindowOf(const WaveSource& source) const;

    // Every window the model itself makes, with the keyword of its records (meters are made
    // later, each under a name of its own).
    void ForEachModelWindow(const std::function<void(const char* kind, ZvInstrumentWindow&)>& f);

    // In the bench's order of each kind. An instrument of a class without a window class of its
    // own gets a plain window, which only has a place.
    std::vector<ZvInstrumentWindow*> Scopes;
    std::vector<ZvInstrumentWindow*> Xfers;
    std::vector<ZvInstrumentWindow*> Meters;
    std::vector<ZvInstrumentWindow*> WaveGens;

private:
    ZvInstrumentWindow* Attach(ZvInstrument& instrument, std::vector<ZvInstrumentWindow*>& kind);

    ZvBenchTop& bench;
    platform::Form* owner;
    std::vector<std::unique_ptr<ZvInstrumentWindow>> windows;
    std::function<ZvInstrument*(ZvBenchTop&, const std::string&)> engineMeters;
};
