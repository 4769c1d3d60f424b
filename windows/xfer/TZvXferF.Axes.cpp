// The analyzer's axis strips: dB beside the gain plot and degrees beside the phase plot, on
// their division lines, and the frequency under the lowest plot on its decades with 2 and 5
// between where they fit. The single plot has the gain scale on its left, the phase scale on
// its right; the split plots have both on the left, equally wide so the plots line up.

#include "windows/xfer/TZvXferF.h"

#include "instruments/PlotTicks.h"
#include "instruments/xfer/BodeAxes.h"

#include <algorithm>

namespace {

using PlotTicks::ClearStrip;
using PlotTicks::TickPen;
constexpr int Tick = PlotTicks::TickLength;
constexpr int Gap = PlotTicks::LabelGap;

} // namespace

void TZvXferF::ShowAxisLabels(bool on) {
    AxisLabels = on;
    ShowAxisStrips();
}

// The single and the split layout each have three strips of their own. At most one set is visible,
// and neither is while labels are off.
void TZvXferF::ShowAxisStrips() {
    const bool split = IsSplit();
    for (platform::AxisStrip* s : {&PBGainAxis, &PBPhaseAxis, &PBFreqAxis})
        s->SetVisible(AxisLabels && !split);
    for (platform::AxisStrip* s : {&PBTopAxis, &PBBottomAxis, &PBSplitFreqAxis})
        s->SetVisible(AxisLabels && split);
    Redraw = true;
}

// Builds the unit and one label for each division below the top, then lets PlotTicks::Place
// arrange them for the given height.
std::vector<PlotTicks::Label> TZvXferF::ValueLabels(const platform::Canvas& c, bool phase,
                                                    int height) const {
    const double scale = phase ? Measurement.PhaseScale : Measurement.GainScale;
    const double offset = phase ? Measurement.PhaseOffset : Measurement.GainOffset;
    const int textHeight = c.TextHeight("0");
    std::vector<PlotTicks::Label> labels;
    labels.push_back({phase ? "deg" : "dB", 0, textHeight, PlotTicks::UnitRank});
    const double precision = PlotTicks::Precision(scale, offset);
    for (int i = 1; i <= VerticalDivisions; ++i) {
        // The grid's division i shows the value VerticalDivisions / 2 - i scales from the middle.
        const double v = (VerticalDivisions / 2 - i) * scale - offset;
        labels.push_back({PlotTicks::NumberText(v, scale, precision),
                          BodeAxes::DivisionRow(i, height, VerticalDivisions), textHeight,
                          PlotTicks::MajorRank});
    }
    PlotTicks::Place(labels, height, 1);
    return labels;
}

// Only the widths of the texts count here, so the height passed is 0 and the breadth can be found
// before the strip is laid out.
int TZvXferF::ValueStripBreadth(const platform::Canvas& c, bool phase) const {
    int widest = 0;
    for (const PlotTicks::Label& l : ValueLabels(c, phase, 0))
        widest = std::max(widest, c.TextWidth(l.Text));
    return widest + Gap + Tick + 1;
}

int TZvXferF::FrequencyStripBreadth(const platform::Canvas& c) const {
    return Tick + 1 + c.TextHeight("0") + 2;
}

// The ticks sit on the edge that touches the plot: the strip's left edge when it stands right of
// the plot, otherwise its right edge. The texts start beyond them.
void TZvXferF::DrawValueStrip(platform::Canvas& c, bool phase, bool rightOfPlot) const {
    if (PlotTicks::Unsized(c)) return;
    ClearStrip(c, BackgroundColour);
    const int h = c.Height();
    c.FontColour = platform::Black;
    const std::vector<PlotTicks::Label> labels = ValueLabels(c, phase, h);
    if (rightOfPlot)
        PlotTicks::Draw(c, labels, true, Tick + Gap / 2, false);
    else
        PlotTicks::Draw(c, labels, true, c.Width() - Tick - Gap / 2, true);
    TickPen(c, GridColour);
    // Stops before the last division, so the bottom label has no tick.
    for (int i = 1; i < VerticalDivisions; ++i) {
        const int row = BodeAxes::DivisionRow(i, h, VerticalDivisions);
        c.MoveTo(rightOfPlot ? 0 : c.Width() - Tick, row);
        c.LineTo(rightOfPlot ? Tick : c.Width(), row);
    }
}

// plotLeft is the breadth of the value strip to the left of the plot, which this strip also runs
// under.
void TZvXferF::DrawFrequencyStrip(platform::Canvas& c, int plotLeft) const {
    if (PlotTicks::Unsized(c)) return;
    ClearStrip(c, BackgroundColour);
    const int w = GainScreen->Width();
    std::vector<PlotTicks::Label> labels =
        PlotTicks::DecadeLabels(Measurement.FreqMin, Measurement.FreqMax, w);
    for (PlotTicks::Label& l : labels) {
        // DecadeLabels counts columns from the plot's left edge: column 100 beside a value strip
        // 45 wide belongs at 145 here. Size must be filled in before Place, which works with the
        // extents.
        l.At += plotLeft;
        l.Size = c.TextWidth(l.Text);
    }
    labels.push_back({"Hz", c.Width(), c.TextWidth("Hz"), PlotTicks::UnitRank});
    PlotTicks::Place(labels, c.Width(), Gap);
    c.FontColour = platform::Black;
    PlotTicks::Draw(c, labels, false, Tick + 1, false);
    TickPen(c, GridColour);
    // Drawn from the list as Place left it. Decades get a tick two pixels longer than the 2 and 5
    // between them, and the unit gets none.
    for (const PlotTicks::Label& l : labels) {
        if (l.Rank == PlotTicks::UnitRank) continue;
        c.MoveTo(l.At, 0);
        c.LineTo(l.At, l.Rank == PlotTicks::MajorRank ? Tick + 1 : Tick - 1);
    }
}

// The order matters: a value strip's breadth is set first, because the frequency strip below takes
// it as the plot's left edge.
void TZvXferF::DrawAxisStrips() {
    if (!AxisLabels) return;
    if (IsSplit()) {
        platform::Canvas* top = PBTopAxis.Canvas;
        platform::Canvas* bottom = PBBottomAxis.Canvas;
        if (top && bottom) {
            // One breadth for both, so that the plots beside them start at one column.
            const int breadth =
                std::max(ValueStripBreadth(*top, false), ValueStripBreadth(*bottom, true));
            PBTopAxis.SetBreadth(breadth);
            PBBottomAxis.SetBreadth(breadth);
            DrawValueStrip(*top, false, false);
            DrawValueStrip(*bottom, true, false);
        }
        if (platform::Canvas* c = PBSplitFreqAxis.Canvas) {
            PBSplitFreqAxis.SetBreadth(FrequencyStripBreadth(*c));
            DrawFrequencyStrip(*c, PBTopAxis.Breadth);
        }
        return;
    }
    if (platform::Canvas* c = PBGainAxis.Canvas) {
        PBGainAxis.SetBreadth(ValueStripBreadth(*c, false));
        DrawValueStrip(*c, false, false);
    }
    if (platform::Canvas* c = PBPhaseAxis.Canvas) {
        PBPhaseAxis.SetBreadth(ValueStripBreadth(*c, true));
        DrawValueStrip(*c, true, true);
    }
    // Only the gain strip lies left of the single plot, so its breadth alone shifts the
    // frequencies; the phase strip is on the right.
    if (platform::Canvas* c = PBFreqAxis.Canvas) {
        PBFreqAxis.SetBreadth(FrequencyStripBreadth(*c));
        DrawFrequencyStrip(*c, PBGainAxis.Breadth);
    }
}
