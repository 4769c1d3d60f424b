#pragma once
// The analyzer's cursor read-out window "DSA Cursors": five radio buttons choose the trace the
// cursors read, and a grid shows frequency, gain and phase at each cursor.

#include "platform/Canvas.h"
#include "platform/Controls.h"
#include "platform/Form.h"

#include <span>

class TZvXferCursorF {
public:
    static constexpr int SlotCount = 5;
    static constexpr int MaxColumns = 3;
    static constexpr int TitleColumnWidth = 80;
    static constexpr int DefaultColumnWidth = 64;

    TZvXferCursorF();
    // The radio buttons call back into this object.
    TZvXferCursorF(const TZvXferCursorF&) = delete;
    TZvXferCursorF& operator=(const TZvXferCursorF&) = delete;

    platform::RadioButton& SlotButton(int slot);
    // Title column 80 pixels wide, 3 rows, and the three row titles.
    void WriteRowTitles();
    // Columns for one or two cursors; cells already written are kept.
    void SetColumnCount(int columns);
    // Rows after the three, with their titles: "Coherence" for a trace that is an average
    // shown with its coherence, and a loop's readings. Cells of rows that stay are kept.
    void SetExtraRows(std::span<const char* const> titles);
    // The columns shown side by side, with their grid lines and border.
    int FittingClientWidth() const { return FittingClientWidth(SGDisplay.ColCount); }
    int FittingClientWidth(int columns) const;
    // Makes slot the one the cursors read and checks its radio button alone.
    void SelectSlot(int slot);

    void RBColorCurrentClick() { SelectSlot(0); }
    void RBColor1Click() { SelectSlot(1); }
    void RBColor2Click() { SelectSlot(2); }
    void RBColor3Click() { SelectSlot(3); }
    void RBColor4Click() { SelectSlot(4); }

    platform::Form Window;
    // Drawn in the colour (Colour) of the trace each stands for.
    platform::RadioButton RBColorCurrent, RBColor1, RBColor2, RBColor3, RBColor4;
    platform::RadioSet Slots;
    platform::StringGrid SGDisplay;
    // Widths of the grid's columns in pixels; the user may change them.
    int GridLineWidth = 1;
    int SelectedSlot = 0;
    // It has a place of its own: it was shown once, beside its analyzer.
    bool Placed = false;
    // After a radio button chose another trace.
    platform::Event SlotSelected;
};
