// The scope's screen: the background with grid, cursors, trigger and zero markers, the traces
// drawn incrementally from the channels' cached pixels, the cursors and their read-outs, the
// scale summary, and the window-level events.

#include "windows/scope/TZvScopeF.h"

#include "core/ZvBenchTop.h"
#include "core/ZvChannel.h"
#include "core/ZvUtils.h"
#include "core/ZvVar.h"
#include "platform/MessageBoxes.h"
#include "windows/WindowArrangement.h"
#include "windows/scope/ZvScopeGeometry.h"

#include <cstdlib>

namespace {

// Dashes and gaps are both 16 pixels long. The channel of rank 1 starts at x = 4, so it paints 4
// to 20, then 36 to 52, and so on across the screen.
constexpr int ZeroDashLength = 16;
constexpr int ZeroDashPeriod = 32;

// Sets colour, width, style and mode together, so nothing left by the previous drawing step leaks
// into the next one. Callers that omit the mode get Copy, which also ends an Xor left active.
void Pen(platform::Canvas& c, int colour, platform::PenStyle style,
         platform::PenMode mode = platform::PenMode::Copy) {
    c.PenColour = static_cast<platform::Colour>(colour);
    c.PenWidth = 1;
    c.Style = style;
    c.Mode = mode;
}

void VerticalLine(platform::Canvas& c, int x, int top, int bottom) {
    c.MoveTo(x, top);
    c.LineTo(x, bottom);
}

} // namespace

// The time channel is tested first and reported by its own special index, so it wins if an
// ordinary channel bears the same name. Among ordinary channels the first match counts, and -1
// means that no channel has the name.
int TZvScopeF::IndexOfChannel(const std::string& name) const {
    if (Acquisition.TimeChannel && Acquisition.TimeChannel->Var->Name == name)
        return TimeChannelIndex;
    for (int i = 0; i < Acquisition.ChannelCount; ++i)
        if (Acquisition.Channels[i]->Var->Name == name) return i;
    return -1;
}

int TZvScopeF::ShowingCount() const {
    int n = 0;
    for (ZvChannel* c : Acquisition.Channels)
        if (c->Showing) ++n;
    return n;
}

// A null canvas is accepted, because the drawing methods return at once without one. Redraw is set
// even when the size is unchanged, since a new canvas holds none of the earlier picture.
void TZvScopeF::SetCanvas(platform::Canvas* canvas) {
    Canvas = canvas;
    Redraw = true;
    if (canvas && (canvas->Width() != ScreenWidth || canvas->Height() != ScreenHeight))
        FormResize(canvas->Width(), canvas->Height());
}

// Repaints from the bottom layer up: the filled rectangle covers the whole screen, so grid,
// cursors and markers have to follow it. Traces are not drawn here and must be added afterwards
// with DrawTraces.
void TZvScopeF::DrawBackground() {
    if (!Canvas) return;
    platform::Canvas& c = *Canvas;
    const int W = ScreenWidth;
    const int H = ScreenHeight;
    Pen(c, GridColour, platform::PenStyle::Solid);
    c.BrushColour = ScreenColour;
    c.Rectangle(0, 0, W, H);
    if (GridOn) {
        for (int i = 1; i <= 9; ++i) {
            // Nine lines make ten columns, and 2 * i == 10 picks i = 5, the centre line, for
            // dashes. The rows work the same way: seven lines make eight rows, with i = 4 in the
            // centre.
            c.Style = 2 * i == 10 ? platform::PenStyle::Dash : platform::PenStyle::Dot;
            VerticalLine(c, GridColumn(W, i), 0, H);
        }
        for (int i = 1; i <= 7; ++i) {
            c.Style = 2 * i == 8 ? platform::PenStyle::Dash : platform::PenStyle::Dot;
            c.MoveTo(0, GridRow(H, i));
            c.LineTo(W, GridRow(H, i));
        }
    }
    if (Acquisition.XYMode) return;

    if (CursorMode >= 1) DrawCursorLine(1, platform::PenStyle::Solid);
    if (CursorMode == 2) DrawCursorLine(2, platform::PenStyle::Solid);

    ZvChannel* source = Acquisition.Trigger->Source;
    if (ShowsTriggerMarker()) {
        const int colour = ChannelColourOr(source, ColourTable[0].Colour);
        const int x = TriggerMarkerX(Acquisition.Trigger->Position, W);
        const int y =
            TriggerMarkerY(Acquisition.Trigger->Level, source->YOffset, source->YScale, H);
        Pen(c, colour, platform::PenStyle::Solid);
        // Three strokes form a small triangle whose tip touches the trigger point from the left.
        // With the point at (100, 50) the other corners are (96, 54) and (96, 46).
        c.MoveTo(x - 4, y + 4);
        c.LineTo(x, y);
        c.LineTo(x - 4, y - 4);
        c.LineTo(x - 4, y + 4);
    }

    // The rank counts showing channels, not positions in the list. If only channels 0 and 2 show,
    // they get ranks 0 and 1 and the first two table colours; RefreshScaleDisplay counts the same
    // way, so its colour names agree with these markers.
    int rank = 0;
    for (ZvChannel* ch : Acquisition.Channels) {
        if (!ch->Showing || rank >= MaxShowing) continue;
        Pen(c, ColourTable[rank].Colour, platform::PenStyle::Solid);
        const int y = ZeroRow(ch->YOffset, ch->YScale, H);
        // Each channel starts 4 pixels further right so that the dashes interleave.
        for (int x = 4 * rank; x < W; x += ZeroDashPeriod) {
            c.MoveTo(x, y);
            c.LineTo(x + ZeroDashLength, y);
        }
        ++rank;
    }
}

