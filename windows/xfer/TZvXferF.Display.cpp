// The analyzer's plots: clearing, grid, Bode curves and scale labels, drawn at most once per
// display refresh, and the screen layout and visibility of the window.

#include "windows/xfer/TZvXferF.h"

#include "core/ZvUtils.h"
#include "instruments/xfer/BodeAxes.h"

namespace {

// Each bin a curve is drawn through, lowest first and one a column: fn(k, x, first) with the
// bin, its column on a plot w pixels wide, and whether it is the curve's first point.
template <class Fn>
void ForEachDrawnBin(const XferMeasurement& m, double fMin, double fMax, int w, Fn&& fn) {
    const double df = 1 / (m.tSample * m.Points);
    bool first = true;
    int lastX = 0;
    // Bin 0 is left out because zero frequency has no place on a logarithmic axis. With 1024
    // points the bins run from 1 to 511.
    for (int k = 1; k <= m.Points / 2 - 1; ++k) {
        const double f = k * df;
        // One bin beyond each end of the range is kept so that the curve reaches the frame. With
        // bins 1 Hz apart and fMin 10.5, bin 9 is skipped, while bin 10 is drawn and clamped to
        // column 1.
        if (f + df < fMin) continue;
        // Frequencies only rise from here.
        if (f - df > fMax) break;
        const int x = ClampInt(BodeAxes::FrequencyColumn(f, fMin, fMax, w), 1, w - 2);
        // Where bins crowd together only the first in each column is drawn, which bounds the work
        // by the plot's width rather than the record's length.
        if (!first && x == lastX) continue;
        fn(k, x, first);
        first = false;
        lastX = x;
    }
}

// The offset is shown only when it is not zero.
std::string ScaleLabel(double scale, double offset, const char* unit) {
    if (offset == 0) return FormatNumber(scale) + unit + "/div   ";
    return FormatNumber(scale) + unit + "/div (Off:" + FormatNumber(offset) + ")";
}

} // namespace

// Other methods just set Redraw, and the next call here does all the drawing once, however many
// requests came in. The order is that of the layers: background, grid and cursor lines, then
// curves, coherence and annotations on top.
void TZvXferF::UpdateDisplay() {
    if (Redraw) {
        ForgetLoopFigures();
        ClearPlot(*GainScreen);
        if (PhaseScreen != GainScreen) ClearPlot(*PhaseScreen);
        if (ShowGrid) {
            const XferMeasurement& m = Measurement;
            DrawGrid(*GainScreen, m.GainOffset, m.GainScale);
            if (PhaseScreen != GainScreen) DrawGrid(*PhaseScreen, m.PhaseOffset, m.PhaseScale);
        }
        RefreshScaleLabels();
        DrawAxisStrips();
        // Cleared before the curves are drawn, so a redraw requested during that drawing is kept
        // for the next refresh.
        Redraw = false;
        if (Measurement.MeasureState == XferMeasurement::Complete) {
            // With the curves only: a model's clock may be re-timed when it starts running.
            if (Annotations) DrawNyquistLines();
            DrawCurves();
            if (CBCoherence.Visible && CBCoherence.Checked) DrawCoherence();
            if (Annotations) DrawAnnotations();
        }
    }
    // Progress and read-out are updated even when nothing is redrawn; a running measurement and a
    // cursor drag both depend on it.
    PBDataCollect.SetPosition(Measurement.ProgressPercent());
    ShowCursorReadout();
}

void TZvXferF::ClearPlot(ZvXferPlot& plot) {
    platform::Canvas* c = plot.Canvas;
    if (!c) return;
    c->PenColour = GridColour;
    c->PenWidth = 1;
    c->Style = platform::PenStyle::Solid;
    // Has to be set back here because a cursor drag leaves the canvas in Xor mode.
    c->Mode = platform::PenMode::Copy;
    c->BrushColour = BackgroundColour;
    c->Rectangle(0, 0, c->Width() - 1, c->Height() - 1);
}

