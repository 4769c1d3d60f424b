#pragma once
// What every instrument window has: it is attached to its engine on the bench from the moment
// it is made until it goes, keeps the records that are its own (placement, shown controls) and
// answers the main window (show, hide, refresh, axis labels, placing).

#include "core/ZvInstrument.h"
#include "platform/Controls.h"
#include "platform/Form.h"

#include <string>

class ZvConst;

class ZvInstrumentWindow : public ZvWindowRecords {
public:
    // Attached to instrument; the window starts where the instrument's placement puts it.
    explicit ZvInstrumentWindow(ZvInstrument& instrument);
    // Detached: the instrument keeps its window records itself again.
    ~ZvInstrumentWindow() override;
    ZvInstrumentWindow(const ZvInstrumentWindow&) = delete;
    ZvInstrumentWindow& operator=(const ZvInstrumentWindow&) = delete;

    // Draws what was acquired since the last refresh; a window that draws nothing lets a
    // waiting sweep go.
    virtual void UpdateDisplay() { Instrument.SweepShown(); }
    virtual void ShowInstrument() { Window.Show(); }
    virtual void HideInstrument() { Window.Hide(); }
    // Tells the toolkit of this window, as its own class.
    virtual void Announce() {}
    // Scopes: the constants grid's row of c shows c's ValueText.
    virtual void SetConstRowText(const ZvConst&) {}
    // Scopes and analyzers: the cursor read-out window, moved along with its window.
    virtual platform::Form* CursorWindow() { return nullptr; }
    // Puts the cursor read-out window at a place it then keeps when it is shown.
    virtual void PlaceCursorWindow(int left, int top) {
        if (platform::Form* w = CursorWindow()) w->Move(left, top);
    }
    // Analyzers: height in pixels of the upper plot area.
    virtual void SetUpperPlotHeight(int) {}
    // Scopes and analyzers: numbered axes in strips beside and under their plots, or none.
    virtual void ShowAxisLabels(bool) {}

    // The window's "Display" record, and the other records of its own.
    void WriteRecords(const std::string& key, std::ostream& file) override;
    void LoadRecord(const ZvFields& fields, const std::string& line) override;

    // Window placement as the "Display" record of every instrument kind stores it:
    // "wsNormal,height,left,top,width".
    std::string DisplayFields() const;
    // Applies a "Display" record, reporting a wrong field count or an unknown state as the
    // file messages do.
    void LoadDisplayFields(const ZvFields& fields, const std::string& line);

    ZvInstrument& Instrument;
    const std::string Name;
    platform::Form Window;
};

// The cursor buttons every plotting instrument has: "No Cursors" (down at the start), "One
// Cursor" and "Two Cursors", exclusive in group.
void SetUpCursorButtons(platform::ButtonGroup& group, platform::Button& none, platform::Button& one,
                        platform::Button& two);