// Walks the ring of samples from fromSlot to toSlot, both ends included, wrapping at Length: with
// Length 1000, slots 998 to 1 give 998, 999, 0, 1. Both slots must lie in 0 to Length - 1, because
// the loop ends only on reaching toSlot exactly. To extend a trace without a gap, a call must
// start at the toSlot of the one before.
void TZvScopeF::DrawTraces(int fromSlot, int toSlot) {
    if (!Canvas) return;
    ZvChannel* h = HorizontalChannel();
    if (!h) return;
    if (ShowingCount() > MaxShowing) {
        ShowFatal("Internal Error: Too many displayed channels");
        return;
    }
    platform::Canvas& c = *Canvas;
    for (int i = 0; i < Acquisition.ChannelCount; ++i) {
        const ZvChannel* ch = Acquisition.Channels[i];
        if (!ch->Showing) continue;
        const int colour = ChannelColour(i);
        Pen(c, colour >= 0 ? colour : ColourTable[0].Colour, platform::PenStyle::Solid);
        int s = fromSlot;
        c.MoveTo(h->XPixel(s), ch->YPixel(s));
        while (s != toSlot) {
            s = (s + 1) % Acquisition.Length;
            c.LineTo(h->XPixel(s), ch->YPixel(s));
        }
    }
}

void TZvScopeF::DrawCursorLine(int cursor, platform::PenStyle style) {
    if (!Canvas) return;
    platform::Canvas& c = *Canvas;
    if (cursor == 1) {
        Pen(c, Cursor1Colour, style);
        VerticalLine(c, Cursor1X, 0, ScreenHeight);
    } else {
        Pen(c, Cursor2Colour, style);
        VerticalLine(c, Cursor2X, 1, ScreenHeight - 1);
    }
}

// Xor drawing makes a second call at the same x restore the pixels beneath, so the band can move
// without repainting the traces. The mode goes back to Copy so that later drawing is not inverted.
void TZvScopeF::DrawRubberBand(int x) {
    if (!Canvas) return;
    Pen(*Canvas, DragColour, platform::PenStyle::Dot, platform::PenMode::Xor);
    VerticalLine(*Canvas, x, 0, ScreenHeight);
    Canvas->Mode = platform::PenMode::Copy;
}

// Scans the visible samples in ring order and returns the first one strictly right of x. With
// pixels 10, 20 and 30, x = 20 gives the slot at 30. The result is -1 when nothing is on screen
// yet or when x is at or beyond the last sample examined; ScreenIndex itself is not tested.
int TZvScopeF::CursorSlot(int x) const {
    if (Acquisition.ScreenIndex < 0) return -1;
    for (int s = Acquisition.ScreenStart; s != Acquisition.ScreenIndex;
         s = (s + 1) % Acquisition.Length)
        if (Acquisition.TimeChannel->XPixel(s) > x) return s;
    return -1;
}

