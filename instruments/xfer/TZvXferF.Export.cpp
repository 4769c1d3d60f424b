// The analyzer's curves leaving the window: as data, what is plotted in the command line's CSV
// conventions; as a picture, what the plot area shows. Files go through the one safe write.

#include "instruments/xfer/TZvXferF.h"

#include "instruments/PlotExport.h"

#include <ostream>
#include <vector>

namespace {

// Indexed by slot: 0 is the current measurement, 1 to 4 the stored traces. A new order here would
// put headings over the wrong columns.
const char* const CurveNames[TZvXferF::SlotCount] = {"Current", "Red Trace", "Black Trace",
                                                     "Green Trace", "Purple Trace"};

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

// Columns are frequency, then gain and phase for each chosen slot, with coherence added only for
// averaged slots. The heading loop and the row loop must keep the same slot list and the same
// Averaged test, or the values shift under their headings.
void TZvXferF::WriteShownCurves(std::ostream& csv) {
    std::vector<int> slots;
    // Slot 0 needs a complete measurement as well as its tick, so one still being taken gives no
    // columns.
    for (int slot = 0; slot < SlotCount; ++slot)
        if (TraceBox(slot).Checked &&
            (slot != 0 || Measurement.MeasureState == XferMeasurement::Complete))
            slots.push_back(slot);
    csv << "Hz";
    for (int slot : slots) {
        csv << ',' << CurveNames[slot] << " Gain (dB)," << CurveNames[slot] << " Phase (deg)";
        if (Measurement.Averaged(slot)) csv << ',' << CurveNames[slot] << " Coherence";
    }
    csv << '\n';
    // Frequency rises with k, so the first bin above FreqMax ends the rows, while bins below
    // FreqMin are only skipped. With 1024 points at 0.001 s the bins lie 0.977 Hz apart, and a
    // FreqMin of 10 makes k = 11 (10.74 Hz) the first row.
    for (int k = 1; k <= Measurement.BinCount(); ++k) {
        const double f = Measurement.BinFrequency(k);
        if (f < FreqMin) continue;
        if (f > FreqMax) break;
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

platform::Picture TZvXferF::PlotPicture() {
    platform::Picture p;
    p.Background = BackgroundColour;
    if (!IsSplit()) {
        p.AddPlot(PBScreen.Canvas, 0, 0, BackgroundColour);
    } else {
        p.AddPlot(PBTopScreen.Canvas, 0, 0, BackgroundColour);
        const int upper = PBTopScreen.Height();
        // An upper plot 200 high puts the lower one at 204; an upper plot of no height leaves no
        // gap either.
        p.AddPlot(PBBottomScreen.Canvas, 0, upper > 0 ? upper + SplitGap : 0, BackgroundColour);
        // The strips below take their place from p.Height and p.Width, so both plots are fitted
        // before these are read.
        p.Fit();
        // The scale labels under the plots, each centred on its own line.
        const platform::Canvas* metrics =
            PBTopScreen.Canvas ? PBTopScreen.Canvas : PBBottomScreen.Canvas;
        const int line = (metrics ? metrics->TextHeight("Hz") : 13) + 2;
        int top = p.Height;
        for (const platform::Label* label : {&LScales3, &LScales, &LScales2}) {
            const std::string text = label->Caption;
            // The caption is captured by value, so the strip keeps the text it had when the
            // picture was built.
            p.AddStrip(0, top, p.Width, line, [text](platform::Canvas& c) {
                c.FontColour = platform::Black;
                c.TextOut((c.Width() - c.TextWidth(text)) / 2, 1, text);
            });
            top += line;
        }
    }
    p.Fit();
    // The closure holds this window, so the picture must not be redrawn after the window is gone.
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
