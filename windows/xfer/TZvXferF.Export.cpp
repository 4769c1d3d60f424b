// The analyzer's curves leaving the window: as data, what is plotted in the command line's CSV
// conventions; as a picture, what the plot area shows. Files go through the one safe write.

#include "windows/xfer/TZvXferF.h"

#include "windows/PlotExport.h"

#include <algorithm>
#include <ostream>
#include <vector>

namespace {

// Between the split view's plots, as the splitter's handle parts them.
constexpr int SplitGap = 4;

} // namespace

void TZvXferF::SetUpExportItems() {
    MIExportPicture.Caption = "Export Picture...";
    MICopyPicture.Caption = "Copy Picture";
    MICopyPicture.ShortCut = "Ctrl+C";
    MICopyPicture.WindowShortCut = true;
    MIExportPicture.OnClick = [this] { MIExportPictureClick(); };
    MICopyPicture.OnClick = [this] { MICopyPictureClick(); };
}

void TZvXferF::WriteShownCurves(std::ostream& csv) {
    std::vector<int> slots;
    for (int slot = 0; slot < SlotCount; ++slot)
        if (TraceBox(slot).Checked &&
            (slot != 0 || Measurement.MeasureState == XferMeasurement::Complete))
            slots.push_back(slot);
    csv << "Hz";
    for (int slot : slots) {
        // A memory is named with the constants it was taken with where they differ.
        const std::string label = CurveLabel(slot);
        const std::string name =
            label.empty() ? CurveName(slot) : std::string(CurveName(slot)) + " [" + label + "]";
        csv << ',' << name << " Gain (dB)," << name << " Phase (deg)";
        if (Measurement.Averaged(slot)) csv << ',' << name << " Coherence";
    }
    csv << '\n';
    for (int k = 1; k <= Measurement.BinCount(); ++k) {
        const double f = Measurement.BinFrequency(k);
        if (f < Measurement.FreqMin) continue;
        if (f > Measurement.FreqMax) break;
        WriteCsvNumber(csv, f);
        for (int slot : slots) {
            csv << ',';
            WriteCsvNumber(csv, Measurement.BinGain(slot, k));
            csv << ',';
            WriteCsvNumber(csv, Measurement.BinPhase(slot, k));
            if (Measurement.Averaged(slot)) {
                csv << ',';
                WriteCsvNumber(csv, Measurement.BinCoherence(slot, k));
            }
        }
        csv << '\n';
    }
}

void TZvXferF::MIExportDataClick() {
    SDExport.FileName = "*.csv";
    const std::string path = ChooseExportFile(SDExport);
    if (!path.empty()) WriteExportFile(path, [this](std::ostream& out) { WriteShownCurves(out); });
}

namespace {
// A strip's width where it shows, else none.
int ShownWidth(const platform::AxisStrip& strip) {
    return strip.Visible && strip.Canvas ? strip.Canvas->Width() : 0;
}
int ShownHeight(const platform::AxisStrip& strip) {
    return strip.Visible && strip.Canvas ? strip.Canvas->Height() : 0;
}
} // namespace

platform::Picture TZvXferF::PlotPicture() {
    platform::Picture p;
    p.Background = BackgroundColour;
    const platform::Colour bg = BackgroundColour;
    // Each axis strip beside or under its plot, as the window lays them out.
    auto strip = [&p, bg](platform::AxisStrip& s, int left, int top) {
        if (s.Visible) p.AddPlot(s.Canvas, left, top, bg);
    };
    int width = 0;
    if (!IsSplit()) {
        const int left = ShownWidth(PBGainAxis);
        strip(PBGainAxis, 0, 0);
        p.AddPlot(PBScreen.Canvas, left, 0, bg);
        strip(PBPhaseAxis, left + PBScreen.Width(), 0);
        strip(PBFreqAxis, 0, PBScreen.Height());
        // The frequency strip may run past the plot row's end, as past the window's edge.
        width = left + PBScreen.Width() + ShownWidth(PBPhaseAxis);
    } else {
        const int upper = PBTopScreen.Height();
        const int lowerTop = upper > 0 ? upper + SplitGap : 0;
        strip(PBTopAxis, 0, 0);
        p.AddPlot(PBTopScreen.Canvas, ShownWidth(PBTopAxis), 0, bg);
        strip(PBBottomAxis, 0, lowerTop);
        p.AddPlot(PBBottomScreen.Canvas, ShownWidth(PBBottomAxis), lowerTop, bg);
        const int below = lowerTop + PBBottomScreen.Height();
        strip(PBSplitFreqAxis, 0, below);
        width = std::max(ShownWidth(PBTopAxis) + PBTopScreen.Width(),
                         ShownWidth(PBBottomAxis) + PBBottomScreen.Width());
        // The scale labels under the plots, each centred on its own line.
        const platform::Canvas* metrics =
            PBTopScreen.Canvas ? PBTopScreen.Canvas : PBBottomScreen.Canvas;
        const int line = (metrics ? metrics->TextHeight("Hz") : 13) + 2;
        int top = below + ShownHeight(PBSplitFreqAxis);
        for (const platform::Label* label : {&LScales3, &LScales, &LScales2}) {
            const std::string text = label->Caption;
            p.AddStrip(0, top, width, line, [text](platform::Canvas& c) {
                c.FontColour = platform::Black;
                c.TextOut((c.Width() - c.TextWidth(text)) / 2, 1, text);
            });
            top += line;
        }
    }
    p.Fit(width);
    p.Redraw = [this] {
        Redraw = true;
        UpdateDisplay();
        // The screen's own canvases want the same drawing again.
        Redraw = true;
    };
    return p;
}

void TZvXferF::MIExportPictureClick() {
    ExportPicture(PlotPicture(), SDPicture);
}

void TZvXferF::MICopyPictureClick() {
    platform::CurrentHost().CopyPicture(PlotPicture());
}