void TZvXferF::DrawGrid(ZvXferPlot& plot, double offset, double scale) {
    platform::Canvas* c = plot.Canvas;
    if (!c) return;
    const int w = c->Width();
    const int h = c->Height();
    c->PenWidth = 1;
    c->PenColour = GridColour;
    c->Style = platform::PenStyle::Dot;
    c->Mode = platform::PenMode::Copy;
    // Only the inner divisions are drawn; the outer edges are the frame that ClearPlot drew.
    for (int i = 1; i < VerticalDivisions; ++i) {
        const int row = BodeAxes::DivisionRow(i, h, VerticalDivisions);
        c->MoveTo(0, row);
        c->LineTo(w, row);
    }
    c->Style = platform::PenStyle::Solid;
    const int zero = BodeAxes::ZeroLineRow(offset, scale, h, VerticalDivisions);
    c->MoveTo(0, zero);
    c->LineTo(w, zero);
    c->Style = platform::PenStyle::Dot;
    const double fMin = Measurement.FreqMin, fMax = Measurement.FreqMax;
    // The decade lines need a positive lower limit and a range that is not empty; otherwise only
    // the horizontal lines are drawn.
    if (fMin > 0 && fMax > fMin) {
        const int columns = GainScreen->Width();
        // The factor 1.01 moves f past the line just drawn, so the search for the next one cannot
        // stop on it again.
        for (double f = NextHighest10(fMin); f < fMax; f = NextHighest10(f * 1.01)) {
            const int x = BodeAxes::FrequencyColumn(f, fMin, fMax, columns);
            c->MoveTo(x, 0);
            c->LineTo(x, h);
        }
    }
    DrawCursorLines(plot);
}

// Draws gain and phase of each checked slot in one pass over the bins. The phase canvas may be
// missing, or be the gain canvas itself when the view is not split. Higher slots are drawn later
// and so cover lower ones.
void TZvXferF::DrawCurves() {
    const XferMeasurement& m = Measurement;
    const double fMin = m.FreqMin, fMax = m.FreqMax;
    platform::Canvas* gain = GainScreen->Canvas;
    platform::Canvas* phase = PhaseScreen->Canvas;
    if (!gain) return;
    const int w = gain->Width();
    const int gainH = gain->Height();
    const int phaseH = phase ? phase->Height() : 0;
    // The negated comparisons also turn away NaN limits.
    if (w <= 0 || !(fMin > 0) || !(fMax > fMin) || !(Measurement.tSample > 0)) return;
    for (platform::Canvas* c : {gain, phase}) {
        if (!c) continue;
        c->Mode = platform::PenMode::Copy;
        c->Style = platform::PenStyle::Solid;
        c->PenWidth = 2;
    }
    const bool split = IsSplit();
    // Inside the frame; a NaN, which no plot can show, lands on the bottom row.
    const AxisMap gainRows =
        BodeAxes::ValueRows(m.GainOffset, m.GainScale, gainH, VerticalDivisions, 1, gainH - 2);
    const AxisMap phaseRows =
        BodeAxes::ValueRows(m.PhaseOffset, m.PhaseScale, phaseH, VerticalDivisions, 1, phaseH - 2);
    for (int slot = 0; slot < SlotCount; ++slot) {
        if (!TraceBox(slot).Checked) continue;
        int lastX = 0, lastGain = 0, lastPhase = 0;
        ForEachDrawnBin(Measurement, fMin, fMax, w, [&](int k, int x, bool first) {
            const int gainRow = gainRows.Pixel(Measurement.BinGain(slot, k));
            const int phaseRow = phaseRows.Pixel(Measurement.BinPhase(slot, k));
            if (!first) {
                // Colour and start point are set for every segment: on a shared plot the phase
                // segment drawn in between has moved the pen and may have left it black.
                gain->PenColour = TraceColours[slot];
                gain->MoveTo(lastX, lastGain);
                gain->LineTo(x, gainRow);
                if (phase) {
                    // On the shared plot the phase curve is told from the gain curve by a
                    // black stretch every 40 pixels.
                    phase->PenColour =
                        !split && (x / 10) % 4 == 0 ? platform::Black : TraceColours[slot];
                    phase->MoveTo(lastX, lastPhase);
                    phase->LineTo(x, phaseRow);
                }
            }
            // Remembered for the first point too, which draws nothing and only gives the next
            // segment its start.
            lastX = x;
            lastGain = gainRow;
            lastPhase = phaseRow;
        });
    }
}

