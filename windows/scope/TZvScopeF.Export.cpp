// The scope's screen leaving the window: its samples as the command line's CSV, its picture as
// a file or on the clipboard; the right button's pop-up menu offers them.

#include "windows/scope/TZvScopeF.h"

#include "core/ZvChannel.h"
#include "core/ZvVar.h"
#include "windows/PlotExport.h"

#include <charconv>
#include <ostream>
#include <vector>

namespace {

// A screen sample is a float: its shortest text reads back as that float, where a double's
// would carry digits the scope never had.
void WriteSample(std::ostream& out, float v) {
    char text[32];
    out.write(text, std::to_chars(text, text + sizeof text, v).ptr - text);
}

std::string WithoutTabs(const std::string& line) {
    std::string s;
    for (char c : line)
        if (c == '\t')
            s += "  ";
        else
            s += c;
    return s;
}

} // namespace

void TZvScopeF::SetUpExportItems() {
    MIExportData.Caption = "Export Data...";
    MIExportPicture.Caption = "Export Picture...";
    MICopyPicture.Caption = "Copy Picture";
    MICopyPicture.ShortCut = "Ctrl+C";
    MICopyPicture.WindowShortCut = true;
    MIExportData.OnClick = [this] { MIExportDataClick(); };
    MIExportPicture.OnClick = [this] { MIExportPictureClick(); };
    MICopyPicture.OnClick = [this] { MICopyPictureClick(); };
}

void TZvScopeF::WriteScreenData(std::ostream& csv) const {
    const ZvChannel* h = HorizontalChannel();
    if (!h) return;
    std::vector<const ZvChannel*> columns{h};
    for (const ZvChannel* c : Acquisition.Channels)
        if (c->Showing && c != h) columns.push_back(c);
    for (std::size_t i = 0; i < columns.size(); ++i)
        csv << (i ? "," : "") << Label(*columns[i]->Var);
    csv << '\n';
    // A screen of one sample draws nothing.
    if (Acquisition.ScreenIndex < 0 || Acquisition.ScreenIndex == Acquisition.ScreenStart) return;
    for (int s = Acquisition.ScreenStart;; s = (s + 1) % Acquisition.Length) {
        for (std::size_t i = 0; i < columns.size(); ++i) {
            if (i) csv << ',';
            const ZvChannel& c = *columns[i];
            WriteSample(csv, static_cast<float>(c.Sample(s) * c.Var->DisplayFactor));
        }
        csv << '\n';
        if (s == Acquisition.ScreenIndex) break;
    }
}

platform::Picture TZvScopeF::ScreenPicture() {
    platform::Picture p;
    p.Background = ScreenColour;
    // The value strip left of the screen and the time strip under both, as the window has them.
    const bool strips = AxisLabels && PBValueAxis.Visible;
    const int left = strips && PBValueAxis.Canvas ? PBValueAxis.Canvas->Width() : 0;
    if (strips) p.AddPlot(PBValueAxis.Canvas, 0, 0, ScreenColour);
    p.AddPlot(Canvas, left, 0, ScreenColour);
    int top = Canvas ? Canvas->Height() : 0;
    if (strips && PBTimeAxis.Visible && PBTimeAxis.Canvas) {
        p.AddPlot(PBTimeAxis.Canvas, 0, top, ScreenColour);
        top += PBTimeAxis.Canvas->Height();
    }
    // A time strip wider than the screen and its value strip runs past the window's edge.
    const int width = Canvas ? left + Canvas->Width() : 0;
    p.Fit(width);
    if (Canvas && PScales.Visible) {
        const int line = Canvas->TextHeight("V") + 2;
        for (const std::string& text : MScales.Lines) {
            const std::string shown = WithoutTabs(text);
            p.AddStrip(0, top, width, line, [shown](platform::Canvas& c) {
                c.FontColour = platform::Black;
                c.TextOut(2, 1, shown);
            });
            top += line;
        }
    }
    p.Fit(width);
    p.Redraw = [this] {
        DrawBackground();
        if (Acquisition.ScreenIndex >= 0 && Acquisition.ScreenIndex != Acquisition.ScreenStart)
            DrawTraces(Acquisition.ScreenStart, Acquisition.ScreenIndex);
        DrawAxisStrips();
        // The screen's own canvas draws the same again from the start.
        Redraw = true;
    };
    return p;
}

void TZvScopeF::MIExportDataClick() {
    SDExport.FileName = "*.csv";
    const std::string path = ChooseExportFile(SDExport);
    if (!path.empty()) WriteExportFile(path, [this](std::ostream& out) { WriteScreenData(out); });
}

void TZvScopeF::MIExportPictureClick() {
    ExportPicture(ScreenPicture(), SDPicture);
}

void TZvScopeF::MICopyPictureClick() {
    platform::CurrentHost().CopyPicture(ScreenPicture());
}
