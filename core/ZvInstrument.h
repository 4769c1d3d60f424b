#pragma once
// What the bench needs of an instrument window (scope, FFT analyzer, meter, waveform
// generator). Each kind overrides the hooks that apply to it; the rest do nothing.

#include "platform/Controls.h"
#include "platform/Form.h"

#include <iosfwd>
#include <string>
#include <vector>

using ZvFields = std::vector<std::string>;

class ZvConst;

class ZvInstrument {
public:
    explicit ZvInstrument(std::string name) : Name(std::move(name)) {}
    virtual ~ZvInstrument() = default;

    // Simulated time of the next wanted sample; negative when the instrument wants none.
    virtual double NextSampleTime() { return -1.0; }
    // Samples if due at time t; false asks the run to stop.
    virtual bool Step(double) { return true; }
    // Draws what was acquired since the last refresh.
    virtual void UpdateDisplay() {}
    virtual void ShowInstrument() { Window.Show(); }
    virtual void HideInstrument() { Window.Hide(); }
    virtual void SaveRecords(std::ostream&) {}
    virtual void LoadRecord(const ZvFields&, const std::string&, bool) {}
    // A file's records have all been applied: settings that depend on one another are
    // settled here, since a file may give them in any order.
    virtual void RecordsLoaded() {}

    // Scopes: a completed sweep is waiting to be drawn.
    virtual bool SweepPending() const { return false; }
    // Scopes: leave a stopped state when the user presses Run.
    virtual void ResumeIfStopped() {}
    // Scopes: the constants grid's row of c shows c's ValueText.
    virtual void SetConstRowText(const ZvConst&) {}
    // Scopes: the cursor read-out window, moved along with the scope.
    virtual platform::Form* CursorWindow() { return nullptr; }
    // Scopes: puts the cursor read-out window at a place it then keeps when it is shown.
    virtual void PlaceCursorWindow(int left, int top) {
        if (platform::Form* w = CursorWindow()) w->Move(left, top);
    }
    // FFT analyzers: the Run button is down.
    virtual bool IsRunning() const { return false; }
    // FFT analyzers: height in pixels of the upper plot area.
    virtual void SetUpperPlotHeight(int) {}
    // Scopes and analyzers: numbered axes in strips beside and under their plots, or none.
    virtual void ShowAxisLabels(bool) {}

    // Tells the toolkit of this instrument's window, as its own class.
    virtual void Announce() {}

    // Window placement as the "Display" record of every instrument kind stores it.
    using WindowStates = platform::WindowState;
    // "wsNormal,height,left,top,width"
    std::string DisplayFields() const;
    // Applies a "Display" record (kind, name, "Display", state, height, left, top, width),
    // reporting a wrong field count or an unknown state as the file messages do.
    void LoadDisplayFields(const ZvFields& fields, const std::string& line);

    std::string Name;
    platform::Form Window;
};

// The cursor buttons every plotting instrument has: "No Cursors" (down at the start), "One
// Cursor" and "Two Cursors", exclusive in group.
void SetUpCursorButtons(platform::ButtonGroup& group, platform::Button& none,
                        platform::Button& one, platform::Button& two);