void TZvXferF::DrawCoherence() {
    platform::Canvas* gain = GainScreen->Canvas;
    if (!gain) return;
    const int w = gain->Width();
    const int h = gain->Height();
    // The scale below spans h - 3 rows, so a height of 3 would leave it no span at all.
    if (w <= 0 || h < 4) return;
    // Its own scale across the frame's inner rows: 1 at row 1, 0 at row h - 2.
    const AxisMap rows{0, 1, h - 3, 1, h - 2, true, 1, h - 2};
    gain->Mode = platform::PenMode::Copy;
    gain->Style = platform::PenStyle::Dot;
    gain->PenWidth = 1;
    bool drawn = false;
    const double fMin = Measurement.FreqMin, fMax = Measurement.FreqMax;
    for (int slot = 0; slot < SlotCount; ++slot) {
        // Only slots averaged over records have a coherence, so a checked trace without one is
        // passed over.
        if (!TraceBox(slot).Checked || !Measurement.Averaged(slot)) continue;
        drawn = true;
        gain->PenColour = TraceColours[slot];
        ForEachDrawnBin(Measurement, fMin, fMax, w, [&](int k, int x, bool first) {
            const int y = rows.Pixel(Measurement.BinCoherence(slot, k));
            // Nothing else draws on this canvas during the loop, so the pen stays at the last
            // point and each LineTo carries on from there.
            if (first)
                gain->MoveTo(x, y);
            else
                gain->LineTo(x, y);
        });
    }
    gain->Style = platform::PenStyle::Solid;
    // Without a curve the scale's end labels would mark nothing, so they are left out.
    if (!drawn) return;
    // Its scale, at the ends it spans.
    gain->FontColour = 0x808080;
    gain->TextOut(3, 2, "Coherence 1");
    gain->TextOut(3, h - 2 - gain->TextHeight("0"), "Coherence 0");
}

void TZvXferF::RefreshScaleLabels() {
    const XferMeasurement& m = Measurement;
    LScales.SetCaption(ScaleLabel(m.GainScale, m.GainOffset, "dB"));
    LScales2.SetCaption(ScaleLabel(m.PhaseScale, m.PhaseOffset, "deg"));
    LScales3.SetCaption(FormatNumber(m.FreqMin) + "Hz to " + FormatNumber(m.FreqMax) + "Hz");
}

// Chooses the plots that the drawing and cursor code reach through GainScreen and PhaseScreen.
// Without the split both point to the same plot, which is why those methods compare the two before
// doing something twice.
void TZvXferF::SetSplit(bool on) {
    GainScreen = on ? &PBTopScreen : &PBScreen;
    PhaseScreen = on ? &PBBottomScreen : &PBScreen;
    PSplit.SetVisible(on);
    for (platform::Label* l : {&LScales3, &LScales, &LScales2})
        l->SetVisible(on);
    PBScreen.SetVisible(!on);
    ShowAxisStrips();
    Redraw = true;
}

void TZvXferF::SetUpperPlotHeight(int h) {
    UpperPlotHeight = h;
    Splitter.SetFirstSize(h);
    Redraw = true;
}

// The cursor window comes back according to the cursor buttons, whose state HideAnalyzer leaves
// alone.
void TZvXferF::ShowAnalyzer() {
    Window.Show();
    if (!SBNoCursors.Down) ShowCursorWindow();
}

void TZvXferF::HideAnalyzer() {
    Window.Hide();
    Cursors.Window.Hide();
    for (int slot = 0; slot < SlotCount; ++slot) {
        // Traces are switched off and their boxes disabled, and ShowAnalyzer does not turn them on
        // again.
        SetTraceShown(slot, false);
        TraceBox(slot).SetEnabled(false);
    }
}
