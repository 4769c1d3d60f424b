// What the analyzer reads off its curves for the user: a loop's margins or bandwidth and peak,
// the model's Nyquist frequencies, and which constants a memory was taken with. Drawn over the
// plots and listed in the cursor window while annotations are on.

#include "windows/xfer/TZvXferF.h"

#include "core/ZvBenchTop.h"
#include "core/ZvLibraryClass.h"
#include "core/ZvUtils.h"
#include "instruments/xfer/BodeAxes.h"

#include <algorithm>

namespace {

constexpr platform::Colour NyquistColour = 0x808080;
constexpr int TickHalfWidth = 3;

// ShowLoopReadout fills these rows by position: each margin takes two rows, its value and then its
// frequency, so the gain margin uses rows 0 and 1 and the phase margin rows 2 and 3. Reordering
// the titles means changing the row numbers there too.
const char* const OpenLoopRows[] = {"GM (dB)", "GM at (Hz)", "PM (deg)", "PM at (Hz)"};
// The bandwidth takes one row, being a frequency itself; the peak takes two.
const char* const ClosedLoopRows[] = {"BW (Hz)", "Peak (dB)", "Peak at (Hz)"};
// Wide enough for NoneInRange in the grid's font.
constexpr int NoneColumnWidth = 96;

// Works upwards as well as downwards. The line is carried one pixel past y1 in its own direction
// so that y1 is covered: 40 to 60 draws to 61, and 60 to 40 draws to 39.
void VerticalLine(platform::Canvas& c, int x, int y0, int y1) {
    c.MoveTo(x, y0);
    c.LineTo(x, y1 + (y1 >= y0 ? 1 : -1));
}

// The end is carried one pixel further, as in VerticalLine, to keep the tick even on both sides of
// x.
void Tick(platform::Canvas& c, int x, int y) {
    c.MoveTo(x - TickHalfWidth, y);
    c.LineTo(x + TickHalfWidth + 1, y);
}

// Text beside a marker, kept inside the plot.
void Note(platform::Canvas& c, int x, int y, const std::string& text) {
    // Text that would run past the right edge goes to the left of its marker instead. With a
    // canvas 400 wide, text 60 wide and a marker at 350, DrawLoopMarkers passes x = 355; since 415
    // is over 398, x becomes 355 - 68 = 287 and the text ends at 347.
    const int w = c.TextWidth(text);
    const int h = c.TextHeight(text);
    if (x + w > c.Width() - 2) x -= w + 2 * TickHalfWidth + 2;
    // The inner max keeps the upper limit from falling below the lower one on a canvas shorter
    // than the text.
    c.TextOut(std::max(x, 2), ClampInt(y, 2, std::max(2, c.Height() - h - 2)), text);
}

} // namespace

// Slot 0 is the current curve and the slots from 1 on are the memories. The slot indexes the table
// directly, so it must be below SlotCount.
const char* TZvXferF::CurveName(int slot) {
    static const char* const names[SlotCount] = {"Current", "Red Trace", "Black Trace",
                                                 "Green Trace", "Purple Trace"};
    return names[slot];
}

// A mark set by MarkPairLoop for the selected input and output wins over what the measurement
// says. Channels are compared by address, and the answer changes with the selected pair.
ZvLoopKind TZvXferF::PairLoop() const {
    const ZvXferChannel* in = Measurement.InputChannel;
    const ZvXferChannel* out = Measurement.OutputChannel;
    for (const PairMark& m : PairMarks)
        if (m.Input == in && m.Output == out) return m.Kind;
    return Measurement.SelectedLoop();
}

// Keeps at most one mark for a pair by overwriting an earlier one. None is stored like the other
// kinds, so "not a loop" also overrides Measurement.SelectedLoop().
void TZvXferF::MarkPairLoop(ZvLoopKind kind) {
    const ZvXferChannel* in = Measurement.InputChannel;
    const ZvXferChannel* out = Measurement.OutputChannel;
    auto m = std::find_if(PairMarks.begin(), PairMarks.end(),
                          [&](const PairMark& p) { return p.Input == in && p.Output == out; });
    if (m == PairMarks.end())
        PairMarks.push_back({in, out, kind});
    else
        m->Kind = kind;
    Redraw = true;
}

// The checks are worked out on each click, because the loop kind depends on the channel pair
// selected at that moment.
void TZvXferF::MILoopClick() {
    const ZvLoopKind loop = PairLoop();
    MIOpenLoop.SetChecked(loop == ZvLoopKind::Open);
    MIClosedLoop.SetChecked(loop == ZvLoopKind::Closed);
    MINoLoop.SetChecked(loop == ZvLoopKind::None);
}