// Looks up each row's channel by the name in column 0, so RefreshCursorGrid must have filled the
// names first. If either cursor has no sample, every row reads "Unavailable". With one cursor j2
// copies j1, which lets a single test serve both modes.
void TZvScopeF::ShowCursorReadouts() {
    if (CursorMode == 0) return;
    const int j1 = CursorSlot(Cursor1X);
    const int j2 = CursorMode == 2 ? CursorSlot(Cursor2X) : j1;
    platform::StringGrid& grid = CursorForm.SGDisplay;
    for (int r = 0; r < grid.RowCount; ++r) {
        if (j1 < 0 || j2 < 0) {
            grid.SetCell(1, r, "Unavailable");
            continue;
        }
        const ZvChannel* ch = FindChannel(grid.Cell(0, r));
        if (!ch) continue;
        double value;
        if (CursorMode == 1) {
            value = ch->Sample(j1) * ch->Var->DisplayFactor;
        } else {
            // The lower slot is subtracted from the higher one, whichever cursor sits on which:
            // slots 40 and 10 give Sample(40) - Sample(10). Dragging one cursor past the other
            // therefore does not flip the sign.
            const int higher = j1 > j2 ? j1 : j2;
            const int lower = j1 > j2 ? j2 : j1;
            value = (static_cast<double>(ch->Sample(higher)) - ch->Sample(lower)) *
                    ch->Var->DisplayFactor;
        }
        grid.SetCell(1, r, FormatNumber(value));
    }
}

// Row 0 is time and the showing channels follow in list order, which is why the grid has 1 +
// ShowingCount() rows. Cells are indexed column first and written directly, with a single Notify
// once they are all in place.
void TZvScopeF::RefreshCursorGrid() {
    platform::StringGrid& grid = CursorForm.SGDisplay;
    CursorForm.FirstColumnWidth = GridFirstColumnWidth;
    // The values stay until the next read-out, as a grid keeps its cells when it grows.
    std::vector<std::string> values =
        grid.ColCount > 1 ? grid.Cells[1] : std::vector<std::string>();
    grid.SetSize(2, 1 + ShowingCount());
    for (int r = 0; r < grid.RowCount && r < static_cast<int>(values.size()); ++r)
        grid.Cells[1][r] = values[r];
    grid.Cells[0][0] = Acquisition.TimeChannel->Var->Name;
    int r = 1;
    for (ZvChannel* c : Acquisition.Channels)
        if (c->Showing) grid.Cells[0][r++] = c->Var->Name;
    grid.Notify();
}

void TZvScopeF::ShowCursorWindowIfWanted() {
    if (!SBNoCursors.Down && !Acquisition.XYMode && !CursorForm.Window.Visible) ShowCursorWindow();
}

void TZvScopeF::ShowCursorWindow() {
    PlaceBeside(CursorForm.Window, CursorForm.Placed, Window);
    CursorForm.Window.Show();
}

void TZvScopeF::PlaceCursorWindow(int left, int top) {
    CursorForm.Window.Move(left, top);
    CursorForm.Placed = true;
}

// Out-of-range values are clamped, so -3 becomes 0 and 5 becomes 2. In X-Y mode the choice and the
// buttons are still updated, but a note appears instead of the cursor window.
void TZvScopeF::SetCursorMode(int n) {
    CursorMode = n <= 0 ? 0 : n >= 2 ? 2 : 1;
    SBNoCursors.SetDown(CursorMode == 0);
    SBOneCursor.SetDown(CursorMode == 1);
    SBTwoCursors.SetDown(CursorMode == 2);
    if (CursorMode == 0) {
        CursorForm.Window.Hide();
    } else if (Acquisition.XYMode) {
        ShowNote("Scope cursors are not active in X-Y Mode");
    } else if (!CursorForm.Window.Visible) {
        ShowCursorWindow();
    }
    Redraw = true;
}

// Keeps a dragged cursor between 1 and ScreenWidth - 2. The lower limit is applied last, so it
// wins on a screen too narrow to satisfy both.
int TZvScopeF::ClampedDragX(int x) const {
    if (x > ScreenWidth - 2) x = ScreenWidth - 2;
    if (x < 1) x = 1;
    return x;
}

void TZvScopeF::PBScreenMouseDown(MouseButton button, int x, int) {
    // X-Y mode shows no cursors, so there is nothing to drag.
    if (button != MouseButton::Left || CursorMode == 0 || Acquisition.XYMode) return;
    // With two cursors the nearer one is picked up, and a tie goes to cursor 2: for cursors at 100
    // and 200, a click at 150 selects the second.
    if (CursorMode == 1)
        SelectedCursor = 1;
    else
        SelectedCursor = std::abs(x - Cursor1X) < std::abs(x - Cursor2X) ? 1 : 2;
    Dragging = true;
    PointingHand = true;
    // Marks the old position with a dotted line, so it must run before the cursor's x is
    // overwritten below. 3 - SelectedCursor turns 1 into 2 and 2 into 1.
    DrawCursorLine(SelectedCursor, platform::PenStyle::Dot);
    if (CursorMode == 2) DrawCursorLine(3 - SelectedCursor, platform::PenStyle::Solid);
    (SelectedCursor == 1 ? Cursor1X : Cursor2X) = x;
    DrawRubberBand(x);
    LastDragX = x;
    RefreshCursorGrid();
}

