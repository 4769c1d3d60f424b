// Cursors of the analyzer: the "DSA Cursors" read-out window, cursor lines and dragging, and
// the find functions that move cursor 1 to a level or an extreme of the selected trace.

#include "windows/xfer/TZvXferF.h"

#include "core/ZvUtils.h"
#include "instruments/xfer/BodeAxes.h"
#include "platform/MessageBoxes.h"
#include "windows/WindowArrangement.h"

#include <cctype>
#include <cstdlib>
#include <utility>

namespace {

// Lets the user read the selected trace at one or two screen columns. The cursors are held as
// pixel columns, Cursor1X and Cursor2X, and become a frequency and then a fractional bin only when
// a value is wanted, so a cursor that stays put reads another frequency once the range or plot
// width changes. Drags and finds move the columns, and ShowCursorReadout fills the window's grid
// from them. The two-cursor button and the end of a drag sort the columns, because Find walks from
// the first to the second. One slot number indexes buttons, trace boxes, colours and measurement,
// so this table's order matters.
constexpr platform::RadioButton TZvXferCursorF::*SlotButtonMembers[TZvXferCursorF::SlotCount] = {
    &TZvXferCursorF::RBColorCurrent, &TZvXferCursorF::RBColor1, &TZvXferCursorF::RBColor2,
    &TZvXferCursorF::RBColor3, &TZvXferCursorF::RBColor4};

// Changes the grid's size the way the toolkit's grid does: cells inside the new size stay.
void ResizeKeepingCells(platform::StringGrid& grid, int cols, int rows) {
    // An unchanged size returns before Notify, so the read-out can ask for its size on every
    // refresh without repainting the grid.
    if (grid.ColCount == cols && grid.RowCount == rows) return;
    // Cells is held column by column: the outer resize sets the columns, the inner one the rows of
    // each, new columns included.
    grid.Cells.resize(cols);
    for (auto& column : grid.Cells)
        column.resize(rows);
    grid.ColCount = cols;
    grid.RowCount = rows;
    grid.Notify();
}

std::string Lower(std::string s) {
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char can hold.
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

} // namespace

TZvXferCursorF::TZvXferCursorF() {
    Window.Caption = "DSA Cursors";
    Window.StayOnTop = true;
    for (int slot = 0; slot < SlotCount; ++slot) {
        // Only slot 0, the current measurement, can be picked at the start; the other buttons
        // begin disabled.
        SlotButton(slot).Enabled = slot == 0;
        SlotButton(slot).Checked = slot == 0;
        Slots.Add(SlotButton(slot));
    }
    RBColorCurrent.OnClick = [this] { RBColorCurrentClick(); };
    RBColor1.OnClick = [this] { RBColor1Click(); };
    RBColor2.OnClick = [this] { RBColor2Click(); };
    RBColor3.OnClick = [this] { RBColor3Click(); };
    RBColor4.OnClick = [this] { RBColor4Click(); };
    SGDisplay.SetSize(2, 3);
    // Widths are set for MaxColumns although the grid starts with two, so FittingClientWidth can
    // measure columns that do not exist yet. WriteRowTitles must follow, since it replaces the
    // default width of column 0.
    SGDisplay.ColWidths.assign(MaxColumns, DefaultColumnWidth);
    WriteRowTitles();
}

// The slot is not checked: it must lie in 0 to SlotCount - 1.
platform::RadioButton& TZvXferCursorF::SlotButton(int slot) {
    return this->*SlotButtonMembers[slot];
}

// Also cuts the grid back to its three fixed rows. Coherence and loop rows are dropped here, and
// the next ShowCursorReadout adds them again with fresh values.
void TZvXferCursorF::WriteRowTitles() {
    SGDisplay.SetColWidth(0, TitleColumnWidth);
    ResizeKeepingCells(SGDisplay, SGDisplay.ColCount, 3);
    SGDisplay.SetCell(0, 0, "Freq (Hz)");
    SGDisplay.SetCell(0, 1, "Gain (dB)");
    SGDisplay.SetCell(0, 2, "Phase (deg)");
}

// Puts the titles below the three fixed rows, so titles[0] lands in row 3. An empty span leaves
// just the fixed rows.
void TZvXferCursorF::SetExtraRows(std::span<const char* const> titles) {
    ResizeKeepingCells(SGDisplay, SGDisplay.ColCount, 3 + static_cast<int>(titles.size()));
    for (std::size_t i = 0; i < titles.size(); ++i)
        SGDisplay.SetCell(0, 3 + static_cast<int>(i), titles[i]);
}

void TZvXferCursorF::SetColumnCount(int columns) {
    ResizeKeepingCells(SGDisplay, columns, SGDisplay.RowCount);
}

// Adds up the column widths, stopping at MaxColumns, plus a fixed allowance for grid lines and
// border that does not depend on the column count.
int TZvXferCursorF::FittingClientWidth(int columns) const {
    int width = 0;
    for (int i = 0; i < columns && i < MaxColumns; ++i)
        width += SGDisplay.ColWidth(i);
    return width + 3 * GridLineWidth + 4;
}

void TZvXferCursorF::SelectSlot(int slot) {
    // Stored before the buttons change and SlotSelected fires, so that a handler reading
    // SelectedSlot sees the new slot.
    SelectedSlot = slot;
    for (int i = 0; i < SlotCount; ++i)
        SlotButton(i).SetChecked(i == slot);
    platform::Fire(SlotSelected);
}

// Uses the gain plot's width for both plots, as the drawing code does, so one column means the
// same frequency on either of them.
double TZvXferF::ColumnFrequency(int x) const {
    return BodeAxes::ColumnFrequency(x, Measurement.FreqMin, Measurement.FreqMax,
                                     GainScreen->Width());
}

// Turns a frequency into a fractional bin and leaves bin untouched when it returns false. With
// 1000 points at 0.001 s the record lasts 1 s, so 1 Hz to 500 Hz is readable and 12.5 Hz gives bin
// 12.5.
bool TZvXferF::ReadableFrequency(double f, double& bin) const {
    if (!(Measurement.tSample > 0)) return false;
    // Written as a negated range test so that a NaN frequency is refused too.
    if (!(f >= 1 / (Measurement.Points * Measurement.tSample) && f <= 0.5 / Measurement.tSample))
        return false;
    bin = f * Measurement.tSample * Measurement.Points;
    return true;
}

// Rebuilds the read-out from the cursor columns. UpdateDisplay calls it on each refresh, redraw or
// not, so the numbers follow a cursor while it is being dragged.
void TZvXferF::ShowCursorReadout() {
    if (CursorMode != 1 && CursorMode != 2) return;
    Cursors.SetColumnCount(CursorMode + 1);
    const int width = Cursors.FittingClientWidth();
    // Resizes only on a real change, since this runs at every refresh.
    if (Cursors.Window.Width != width) Cursors.Window.SetSize(width, Cursors.Window.Height);
    const int slot = Cursors.SelectedSlot;
    const bool coherence = CBCoherence.Visible && CBCoherence.Checked &&
                           Measurement.MeasureState == XferMeasurement::Complete &&
                           Measurement.Averaged(slot);
    const ZvLoopKind loop = Annotations && SlotReadable(slot) ? PairLoop() : ZvLoopKind::None;
    std::vector<const char*> titles;
    if (coherence) titles.push_back("Coherence");
    // First row of the loop figures: 3 without coherence, 4 with it.
    const int loopRow = 3 + static_cast<int>(titles.size());
    const std::span<const char* const> loopTitles = LoopRowTitles(loop);
    titles.insert(titles.end(), loopTitles.begin(), loopTitles.end());
    Cursors.SetExtraRows(titles);
    for (int n = 1; n <= CursorMode; ++n) {
        const int x = n == 1 ? Cursor1X : Cursor2X;
        const double f = ColumnFrequency(x);
        double bin = 0;
        if (Measurement.MeasureState == XferMeasurement::Complete && GainScreen->Width() > 0 &&
            ReadableFrequency(f, bin)) {
            Cursors.SGDisplay.SetCell(n, 0, FormatNumber(f));
            Cursors.SGDisplay.SetCell(n, 1, FormatNumber(Measurement.GetGainAt(slot, bin)));
            Cursors.SGDisplay.SetCell(n, 2, FormatNumber(Measurement.GetPhaseAt(slot, bin)));
            if (coherence)
                Cursors.SGDisplay.SetCell(n, 3,
                                          FormatNumber(Measurement.GetCoherenceAt(slot, bin)));
        } else {
            // Fills the fixed rows and the coherence row if there is one; rows from loopRow on are
            // left to ShowLoopReadout.
            for (int row = 0; row < loopRow; ++row)
                Cursors.SGDisplay.SetCell(n, row, "Unavailable");
        }
    }
    ShowLoopReadout(loop, loopRow);
}

// Called at the end of DrawGrid, so the lines lie over the grid and under the curves drawn later.
// Their colour tells which trace is being read.
void TZvXferF::DrawCursorLines(ZvXferPlot& plot) {
    platform::Canvas* c = plot.Canvas;
    if (!c || CursorMode < 1) return;
    const int h = c->Height();
    c->Style = platform::PenStyle::Solid;
    c->PenWidth = 2;
    c->PenColour = TraceColours[Cursors.SelectedSlot];
    c->MoveTo(Cursor1X, 0);
    c->LineTo(Cursor1X, h);
    if (CursorMode == 2) {
        c->MoveTo(Cursor2X, 1);
        c->LineTo(Cursor2X, h - 1);
    }
}

// Any n is accepted: zero or less turns the cursors off, two or more means two. The hidden-trace
// note appears only when the window opens, not on a change from one cursor to two.
void TZvXferF::SetCursorMode(int n) {
    if (n <= 0) {
        CursorMode = 0;
        Cursors.Window.Hide();
    } else {
        CursorMode = n >= 2 ? 2 : 1;
        if (!Cursors.Window.Visible) {
            ShowCursorWindow();
            if (!TraceBox(Cursors.SelectedSlot).Checked) ShowNote("Cursor waveform is not showing");
        }
    }
    Redraw = true;
}

void TZvXferF::ShowCursorWindow() {
    // Room for the widest read-out (two cursors), so that a second cursor widens the window
    // without covering the analyzer.
    PlaceBeside(Cursors.Window, Cursors.Placed, Window,
                Cursors.FittingClientWidth(TZvXferCursorF::MaxColumns), Cursors.Window.Height);
    Cursors.Window.Show();
}

// Changes only how the buttons look; the caller sets the mode itself, as SBFindClick does.
void TZvXferF::PressCursorButton(platform::Button& down) {
    for (platform::Button* b : {&SBNoCursors, &SBOneCursor, &SBTwoCursors})
        b->SetDown(b == &down);
}

void TZvXferF::SBNoCursorsClick() {
    SetCursorMode(0);
}

void TZvXferF::SBOneCursorClick() {
    SetCursorMode(1);
}

void TZvXferF::SBTwoCursorsClick() {
    SetCursorMode(2);
    // With a single cursor, cursor 1 may have been moved past the stored cursor 2. Columns 300 and
    // 200 become 200 and 300 here.
    if (Cursor1X > Cursor2X) std::swap(Cursor1X, Cursor2X);
}

// Draws with whatever pen the canvas holds, so SetDragPen has to come first.
void TZvXferF::DrawDragLine(int x) {
    for (ZvXferPlot* plot : {GainScreen, PhaseScreen}) {
        platform::Canvas* c = plot->Canvas;
        if (c) {
            c->MoveTo(x, 0);
            c->LineTo(x, c->Height());
        }
        // Without the split both pointers name the same plot, and drawing the line twice in Xor
        // mode would cancel it.
        if (PhaseScreen == GainScreen) break;
    }
}

namespace {

// Sets the pen of the gain plot and, if different, the phase plot.
void SetDragPen(ZvXferPlot* gain, ZvXferPlot* phase, platform::Colour colour,
                platform::PenMode mode) {
    for (ZvXferPlot* plot : {gain, phase}) {
        if (!plot->Canvas) continue;
        plot->Canvas->PenWidth = 2;
        plot->Canvas->Style = platform::PenStyle::Dot;
        plot->Canvas->PenColour = colour;
        plot->Canvas->Mode = mode;
    }
}

} // namespace

void TZvXferF::PBScreenMouseDown(bool leftButton, int x, int) {
    Cursors.WriteRowTitles();
    if (!leftButton || CursorMode <= 0) return;
    if (CursorMode == 1)
        ActiveCursor = 1;
    else
        ActiveCursor = std::abs(x - Cursor1X) < std::abs(x - Cursor2X) ? 1 : 2;
    Dragging = true;
    int& cursor = ActiveCursor == 1 ? Cursor1X : Cursor2X;
    // The old line is painted over in Copy mode, which also covers any grid or curve pixels
    // beneath it; the redraw after the button is released brings those back.
    SetDragPen(GainScreen, PhaseScreen, EraseColour, platform::PenMode::Copy);
    DrawDragLine(cursor);
    SetDragPen(GainScreen, PhaseScreen, TraceColours[Cursors.SelectedSlot], platform::PenMode::Xor);
    DrawDragLine(x);
    cursor = x;
    LastDragX = x;
}

void TZvXferF::PBScreenMouseMove(int x, int) {
    Cursors.WriteRowTitles();
    if (!Dragging) return;
    // Keeps the cursor inside the plot's frame even when the mouse leaves it: on a plot 500 pixels
    // wide, x stays within 1 to 498.
    x = ClampInt(x, 1, GainScreen->Width() - 2);
    SetDragPen(GainScreen, PhaseScreen, DragColour, platform::PenMode::Xor);
    // Between moves the same Xor pen draws the line at LastDragX a second time, which restores the
    // pixels under it without redrawing the curves.
    DrawDragLine(LastDragX);
    DrawDragLine(x);
    (ActiveCursor == 1 ? Cursor1X : Cursor2X) = x;
    LastDragX = x;
}

void TZvXferF::PBScreenMouseUp(bool leftButton, int x, int) {
    Cursors.WriteRowTitles();
    if (!leftButton || !Dragging) return;
    Dragging = false;
    x = ClampInt(x, 1, GainScreen->Width() - 2);
    (ActiveCursor == 1 ? Cursor1X : Cursor2X) = x;
    // Sorting waits for the release. During the drag one cursor may pass the other, and a swap
    // then would hand the mouse the wrong one.
    if (CursorMode == 2 && Cursor1X > Cursor2X) std::swap(Cursor1X, Cursor2X);
    Redraw = true;
}

// Reads the chosen entry as a level with a unit, such as "-3 dB", or as one of the named extremes,
// and hands it to Find. With the cursors off it first turns on one, because a find needs a cursor
// to move.
void TZvXferF::SBFindClick() {
    if (CursorMode == 0) {
        PressCursorButton(SBOneCursor);
        SetCursorMode(1);
    }
    // Two cursors need more than three columns between them: 100 and 103 are refused, 100 and 104
    // are searched.
    if (CursorMode == 2 && Cursor2X - Cursor1X <= 3) {
        ShowNote("Cursors are in same position.\nMove one cursor or configure screen for one "
                 "cursor.");
        return;
    }
    const std::string& text = CmBFindType.Text;
    std::string fields[3];
    if (SplitFields(text, fields, 3) != 2) {
        ShowNote("Cannot read Autofind selection");
        return;
    }
    const std::string unit = Lower(fields[1]);
    if (unit == "db" || unit == "deg" || unit == "d" || unit == "coh") {
        double level;
        if (!ParseNumber(fields[0], level)) {
            // The find is abandoned, as a failed strict conversion abandons it.
            ShowMessageBox("Cannot convert \"" + fields[0] + "\" to a Number");
            return;
        }
        // The test above leaves only "deg" and "d" for the last case, so both search the phase.
        Find(unit == "db"    ? FindGainLevel
             : unit == "coh" ? FindCoherenceLevel
                             : FindPhaseLevel,
             level);
    } else if (text == "Gain Max") {
        Find(FindGainMax, 0);
    } else if (text == "Gain Min") {
        Find(FindGainMin, 0);
    } else if (text == "Coherence Min") {
        Find(FindCoherenceMin, 0);
    }
    Redraw = true;
}

// Moves cursor 1 to the column where the selected trace meets a level or has its extreme. With two
// cursors it searches between them; with one it searches from the cursor rightwards and then the
// whole plot, so a level search wraps round.
void TZvXferF::Find(int type, double level) {
    struct Range {
        int From, To;
    };
    // The plot the searched curve is shown on; a hidden plot's canvas keeps whatever size it
    // last had (none at all if it was never shown).
    const ZvXferPlot& shown = type == FindPhaseLevel ? *PhaseScreen : *GainScreen;
    const int width = shown.Width();
    // Both ends of a range are searched.
    Range ranges[2] = {{Cursor1X, width - 4}, {0, width - 4}};
    int rangeCount = 2;
    if (CursorMode == 2) {
        ranges[0] = {Cursor1X, Cursor2X};
        rangeCount = 1;
    }
    // Without a gain plot no column stands for a frequency.
    if (GainScreen->Width() <= 0) rangeCount = 0;
    const int slot = Cursors.SelectedSlot;
    const bool coherence = type == FindCoherenceLevel || type == FindCoherenceMin;
    if (coherence && !Measurement.Averaged(slot)) {
        ShowNote("The cursor waveform has no coherence: it is not an average of records.");
        return;
    }
    const bool levelSearch =
        type == FindGainLevel || type == FindPhaseLevel || type == FindCoherenceLevel;
    bool have = false;
    double best = 0;
    int bestX = 0;
    for (int r = 0; r < rangeCount; ++r) {
        // Each range starts afresh. For an extreme with one cursor the second range covers the
        // whole plot, so its result replaces that of the first.
        have = false;
        double ref = 0;
        for (int x = ranges[r].From; x <= ranges[r].To; ++x) {
            const double f = ColumnFrequency(x);
            // Columns below the lowest bin are passed over, while one above half the sampling rate
            // ends the range, since frequency rises with x.
            if (f < 1 / (Measurement.Points * Measurement.tSample)) continue;
            if (f > 0.5 / Measurement.tSample) break;
            const double bin = f * Measurement.tSample * Measurement.Points;
            const double v = type == FindPhaseLevel ? Measurement.GetPhaseAt(slot, bin)
                             : coherence            ? Measurement.GetCoherenceAt(slot, bin)
                                                    : Measurement.GetGainAt(slot, bin);
            if (levelSearch) {
                if (!have) {
                    // The first readable value only serves as the reference and cannot be a hit
                    // itself. Starting at -10 with level -20, the values -12, -18, -21 stop at
                    // -21. A repeated find then starts from -21 and looks for the next return to
                    // -20 or above.
                    ref = v;
                    have = true;
                } else if ((v >= level && level >= ref) || (v <= level && level <= ref)) {
                    Cursor1X = x;
                    return;
                }
            } else if (!have || (type == FindGainMax ? v > best : v < best)) {
                // The comparison is strict, so among equal values the leftmost column wins.
                best = v;
                bestX = x;
                have = true;
            }
        }
    }
    if (levelSearch) {
        ShowNote("Could not find " + CmBFindType.Text +
                 (CursorMode == 2 ? " between cursors" : " on screen"));
        return;
    }
    if (!have) return;
    if (CursorMode == 2) {
        const char* what = type == FindGainMax   ? "Gain Maximum"
                           : type == FindGainMin ? "Gain Minimum"
                                                 : "Coherence Minimum";
        // An extreme at either cursor's own column is reported in a note and moves nothing; cursor
        // 1 moves only to one strictly between them.
        if (bestX == Cursor1X)
            ShowNote(std::string(what) + " at Cursor1");
        else if (bestX == Cursor2X)
            ShowNote(std::string(what) + " at Cursor2");
        else
            Cursor1X = bestX;
    } else {
        Cursor1X = bestX;
    }
}

void TZvXferF::CmBFindTypeDblClick() {
    // Steps to the next entry and wraps to the first after the last. Typed text that is not in the
    // list also goes to the first.
    const int i = CmBFindType.IndexOf(CmBFindType.Text);
    const int count = static_cast<int>(CmBFindType.Items.size());
    CmBFindType.SetItemIndex(i < 0 || i + 1 >= count ? 0 : i + 1);
}