void TZvXferF::SetAnnotations(bool on) {
    // Set before the early return, so the menu agrees with the state even when nothing changes.
    MIAnnotations.SetChecked(on);
    if (on == Annotations) return;
    Annotations = on;
    // SetUpControls reads this back and takes "0" as off, so the two texts must stay in step with
    // it.
    platform::CurrentHost().WriteSetting(AnnotationsKey, on ? "1" : "0");
    Redraw = true;
}

// Half the sampling rate of each stage object with a positive sample period: 0.001 s gives 500 Hz.
// Objects whose period is zero or negative add nothing.
std::vector<double> TZvXferF::NyquistFrequencies() const {
    std::vector<double> f;
    for (const ZvLibraryClass* o : Bench->StageObjects)
        if (const double t = o->SamplePeriod(); t > 0) f.push_back(0.5 / t);
    // std::unique drops only neighbours that are equal, so the sort has to come first. Blocks
    // sharing a rate then give one line.
    std::sort(f.begin(), f.end());
    f.erase(std::unique(f.begin(), f.end()), f.end());
    return f;
}

// One text for each constant, in the order of Bench->Consts. CurveLabel pairs the texts by
// position, so a blank value still adds an empty text instead of being skipped.
std::vector<std::string> TZvXferF::ConstantTexts() const {
    std::vector<std::string> texts;
    for (const ZvConst* c : Bench->Consts) {
        // Numbers are padded for the grid's column; a label wants them bare.
        const std::string& t = c->ValueText;
        // Strips blanks at both ends: "   2.50 " has its first other character at 3 and its last
        // at 6, giving the four characters "2.50".
        const std::size_t first = t.find_first_not_of(' ');
        texts.push_back(
            first == std::string::npos ? "" : t.substr(first, t.find_last_not_of(' ') - first + 1));
    }
    return texts;
}

// Names the constants whose values differ between a memory and the current curve, with the
// memory's values. If the memory was taken with Kp 2 and Kd 0.1 and the current curve with Kp 3
// and Kd 0.1, the label is "Kp 2". It is empty for slot 0, for equal values, and for lists of
// different length, whose positions can't be paired.
std::string TZvXferF::CurveLabel(int slot) const {
    const std::vector<std::string>& mine = TakenWith[slot];
    const std::vector<std::string>& current = TakenWith[0];
    std::string label;
    if (slot == 0 || mine.size() != current.size()) return label;
    for (std::size_t i = 0; i < mine.size(); ++i) {
        if (mine[i] == current[i]) continue;
        if (!label.empty()) label += "; ";
        label += Bench->Consts.ConstAt(static_cast<int>(i))->Name + " " + mine[i];
    }
    return label;
}

// Until the measurement is complete no slot is readable, memories included. After that the current
// curve always is, and a memory is when its check box is enabled.
bool TZvXferF::SlotReadable(int slot) const {
    if (Measurement.MeasureState != XferMeasurement::Complete) return false;
    return slot == 0 || TraceBox(slot).Enabled;
}

void TZvXferF::DrawNyquistLines() {
    const double fMin = Measurement.FreqMin, fMax = Measurement.FreqMax;
    const int w = GainScreen->Width();
    // The comparisons are negated so that a limit that is not a number also ends here.
    if (w <= 0 || !(fMin > 0) || !(fMax > fMin)) return;
    for (const double f : NyquistFrequencies()) {
        if (f < fMin || f > fMax) continue;
        const int x = BodeAxes::FrequencyColumn(f, fMin, fMax, w);
        for (ZvXferPlot* plot : {GainScreen, PhaseScreen}) {
            platform::Canvas* c = plot->Canvas;
            if (!c) continue;
            c->Mode = platform::PenMode::Copy;
            c->Style = platform::PenStyle::Dash;
            c->PenWidth = 1;
            c->PenColour = NyquistColour;
            c->MoveTo(x, 1);
            c->LineTo(x, c->Height() - 1);
            if (plot == GainScreen) {
                c->FontColour = NyquistColour;
                Note(*c, x + 3, 2, "Nyquist " + LoopFigure(f) + " Hz");
            }
            // With a single plot both pointers name the same screen, and a second pass would draw
            // the line over itself.
            if (PhaseScreen == GainScreen) break;
        }
    }
    // The canvases are shared with the other drawing, so the dashed style is not left behind.
    for (ZvXferPlot* plot : {GainScreen, PhaseScreen})
        if (plot->Canvas) plot->Canvas->Style = platform::PenStyle::Solid;
}