void TZvScopeF::PBScreenMouseMove(int x, int) {
    if (!Dragging) return;
    x = ClampedDragX(x);
    // LastDragX must be exactly where the band was last drawn, since this call erases it by
    // drawing it again.
    DrawRubberBand(LastDragX);
    DrawRubberBand(x);
    (SelectedCursor == 1 ? Cursor1X : Cursor2X) = x;
    LastDragX = x;
    RefreshCursorGrid();
}

void TZvScopeF::PBScreenMouseUp(MouseButton, int x, int) {
    if (!Dragging) return;
    Dragging = false;
    x = ClampedDragX(x);
    PointingHand = false;
    (SelectedCursor == 1 ? Cursor1X : Cursor2X) = x;
    // Puts the cursors back in left-to-right order after a drag across: 300 and 200 become 200 and
    // 300. The band is not erased here; the redraw requested below replaces the picture.
    if (CursorMode == 2 && Cursor1X > Cursor2X) std::swap(Cursor1X, Cursor2X);
    Redraw = true;
    RefreshCursorGrid();
}

// Lists the horizontal channel first, if the combo box text without its units names one, then one
// line per showing channel. Offsets appear only when they are not zero.
void TZvScopeF::RefreshScaleDisplay() {
    std::vector<std::string> lines;
    if (const ZvChannel* h = FindChannel(StripUnits(CmBHorizChan.Text))) {
        const ZvVar& v = *h->Var;
        if (h == Acquisition.TimeChannel)
            lines.push_back(v.Name + FormatNumber(h->XScale) + " " + v.Units + "/div");
        else if (h->XOffset == 0)
            lines.push_back("[Horiz]: \t" + v.Name + " " + FormatNumber(h->XScale) + " " + v.Units +
                            "/div");
        else
            lines.push_back("[Horiz]: \t" + v.Name + FormatNumber(h->XScale) + " " + v.Units +
                            "/div" + " (Off:" + FormatNumber(h->XOffset) + ")");
    }
    int rank = 0;
    for (const ZvChannel* c : Acquisition.Channels) {
        if (!c->Showing || rank >= MaxShowing) continue;
        std::string line = std::string("(") + ColourTable[rank].Name + ")" + " \t" + c->Var->Name +
                           "  " + FormatNumber(c->YScale) + " " + c->Var->Units + "/div";
        if (c->YOffset != 0) line += " (Off:" + FormatNumber(c->YOffset) + ")";
        lines.push_back(line);
        ++rank;
    }
    MScales.SetLines(std::move(lines));
    ScalesPanelHeight = ScalePanelHeight(ScaleFontSize, ShowingCount(), PixelsPerInch);
    PScales.SetHeight(ScalesPanelHeight);
}

void TZvScopeF::FormResize(int screenWidth, int screenHeight) {
    // A window folded to nothing keeps the last usable screen.
    if (screenWidth <= 0 || screenHeight <= 0 || !Acquisition.TimeChannel) return;
    ScreenWidth = screenWidth;
    ScreenHeight = screenHeight;
    Relayout();
    Redraw = true;
}

void TZvScopeF::FormActivate() {
    if (!Acquisition.TimeChannel) return;
    FillCmBHoriz();
    FillHoriz();
    FillCmBVert();
    FillVert();
}

// Returning false refuses every attempt to close; HideScope is what takes the window off the
// screen.
bool TZvScopeF::FormCloseQuery() {
    ShowNote("Scope cannot be closed.");
    return false;
}

void TZvScopeF::BHideControlsClick() {
    PCControls.SetVisible(!PCControls.Visible);
    if (Acquisition.TimeChannel) Relayout();
}

void TZvScopeF::SBShowScalesClick() {
    PScales.SetVisible(SBShowScales.Down);
    if (Acquisition.TimeChannel) Relayout();
}

void TZvScopeF::ShowScope() {
    Window.Show();
    ShowCursorWindowIfWanted();
}

// Takes the cursor window and the bench's constant forms down with the scope. ShowScope brings
// back only the cursor window, and only if cursors are on and X-Y mode is off.
void TZvScopeF::HideScope() {
    Window.Hide();
    CursorForm.Window.Hide();
    if (Bench && Bench->ConstForms) Bench->ConstForms->HideAll();
}
