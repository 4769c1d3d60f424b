/*
 * Keeps a window for each instrument of a bench and passes the main window's commands on to them,
 * kind by kind. The private list owns the windows; the four public lists hold plain pointers to
 * the same objects. The constructor attaches the windows and puts its own functions into the
 * bench's CreateMeter and ShowInConstantViews, which refer back to this object. The destructor
 * takes them out again, so the bench must still exist at that point.
 */
#include "windows/ZvBenchWindows.h"

#include "core/ZvBenchTop.h"
#include "instruments/meter/MeterMeasurement.h"
#include "instruments/scope/ScopeAcquisition.h"
#include "instruments/wavegen/WaveSource.h"
#include "instruments/xfer/XferMeasurement.h"
#include "platform/MessageBoxes.h"
#include "windows/WindowArrangement.h"
#include "windows/meter/TZvMeterF.h"
#include "windows/scope/TZvScopeF.h"
#include "windows/wavegen/TZvWaveGenF.h"
#include "windows/xfer/TZvXferF.h"

namespace {
// The window of an instrument: its class's own window, or a plain one for another class.
std::unique_ptr<ZvInstrumentWindow> MakeWindow(ZvInstrument& i, platform::Form* owner) {
    // The bench's lists are walked as plain ZvInstrument pointers, so the run-time class decides
    // which window is made. The plain window at the end is not given the owner.
    if (auto* scope = dynamic_cast<ScopeAcquisition*>(&i))
        return std::make_unique<TZvScopeF>(*scope, owner);
    if (auto* xfer = dynamic_cast<XferMeasurement*>(&i))
        return std::make_unique<TZvXferF>(*xfer, owner);
    if (auto* meter = dynamic_cast<MeterMeasurement*>(&i))
        return std::make_unique<TZvMeterF>(*meter, owner);
    if (auto* source = dynamic_cast<WaveSource*>(&i))
        return std::make_unique<TZvWaveGenF>(*source, owner);
    return std::make_unique<ZvInstrumentWindow>(i);
}

template <class Window, class Engine>
Window* Find(const std::vector<ZvInstrumentWindow*>& windows, const Engine& engine) {
    // Instruments are compared by address, not by name. The cast gives null when the instrument
    // has only a plain window, so callers see the same result as for one without a window.
    for (ZvInstrumentWindow* w : windows)
        if (&w->Instrument == &engine) return dynamic_cast<Window*>(w);
    return nullptr;
}

// Walks the live list, so f must not add a window to that same list: growing the vector would
// invalidate the loop.
template <class F> void ForEach(const std::vector<ZvInstrumentWindow*>& windows, F f) {
    for (ZvInstrumentWindow* w : windows)
        f(*w);
}
} // namespace

// The bench's own CreateMeter is copied before the body replaces it, because both the wrapper
// below and the destructor need the original. Meters already on the bench are announced here
// through AttachMeter; the other kinds wait for Announce.
ZvBenchWindows::ZvBenchWindows(ZvBenchTop& bench, platform::Form* owner)
    : bench(bench), owner(owner), engineMeters(bench.CreateMeter) {
    for (ZvInstrument* i : bench.Scopes)
        Attach(*i, Scopes);
    for (ZvInstrument* i : bench.Xfers)
        Attach(*i, Xfers);
    for (ZvInstrument* i : bench.WaveGens)
        Attach(*i, WaveGens);
    for (ZvInstrument* i : bench.Meters)
        AttachMeter(*i);
    // A meter a file's records add gets its window as it is made, before its next record.
    if (engineMeters)
        bench.CreateMeter = [this](ZvBenchTop& b, const std::string& name) -> ZvInstrument* {
            // The bench's own function makes the meter and may decline with null, which is passed
            // on without a window.
            ZvInstrument* meter = engineMeters(b, name);
            if (meter) AttachMeter(*meter);
            return meter;
        };
    // Scopes is read when the function is called, not when it is set.
    bench.ShowInConstantViews = [this](const ZvConst& c) {
        ForEach(Scopes, [&](ZvInstrumentWindow& w) { w.SetConstRowText(c); });
    };
}

ZvBenchWindows::~ZvBenchWindows() {
    // Both functions captured this. They are removed in the destructor's body, which runs before
    // the windows and lists are destroyed.
    bench.ShowInConstantViews = nullptr;
    bench.CreateMeter = engineMeters;
}

ZvInstrumentWindow* ZvBenchWindows::Attach(ZvInstrument& instrument,
                                           std::vector<ZvInstrumentWindow*>& kind) {
    // The pointer put into kind stays good when the owning vector grows, since only the unique_ptr
    // moves and not the window it holds.
    windows.push_back(MakeWindow(instrument, owner));
    kind.push_back(windows.back().get());
    return kind.back();
}

ZvInstrumentWindow* ZvBenchWindows::AttachMeter(ZvInstrument& meter) {
    ZvInstrumentWindow* window = Attach(meter, Meters);
    // Meters come and go while the others stand: each is announced as it is made, in free
    // space beside the main window when its place would cover another window.
    if (owner) KeepClearOfOthers(window->Window, *owner);
    window->Announce();
    return window;
}