// Draws the readings of one curve in its own colour. textLine counts the curves already annotated
// and shifts the notes by that many text heights, so notes of curves with similar margins don't
// cover each other.
void TZvXferF::DrawLoopMarkers(int slot, int textLine) {
    const double fMin = Measurement.FreqMin, fMax = Measurement.FreqMax;
    platform::Canvas* gain = GainScreen->Canvas;
    platform::Canvas* phase = PhaseScreen->Canvas;
    const int w = GainScreen->Width();
    if (!gain || w <= 0 || !(fMin > 0) || !(fMax > fMin)) return;
    const ZvLoopKind loop = PairLoop();
    const auto column = [&](double f) { return BodeAxes::FrequencyColumn(f, fMin, fMax, w); };
    // A reading outside the shown frequencies gets no marker, though ShowLoopReadout still lists
    // it.
    const auto inBand = [&](const LoopReading& r) {
        return r.Found && r.Hz >= fMin && r.Hz <= fMax;
    };
    const int gainH = gain->Height();
    const AxisMap gainRows = BodeAxes::ValueRows(Measurement.GainOffset, Measurement.GainScale,
                                                 gainH, VerticalDivisions, 1, gainH - 2);
    for (platform::Canvas* c : {gain, phase}) {
        if (!c) continue;
        c->Mode = platform::PenMode::Copy;
        c->Style = platform::PenStyle::Solid;
        c->PenWidth = 1;
        c->PenColour = TraceColours[slot];
        c->FontColour = TraceColours[slot];
    }
    const int line = textLine * gain->TextHeight("0");
    if (loop == ZvLoopKind::Open) {
        const OpenLoopMargins& m = OpenLoopOf(slot);
        if (inBand(m.Gain)) {
            // From 0 dB down to the gain at the phase crossover.
            const int x = column(m.Gain.Hz);
            // The gain margin is how far the gain lies below 0 dB, hence the minus sign: a margin
            // of 12 dB draws from 0 to -12 dB.
            const int y0 = gainRows.Pixel(0), y1 = gainRows.Pixel(-m.Gain.Value);
            VerticalLine(*gain, x, y0, y1);
            Tick(*gain, x, y0);
            Tick(*gain, x, y1);
            Note(*gain, x + TickHalfWidth + 2, (y0 + y1) / 2 + line,
                 "GM " + LoopFigure(m.Gain.Value) + " dB");
        }
        double bin = 0;
        // ReadableFrequency fills bin, which GetPhaseAt needs below; if it fails, the phase marker
        // is left out.
        if (phase && inBand(m.Phase) && ReadableFrequency(m.Phase.Hz, bin)) {
            // From the -180 degrees nearest the curve to the phase at the gain crossover.
            const int phaseH = phase->Height();
            const AxisMap phaseRows =
                BodeAxes::ValueRows(Measurement.PhaseOffset, Measurement.PhaseScale, phaseH,
                                    VerticalDivisions, 1, phaseH - 2);
            const double shown = Measurement.GetPhaseAt(slot, bin);
            const int x = column(m.Phase.Hz);
            // Taking the margin from the displayed phase finds the right -180 degree line even for
            // a curve shown a turn away: -135 with a margin of 45 starts at -180, and 225 with the
            // same margin starts at 180.
            const int y0 = phaseRows.Pixel(shown - m.Phase.Value), y1 = phaseRows.Pixel(shown);
            VerticalLine(*phase, x, y0, y1);
            Tick(*phase, x, y0);
            Tick(*phase, x, y1);
            Note(*phase, x + TickHalfWidth + 2, (y0 + y1) / 2 + line,
                 "PM " + LoopFigure(m.Phase.Value) + " deg");
        }
    } else if (loop == ZvLoopKind::Closed) {
        const ClosedLoopFigures& f = ClosedLoopOf(slot);
        if (inBand(f.Bandwidth)) {
            const int x = column(f.Bandwidth.Hz);
            const int y = gainRows.Pixel(f.Bandwidth.Value);
            gain->Style = platform::PenStyle::Dash;
            // Runs dashed from the foot of the plot up to the curve, then the style goes back to
            // solid for the tick.
            VerticalLine(*gain, x, gainH - 2, y);
            gain->Style = platform::PenStyle::Solid;
            Tick(*gain, x, y);
            Note(*gain, x + TickHalfWidth + 2, y + 2 + line,
                 "BW " + LoopFigure(f.Bandwidth.Hz) + " Hz");
        }
        if (inBand(f.Peak)) {
            const int x = column(f.Peak.Hz);
            const int y = gainRows.Pixel(f.Peak.Value);
            Tick(*gain, x, y);
            VerticalLine(*gain, x, y - TickHalfWidth, y + TickHalfWidth);
            // Notes of further curves stack upwards here, away from the peak, while the bandwidth
            // notes stack downwards.
            Note(*gain, x + TickHalfWidth + 2, y - gain->TextHeight("0") - 1 - line,
                 "Peak " + LoopFigure(f.Peak.Value) + " dB");
        }
    }
}

