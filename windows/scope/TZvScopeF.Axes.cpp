// The scope's axis strips: left of the screen each showing channel's values on the division
// lines, a column per channel in its colour under its units; under the screen the time, from
// the trigger point when a trigger marker shows, or in X-Y mode the X channel's values.

#include "windows/scope/TZvScopeF.h"

#include "core/ZvChannel.h"
#include "core/ZvVar.h"
#include "instruments/PlotTicks.h"
#include "windows/scope/ZvScopeGeometry.h"

#include <algorithm>
#include <cmath>

namespace {

using PlotTicks::LabelGap;
using PlotTicks::TickLength;

// One showing channel's part of the value strip; Width covers its widest label plus a gap.
struct ValueColumn {
    int Colour;
    int Width;
    std::vector<PlotTicks::Label> Labels;
};

// Builds the columns for both ValueStripBreadth and DrawValueStrip, so the measured breadth and
// the drawing agree. The rank counts showing channels only, as it picks the colour, and channels
// past MaxShowing get no column.
std::vector<ValueColumn> ValueColumns(const TZvScopeF& s, const platform::Canvas& c) {
    std::vector<ValueColumn> columns;
    const int H = s.ScreenHeight;
    const int textHeight = c.TextHeight("0");
    int rank = 0;
    for (const ZvChannel* ch : s.Acquisition.Channels) {
        if (!ch->Showing || rank >= TZvScopeF::MaxShowing) continue;
        ValueColumn column{s.ColourTable[rank].Colour, 0, {}};
        ++rank;
        if (!ch->Var->Units.empty())
            column.Labels.push_back({ch->Var->Units, 0, textHeight, PlotTicks::UnitRank});
        const double precision = PlotTicks::Precision(ch->YScale, ch->YOffset);
        for (int i = 1; i <= 8; ++i) {
            const double v = (4 - i) * ch->YScale - ch->YOffset;
            column.Labels.push_back({PlotTicks::NumberText(v, ch->YScale, precision), GridRow(H, i),
                                     textHeight, PlotTicks::MajorRank});
        }
        for (const PlotTicks::Label& l : column.Labels)
            column.Width = std::max(column.Width, c.TextWidth(l.Text) + LabelGap);
        PlotTicks::Place(column.Labels, H, 1);
        columns.push_back(std::move(column));
    }
    return columns;
}

} // namespace

void TZvScopeF::ShowAxisLabels(bool on) {
    AxisLabels = on;
    PBValueAxis.SetVisible(on);
    PBTimeAxis.SetVisible(on);
    Redraw = true;
}

// A marker needs a source other than time and a mode that waits for it: continuous mode, and auto
// mode while rolling, show none.
bool TZvScopeF::ShowsTriggerMarker() const {
    const ZvTrigger& t = *Acquisition.Trigger;
    const bool rolling = t.IsAuto() && t.RollMode;
    return t.Source && t.Source != Acquisition.TimeChannel && !t.IsContinuous() && !rolling;
}

// The position is a percentage from 0 up, so -1 can stand for no marker.
double TZvScopeF::TimeStripTrigger() const {
    return ShowsTriggerMarker() ? Acquisition.Trigger->Position : -1;
}

int TZvScopeF::ValueStripBreadth(const platform::Canvas& c) const {
    int breadth = TickLength + 2;
    for (const ValueColumn& column : ValueColumns(*this, c))
        breadth += column.Width;
    return breadth;
}

int TZvScopeF::TimeStripBreadth(const platform::Canvas& c) const {
    return TickLength + 1 + c.TextHeight("0") + 2;
}

void TZvScopeF::DrawValueStrip(platform::Canvas& c) const {
    if (PlotTicks::Unsized(c)) return;
    PlotTicks::ClearStrip(c, ScreenColour);
    int x = 0;
    for (const ValueColumn& column : ValueColumns(*this, c)) {
        c.FontColour = static_cast<platform::Colour>(column.Colour);
        // Moves x to the column's right edge before drawing; the text is placed half a gap inside
        // it.
        x += column.Width;
        PlotTicks::Draw(c, column.Labels, true, x - LabelGap / 2, true);
    }
    PlotTicks::TickPen(c, static_cast<platform::Colour>(GridColour));
    for (int i = 1; i <= 7; ++i) {
        const int row = GridRow(ScreenHeight, i);
        c.MoveTo(c.Width() - TickLength, row);
        c.LineTo(c.Width(), row);
    }
}

void TZvScopeF::DrawTimeStrip(platform::Canvas& c) const {
    if (PlotTicks::Unsized(c)) return;
    PlotTicks::ClearStrip(c, ScreenColour);
    // The time strip also runs under the value strip, so its positions are shifted by that breadth
    // to line up with the screen.
    const int left = PBValueAxis.Visible ? PBValueAxis.Breadth : 0;
    const int W = ScreenWidth;
    const ZvChannel* h = Acquisition.XYMode ? HorizontalChannel() : Acquisition.TimeChannel;
    if (!h) return;
    int colour = platform::Black;
    double first = 0;
    double precision = h->XScale;
    if (Acquisition.XYMode) {
        // The centre is division 5 of 10. With scale 2 and offset 1 the left edge reads -11 and
        // the right edge 9.
        first = -5 * h->XScale - h->XOffset;
        precision = PlotTicks::Precision(h->XScale, h->XOffset);
        colour = ChannelColourOr(h, colour);
    } else if (const double trigger = TimeStripTrigger(); trigger >= 0) {
        // Time 0 is the trigger, the pre-trigger percentage across the screen.
        const double before = trigger / 10;
        // A trigger at 25 percent lies 2.5 divisions in, so at scale 1 the labels run from -2.5 to
        // 7.5.
        first = -before * h->XScale;
        precision = PlotTicks::Precision(h->XScale, first);
    }
    std::vector<PlotTicks::Label> labels;
    if (!h->Var->Units.empty())
        labels.push_back(
            {h->Var->Units, c.Width(), c.TextWidth(h->Var->Units), PlotTicks::UnitRank});
    // Eleven labels, both edges included, while the ticks below mark the nine inner lines.
    for (int i = 0; i <= 10; ++i) {
        const std::string text = PlotTicks::NumberText(first + i * h->XScale, h->XScale, precision);
        labels.push_back({text, left + GridColumn(W, i), c.TextWidth(text), PlotTicks::MajorRank});
    }
    PlotTicks::Place(labels, c.Width(), LabelGap);
    c.FontColour = static_cast<platform::Colour>(colour);
    PlotTicks::Draw(c, labels, false, TickLength + 1, false);
    PlotTicks::TickPen(c, static_cast<platform::Colour>(GridColour));
    for (int i = 1; i <= 9; ++i) {
        const int x = left + GridColumn(W, i);
        c.MoveTo(x, 0);
        c.LineTo(x, TickLength);
    }
}

// The value strip must get its breadth first, because DrawTimeStrip reads it to place the time
// labels. StripsTrigger keeps the trigger position these strips were drawn for.
void TZvScopeF::DrawAxisStrips() {
    if (!AxisLabels || !Acquisition.TimeChannel) return;
    StripsTrigger = TimeStripTrigger();
    if (platform::Canvas* c = PBValueAxis.Canvas) {
        PBValueAxis.SetBreadth(ValueStripBreadth(*c));
        DrawValueStrip(*c);
    }
    if (platform::Canvas* c = PBTimeAxis.Canvas) {
        PBTimeAxis.SetBreadth(TimeStripBreadth(*c));
        DrawTimeStrip(*c);
    }
}