TZvMeterF* ZvBenchWindows::OpenMeter(const std::string& name) {
    // Tested before anything is made, so a refusal leaves the bench as it was.
    if (MeterBenchFull(bench)) {
        ShowError("Too many meters");
        return nullptr;
    }
    // Made directly and not through bench.CreateMeter, whose wrapper would attach a window of its
    // own before AttachMeter does.
    auto* meter = new MeterMeasurement(bench, UniqueMeterName(bench, name));
    // The static cast holds because MakeWindow answers a MeterMeasurement with a TZvMeterF.
    auto* window = static_cast<TZvMeterF*>(AttachMeter(*meter));
    window->SetShowSetup(true);
    return window;
}

void ZvBenchWindows::Announce() {
    for (const auto* kind : {&WaveGens, &Xfers, &Scopes, &Meters})
        ForEach(*kind, [](ZvInstrumentWindow& w) { w.Announce(); });
}

void ZvBenchWindows::Show() {
    for (const auto* kind : {&Scopes, &Xfers, &Meters, &WaveGens})
        ForEach(*kind, [](ZvInstrumentWindow& w) { w.ShowInstrument(); });
}

void ZvBenchWindows::Hide() {
    for (const auto* kind : {&Scopes, &Meters, &Xfers, &WaveGens})
        ForEach(*kind, [](ZvInstrumentWindow& w) { w.HideInstrument(); });
}

// Generators are not in this list, so their UpdateDisplay is not called from here.
void ZvBenchWindows::Refresh() {
    for (const auto* kind : {&Scopes, &Xfers, &Meters})
        ForEach(*kind, [](ZvInstrumentWindow& w) { w.UpdateDisplay(); });
}

void ZvBenchWindows::ShowAxisLabels(bool on) {
    for (const auto* kind : {&Scopes, &Xfers})
        ForEach(*kind, [on](ZvInstrumentWindow& w) { w.ShowAxisLabels(on); });
}

void ZvBenchWindows::Arrange(int left, int top, int width, int height) {
    WindowArrangement a = ArrangeWindowRects(
        static_cast<int>(Scopes.size()), static_cast<int>(Xfers.size()), left, top, width, height);
    // The arrangement has one rectangle per window, in list order, so k is valid in both lists.
    for (std::size_t k = 0; k < a.Scopes.size(); ++k) {
        const ZvRect& r = a.Scopes[k];
        Scopes[k]->Window.SetBounds(r.Left, r.Top, r.Width, r.Height);
        if (a.MoveCursorWindows) Scopes[k]->PlaceCursorWindow(r.Left, r.Top);
    }
    for (std::size_t k = 0; k < a.Xfers.size(); ++k) {
        const ZvRect& r = a.Xfers[k];
        // The bounds are set first because the upper plot's height is taken from the client height
        // that results: 440 gives 200. Without scopes the plot height is left alone.
        Xfers[k]->Window.SetBounds(r.Left, r.Top, r.Width, r.Height);
        if (!a.Scopes.empty())
            Xfers[k]->SetUpperPlotHeight(ArrangedUpperPlotHeight(Xfers[k]->Window.ClientHeight()));
    }
}

void ZvBenchWindows::SetScopeSizes(int w, int h) {
    ForEach(Scopes, [&](ZvInstrumentWindow& s) { s.Window.SetSize(w, h); });
}

void ZvBenchWindows::SetXferSizes(int w, int h) {
    ForEach(Xfers, [&](ZvInstrumentWindow& x) {
        x.Window.SetSize(w, h);
        // This share is taken from the requested height h, not from the client height as in
        // Arrange: 250 gives 90.
        x.SetUpperPlotHeight(SizedUpperPlotHeight(h));
    });
}

// Despite the name, several generators stand side by side or stacked, as WaveGenRects decides;
// with none the loop does nothing.
void ZvBenchWindows::CascadeWaveGens(int left, int top, int width, int height) {
    std::vector<ZvRect> rects =
        WaveGenRects(static_cast<int>(WaveGens.size()), left, top, width, height);
    for (std::size_t k = 0; k < rects.size(); ++k)
        WaveGens[k]->Window.SetBounds(rects[k].Left, rects[k].Top, rects[k].Width, rects[k].Height);
}

// The overload is chosen by the engine's class, which also selects the list to search.
TZvScopeF* ZvBenchWindows::WindowOf(const ScopeAcquisition& scope) const {
    return Find<TZvScopeF>(Scopes, scope);
}

TZvXferF* ZvBenchWindows::WindowOf(const XferMeasurement& xfer) const {
    return Find<TZvXferF>(Xfers, xfer);
}

TZvMeterF* ZvBenchWindows::WindowOf(const MeterMeasurement& meter) const {
    return Find<TZvMeterF>(Meters, meter);
}

TZvWaveGenF* ZvBenchWindows::WindowOf(const WaveSource& source) const {
    return Find<TZvWaveGenF>(WaveGens, source);
}

void ZvBenchWindows::ForEachModelWindow(
    const std::function<void(const char* kind, ZvInstrumentWindow&)>& f) {
    // Pairs each keyword with its list, and so fixes the order in which f sees the kinds: scopes,
    // analyzers, generators.
    const std::pair<const char*, const std::vector<ZvInstrumentWindow*>*> kinds[] = {
        {"Scope", &Scopes}, {"Xfer", &Xfers}, {"WaveGen", &WaveGens}};
    for (const auto& k : kinds)
        ForEach(*k.second, [&](ZvInstrumentWindow& w) { f(k.first, w); });
}