// Lists the shown curves at the top right, each in its colour, but only when a memory is among
// them; the current curve alone needs no key.
void TZvXferF::DrawLegend() {
    platform::Canvas* gain = GainScreen->Canvas;
    if (!gain) return;
    bool memoryShown = false;
    for (int slot = 1; slot < SlotCount; ++slot)
        memoryShown = memoryShown || (TraceBox(slot).Checked && SlotReadable(slot));
    if (!memoryShown) return;
    int y = 3;
    for (int slot = 0; slot < SlotCount; ++slot) {
        if (!TraceBox(slot).Checked || !SlotReadable(slot)) continue;
        const std::string label = CurveLabel(slot);
        // Differing constants say more than a colour name, which is used only when CurveLabel
        // finds none.
        const std::string text = label.empty() ? CurveName(slot) : label;
        gain->FontColour = TraceColours[slot];
        gain->TextOut(std::max(2, gain->Width() - 4 - gain->TextWidth(text)), y, text);
        y += gain->TextHeight(text);
    }
}

// textLine advances only for curves that are drawn, so hidden slots leave no gaps between notes.
// The legend doesn't depend on the loop kind. DrawNyquistLines is not called from here.
void TZvXferF::DrawAnnotations() {
    if (PairLoop() != ZvLoopKind::None) {
        int textLine = 0;
        for (int slot = 0; slot < SlotCount; ++slot)
            if (TraceBox(slot).Checked && SlotReadable(slot)) DrawLoopMarkers(slot, textLine++);
    }
    DrawLegend();
}

// The spans point at static tables and stay valid. Without a loop the span is empty.
std::span<const char* const> TZvXferF::LoopRowTitles(ZvLoopKind loop) {
    if (loop == ZvLoopKind::Open) return OpenLoopRows;
    if (loop == ZvLoopKind::Closed) return ClosedLoopRows;
    return {};
}

// firstRow is the grid row of the first loop title; the rows from there on must be those of
// LoopRowTitles for the same kind.
void TZvXferF::ShowLoopReadout(ZvLoopKind loop, int firstRow) {
    platform::StringGrid& grid = Cursors.SGDisplay;
    const int slot = Cursors.SelectedSlot;
    const auto show = [&](int row, const LoopReading& r, double value, bool hz) {
        grid.SetCell(1, firstRow + row, r.Found ? LoopFigure(value) : NoneInRange);
        // The column is only ever widened, so a wider setting by the user stays.
        if (!r.Found && grid.ColWidth(1) < NoneColumnWidth) grid.SetColWidth(1, NoneColumnWidth);
        if (hz) grid.SetCell(1, firstRow + row + 1, r.Found ? LoopFigure(r.Hz) : "");
    };
    if (loop == ZvLoopKind::Open) {
        const OpenLoopMargins& m = OpenLoopOf(slot);
        show(0, m.Gain, m.Gain.Value, true);
        show(2, m.Phase, m.Phase.Value, true);
    } else if (loop == ZvLoopKind::Closed) {
        const ClosedLoopFigures& f = ClosedLoopOf(slot);
        show(0, f.Bandwidth, f.Bandwidth.Hz, false);
        show(1, f.Peak, f.Peak.Value, true);
    }
    // The readings belong to the curve and not to a cursor, so the second cursor's column is
    // blanked beside them.
    for (int row = firstRow; row < grid.RowCount && grid.ColCount > 2; ++row)
        grid.SetCell(2, row, "");
}

// Has to run whenever the curves change, since OpenLoopOf and ClosedLoopOf go on returning what
// they measured first.
void TZvXferF::ForgetLoopFigures() {
    for (int slot = 0; slot < SlotCount; ++slot) {
        OpenLoopCache[slot].reset();
        ClosedLoopCache[slot].reset();
    }
}

// Measured on first request and then kept, even when nothing was found. The reference points into
// the cache, so don't hold it across ForgetLoopFigures.
const OpenLoopMargins& TZvXferF::OpenLoopOf(int slot) {
    std::optional<OpenLoopMargins>& m = OpenLoopCache[slot];
    if (!m) m = MeasureOpenLoop(Measurement, slot);
    return *m;
}

const ClosedLoopFigures& TZvXferF::ClosedLoopOf(int slot) {
    std::optional<ClosedLoopFigures>& f = ClosedLoopCache[slot];
    if (!f) f = MeasureClosedLoop(Measurement, slot);
    return *f;
}
