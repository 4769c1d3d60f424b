// What leaves the plotting windows: the scope's screen and the meter's reading as the command
// line's CSV, and the pictures of the scope and the analyzer, composed from their plots and
// drawn again by their own drawing code.

#include "support/ScopeWinRig.h"
#include "support/XferWinRig.h"

#include "core/ZvChannel.h"
#include "platform/SvgCanvas.h"
#include "support/CliRun.h"
#include "support/ScriptedHost.h"
#include "windows/PlotExport.h"

#include <gtest/gtest.h>

#include <charconv>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>

namespace {

// Runs the scope and analyzer rigs to a known display, exports it as CSV, as a picture or through
// the menu, and compares the result with the live data, the rig's canvases or the expected SVG
// text. CSV text is split and parsed back to floats, then held against the samples in the
// acquisition's ring buffer. Pictures go through RenderPicture to a RasterPicture, whose canvases
// are compared pixel by pixel, or through SvgDocument to text whose elements are counted. The rigs
// must run and update their display before a picture is taken, since the comparison is with what
// was last drawn.
std::string ScreenData(const TZvScopeF& s) {
    std::ostringstream out;
    s.WriteScreenData(out);
    return out.str();
}

// An empty field between two commas is kept, but one after a trailing comma is not: "1,,2" gives
// three fields and "1," gives one. A row whose last value is missing therefore comes out too
// short.
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string f; std::getline(in, f, ',');)
        fields.push_back(f);
    return fields;
}

// The whole text must be a number: "1.5x" and an empty text both fail the expectation. The test
// goes on after a failure, with 1.5 and 0 as the values returned.
float ReadFloat(const std::string& text) {
    float v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    EXPECT_TRUE(ec == std::errc() && end == text.data() + text.size()) << text;
    return v;
}

// Drops the exponent, sign and point, then counts from the first digit that isn't zero, trailing
// zeros included. For "-0.00120e-05" the digits are 000120, which gives 3; a plain zero gives 0.
int SignificantDigits(const std::string& number) {
    const std::string mantissa = number.substr(0, number.find('e'));
    std::string digits;
    for (char c : mantissa)
        if (c >= '0' && c <= '9') digits += c;
    const std::size_t first = digits.find_first_not_of('0');
    return first == std::string::npos ? 0 : static_cast<int>(digits.size() - first);
}

// Counts matches that don't overlap. The pattern is a regular expression, not plain text, so an
// unescaped point in it matches any character.
int Count(const std::string& text, const std::string& pattern) {
    const std::regex re(pattern);
    return static_cast<int>(
        std::distance(std::sregex_iterator(text.begin(), text.end(), re), std::sregex_iterator()));
}

// Each screen slot's samples, in the order the columns are written.
void ExpectScreenRows(const std::vector<std::string>& lines, const ScopeAcquisition& a,
                      const std::vector<const ZvChannel*>& columns) {
    // Row 0 is the header, so row 1 pairs with ScreenStart, and the slot wraps at Length. With a
    // Length of 8, a start of 6 and three rows, the slots are 6, 7 and 0, and s ends at 1. Adding
    // Length before the modulo below keeps the step back from slot 0 from going negative.
    int s = a.ScreenStart;
    for (std::size_t row = 1; row < lines.size(); ++row, s = (s + 1) % a.Length) {
        const std::vector<std::string> f = Fields(lines[row]);
        // Guards the indexing of f below. A failed ASSERT leaves this helper but not the test that
        // called it.
        ASSERT_EQ(f.size(), columns.size()) << lines[row];
        // The scaled double is narrowed to float before the comparison, which can then be exact:
        // the text has to read back as that very float.
        for (std::size_t i = 0; i < columns.size(); ++i)
            EXPECT_EQ(ReadFloat(f[i]),
                      static_cast<float>(columns[i]->Sample(s) * columns[i]->Var->DisplayFactor))
                << "row " << row << " column " << i;
    }
    EXPECT_EQ((s - 1 + a.Length) % a.Length, a.ScreenIndex) << "the last row is the newest";
}

TEST(ScopeExportData, TheScreenAsPlottedTimeFirst) {
    ScopeWinRig rig;
    TZvScopeF& s = *rig.Scope;
    EXPECT_EQ(ScreenData(s), "Time (sec),a (V),b\n") << "nothing drawn yet: the header alone";
    // Shown in other units than kept: the file has what the scope shows.
    rig.A->DisplayFactor = 60;
    rig.RunToFullScreen();
    s.UpdateDisplay();
    const std::vector<std::string> lines = Lines(ScreenData(s));
    ASSERT_EQ(lines.size(), 1u + ScopeWinRig::N);
    EXPECT_EQ(lines[0], "Time (sec),a (V),b");
    ExpectScreenRows(lines, s.Acquisition, {s.Acquisition.TimeChannel, &rig.Ch(0), &rig.Ch(1)});
    // Shortest text of the float the scope keeps, not of the double it widens to.
    EXPECT_EQ(Fields(lines[3])[2], "-3");
    for (const std::string& line : lines)
        for (const std::string& field : Fields(line)) {
            // The header holds names, not numbers, and is skipped by its text. Nine significant
            // digits are enough to tell any two floats apart, so a longer field would mean that a
            // double had been written.
            if (line == lines[0]) continue;
            EXPECT_LE(SignificantDigits(field), 9) << line;
        }
}

TEST(ScopeExportData, XYModeWritesTheXChannelFirstAndOnce) {
    ScopeWinRig rig;
    TZvScopeF& s = *rig.Scope;
    rig.Ch(2).Show();
    s.AssignColours();
    rig.RunToFullScreen();
    // Makes channel a the horizontal one. The time column goes, and a, which is also a shown
    // channel, must not appear a second time.
    s.CmBHorizChan.UserSelect(1);
    ASSERT_TRUE(s.Acquisition.XYMode);
    const std::vector<std::string> lines = Lines(ScreenData(s));
    EXPECT_EQ(lines.at(0), "a (V),b,c (A)");
    ASSERT_EQ(lines.size(), 1u + ScopeWinRig::N);
    ExpectScreenRows(lines, s.Acquisition, {&rig.Ch(0), &rig.Ch(1), &rig.Ch(2)});
}

TEST(ScopeExportData, MenuWritesTheChosenFileAndAsksBeforeOverwriting) {
    ScopeWinRig rig;
    TZvScopeF& s = *rig.Scope;
    SaveDialogHost host;
    TestFolder folder;
    rig.RunToFullScreen();
    // The host answers the save dialog with this path, so a menu click runs the whole export
    // without a user.
    host.Path = folder.Path("screen.csv");
    s.MIExportData.UserClick();
    EXPECT_EQ(Slurp(host.Path), ScreenData(s));
    EXPECT_TRUE(rig.Sink.Boxes.empty());

    // Cancel at the question leaves the file as it was.
    std::ofstream(host.Path) << "kept";
    // Has to be queued before the click, because the question is asked and answered within it.
    rig.Sink.Answers.push_back(ZvAnswer::Cancel);
    s.MIExportData.UserClick();
    ASSERT_EQ(rig.Sink.Boxes.size(), 1u);
    EXPECT_EQ(rig.Sink.Boxes[0].Title, "File Exists");
    EXPECT_EQ(rig.Sink.Last(), host.Path + " already exists. Overwrite?");
    EXPECT_EQ(Slurp(host.Path), "kept");

    // The folder in this path doesn't exist, so opening the file fails. Only the start of the
    // message is compared, as the reason after the colon can differ between systems.
    host.Path = folder.Path("missing/screen.csv");
    s.MIExportData.UserClick();
    EXPECT_EQ(rig.Sink.Last().rfind("Cannot write " + host.Path + ": ", 0), 0u) << rig.Sink.Last();
    // One entry for each click, the cancelled and the failed one included.
    EXPECT_EQ(host.Dialogs, (std::vector<std::string>(3, "*.csv")));
}

// A picture drawn on raster canvases, one a part, to compare with the screen's pixels.
class RasterPicture : public platform::PictureSurface {
public:
    void Begin(int w, int h, platform::Colour) override {
        Width = w;
        Height = h;
    }
    // The canvas sits behind a unique_ptr, so the reference returned stays valid when a later part
    // makes the vector grow and move its elements.
    platform::Canvas& Part(const platform::PicturePart& p, const platform::Canvas*) override {
        Parts.push_back({p, std::make_unique<LineLog>(p.Width, p.Height, p.Background)});
        return *Parts.back().Canvas;
    }
    struct Placed {
        platform::PicturePart Where;
        std::unique_ptr<LineLog> Canvas;
    };
    int Width = 0, Height = 0;
    std::vector<Placed> Parts;
};

// Sizes are compared first, so the loops never ask b for a pixel beyond its edge.
bool SamePixels(const platform::RasterCanvas& a, const platform::RasterCanvas& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (a.Pixel(x, y) != b.Pixel(x, y)) return false;
    return true;
}

TEST(ScopePicture, TheScreenDrawnAgainWithTheScaleLinesUnderIt) {
    ScopeWinRig rig;
    TZvScopeF& s = *rig.Scope;
    s.SBOneCursor.UserClick();
    rig.RunToFullScreen();
    s.UpdateDisplay();
    ASSERT_TRUE(s.PScales.Visible);
    const std::vector<std::string> scales = s.MScales.Lines;
    ASSERT_EQ(scales.size(), 3u);

    RasterPicture picture;
    platform::RenderPicture(s.ScreenPicture(), picture);
    // The screen is the first part, and each scale line is a part of its own below it.
    ASSERT_EQ(picture.Parts.size(), 1u + scales.size());
    EXPECT_TRUE(SamePixels(*picture.Parts[0].Canvas, rig.Canvas));
    EXPECT_EQ(s.GetCanvas(), &rig.Canvas) << "the screen has its canvas back";
    // A scale line takes the height of its text plus 2 pixels, so line i starts at H + i * line
    // and the three of them add 3 * line to the picture.
    const int line = rig.Canvas.TextHeight("") + 2;
    EXPECT_EQ(picture.Width, ScopeWinRig::W);
    EXPECT_EQ(picture.Height, ScopeWinRig::H + 3 * line);
    for (int i = 0; i < 3; ++i) {
        const RasterPicture::Placed& p = picture.Parts[1 + i];
        EXPECT_EQ(p.Where.Top, ScopeWinRig::H + i * line);
        ASSERT_EQ(p.Canvas->Texts.size(), 1u);
        // Tabs don't survive into the drawn text, so the line can't be compared whole with the
        // memo's; its first three characters identify it.
        EXPECT_EQ(p.Canvas->Texts[0].Value.find('\t'), std::string::npos);
        EXPECT_EQ(p.Canvas->Texts[0].Value.substr(0, 3), scales[i].substr(0, 3));
    }

    // The click hides the scales, and the picture shrinks to the screen alone.
    s.SBShowScales.UserClick();
    ASSERT_FALSE(s.PScales.Visible);
    const platform::Picture bare = s.ScreenPicture();
    EXPECT_EQ(bare.Parts.size(), 1u);
    EXPECT_EQ(bare.Height, ScopeWinRig::H);
}

TEST(ScopePicture, SvgHasOneElementPerGridLineAndTrace) {
    ScopeWinRig rig;
    TZvScopeF& s = *rig.Scope;
    // Without the scale lines the document has the size of the screen, 200 by 160.
    s.SBShowScales.UserClick();
    rig.RunToFullScreen();
    s.UpdateDisplay();
    const std::string svg = platform::SvgDocument(s.ScreenPicture());
    EXPECT_EQ(svg.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg ", 0), 0u);
    EXPECT_NE(svg.find("width=\"200\" height=\"160\" viewBox=\"0 0 200 160\""), std::string::npos);
    EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
    // Nine columns and seven rows, the middle ones dashed, the others dotted.
    EXPECT_EQ(Count(svg, "<line [^>]*stroke=\"#c0c0c0\" stroke-width=\"1\" "
                         "stroke-dasharray=\"1 1\""),
              14);
    EXPECT_EQ(Count(svg, "<line [^>]*stroke=\"#c0c0c0\" stroke-width=\"1\" "
                         "stroke-dasharray=\"4 2\""),
              2);
    // The middle column, as the raster draws it: pixels 0 to 159 in column 100.
    EXPECT_EQ(Count(svg, "<line x1=\"100.5\" y1=\"0\" x2=\"100.5\" y2=\"160\" "
                         "stroke=\"#c0c0c0\" stroke-width=\"1\" stroke-dasharray=\"4 2\""),
              1);
    // a in black, b in blue (0x00BBGGRR 0xFF0000), each trace one polyline through its
    // points (a repeated pixel draws nothing); the black trigger marker on a is the third.
    const std::string trace = "<polyline points=\"([^ \"]+ ){90,}[^ \"]+\" stroke=\"";
    EXPECT_EQ(Count(svg, trace + "#000000\""), 1);
    EXPECT_EQ(Count(svg, trace + "#0000ff\""), 1);
    // Exactly four points, where a trace needs at least 91, so neither pattern can count the
    // other's polyline. The total of three below rules out further ones.
    EXPECT_EQ(Count(svg, "<polyline points=\"([^ \"]+ ){3}[^ \"]+\" stroke=\"#000000\""), 1);
    EXPECT_EQ(Count(svg, "<polyline "), 3);
    EXPECT_EQ(Count(svg, "<rect "), 3) << "document, part background, the screen's frame";
    EXPECT_EQ(Count(svg, "<"), Count(svg, ">"));
}

TEST(SvgCanvas, LinesCoverTheRasterPixelsInTheirPattern) {
    struct Case {
        int X0, Y0, X1, Y1, Width;
        platform::PenStyle Style;
        const char* Element;
    };
    // The end point is left out as on every canvas; going back the first pixel is the start.
    const Case cases[] = {
        {2, 3, 10, 3, 1, platform::PenStyle::Solid,
         R"(<line x1="2" y1="3.5" x2="10" y2="3.5" stroke="#ff0000" stroke-width="1" fill="none"/>)"},
        {10, 3, 2, 3, 1, platform::PenStyle::Dot,
         R"(<line x1="11" y1="3.5" x2="3" y2="3.5" stroke="#ff0000" stroke-width="1" stroke-dasharray="1 1" fill="none"/>)"},
        {4, 0, 4, 8, 2, platform::PenStyle::Dash,
         R"(<line x1="5" y1="0" x2="5" y2="8" stroke="#ff0000" stroke-width="2" stroke-dasharray="4 2" fill="none"/>)"},
        // Cut at the canvas's edge.
        {10, 5, 30, 5, 1, platform::PenStyle::Solid,
         R"(<line x1="10" y1="5.5" x2="20" y2="5.5" stroke="#ff0000" stroke-width="1" fill="none"/>)"},
        {0, 0, 4, 2, 1, platform::PenStyle::Solid,
         R"(<line x1="0.5" y1="0.5" x2="4.5" y2="2.5" stroke="#ff0000" stroke-width="1" fill="none"/>)"},
    };
    // A level or upright line spans whole pixels along its length and runs through the middle of
    // its thickness. From 2 to 10 it covers pixels 2 to 9; from 10 back to 2 it covers 10 to 3,
    // hence x 11 to 3. With width 2 at column 4 the middle is 5. The slanted line joins pixel
    // centres instead, so both ends get 0.5.
    for (const Case& c : cases) {
        platform::SvgCanvas svg(20, 10);
        // Colours hold red in the low byte, so 0x0000FF comes out as #ff0000.
        svg.PenColour = 0x0000FF;
        svg.PenWidth = c.Width;
        svg.Style = c.Style;
        svg.MoveTo(c.X0, c.Y0);
        svg.LineTo(c.X1, c.Y1);
        EXPECT_EQ(svg.Elements(), std::string(c.Element) + "\n") << c.X0 << "," << c.Y0;
    }

    // The part lies at 5, 7, which is added to each coordinate written: the point 1, 1 becomes
    // 6.5, 8.5 with the half pixel. Lines that continue from one another are gathered into one
    // polyline.
    platform::SvgCanvas svg(20, 10, 5, 7);
    svg.PenColour = 0x00FF00;
    svg.MoveTo(1, 1);
    svg.LineTo(5, 1);
    svg.LineTo(5, 4);
    svg.Mode = platform::PenMode::Xor;
    svg.LineTo(9, 9);
    svg.Mode = platform::PenMode::Copy;
    svg.BrushColour = 0x123456;
    // The arguments are edges: left -5, top 2, right 3, bottom 30. Cut to the 20 by 10 canvas,
    // that leaves 0 to 3 across and 2 to 10 down, so 3 by 8 at 5, 9 after the offset.
    svg.FillRect(-5, 2, 3, 30);
    svg.FontColour = platform::Black;
    // SVG places text by its baseline, so y is 7 for the part plus 11 for the font size. The
    // markup characters must come out escaped.
    svg.TextOut(2, 0, "a<b & c");
    EXPECT_EQ(
        svg.Elements(),
        "<polyline points=\"6.5,8.5 10.5,8.5 10.5,11.5\" stroke=\"#00ff00\" "
        "stroke-width=\"1\" fill=\"none\" stroke-linejoin=\"round\"/>\n"
        "<rect x=\"5\" y=\"9\" width=\"3\" height=\"8\" fill=\"#563412\"/>\n"
        "<text x=\"7\" y=\"18\" font-family=\"monospace\" font-size=\"11\" xml:space=\"preserve\" "
        "fill=\"#000000\">a&lt;b &amp; c</text>\n")
        << "offset by the part's place, the XOR band left out, the fill cut to the canvas";
}

TEST(XferPicture, SplitViewStacksBothPlotsAndTheirScaleLabels) {
    XferWinRig r;
    TZvXferF& x = *r.X;
    // The same gain of 2 and phase of 0.3 at every point.
    r.Fill([](int) { return std::polar(2.0, 0.3); });
    r.ShowCurrent();
    x.SetSplit(true);
    x.UpdateDisplay();

    RasterPicture picture;
    platform::RenderPicture(x.PlotPicture(), picture);
    // Two plots, then three labels.
    ASSERT_EQ(picture.Parts.size(), 5u);
    EXPECT_TRUE(SamePixels(*picture.Parts[0].Canvas, r.Top));
    EXPECT_TRUE(SamePixels(*picture.Parts[1].Canvas, r.Bottom));
    // Drawing the picture lends each plot another canvas; both must have their own back
    // afterwards, or later updates would miss the screen.
    EXPECT_EQ(x.PBTopScreen.Canvas, &r.Top);
    EXPECT_EQ(x.PBBottomScreen.Canvas, &r.Bottom);
    EXPECT_EQ(picture.Parts[1].Where.Top, XferWinRig::PlotHeight + 4);
    const int line = r.Top.TextHeight("") + 2;
    // A gap of 4 pixels separates the plots, and the three label lines follow under the lower one.
    EXPECT_EQ(picture.Height, 2 * XferWinRig::PlotHeight + 4 + 3 * line);
    EXPECT_EQ(picture.Width, XferWinRig::PlotWidth);
    // Each curve one polyline: gain above, phase below.
    const std::string svg = platform::SvgDocument(x.PlotPicture());
    EXPECT_EQ(Count(svg, "<polyline [^>]*stroke-width=\"2\""), 2);
    // The order in which the labels are stacked, which isn't that of their names.
    const platform::Label* labels[] = {&x.LScales3, &x.LScales, &x.LScales2};
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(picture.Parts[2 + i].Canvas->Texts.size(), 1u);
        EXPECT_EQ(picture.Parts[2 + i].Canvas->Texts[0].Value, labels[i]->Caption);
    }

    // In the single view the picture is one plot without label parts, and it is compared with the
    // third canvas of the rig.
    x.SetSplit(false);
    x.UpdateDisplay();
    RasterPicture single;
    platform::RenderPicture(x.PlotPicture(), single);
    ASSERT_EQ(single.Parts.size(), 1u);
    EXPECT_TRUE(SamePixels(*single.Parts[0].Canvas, r.Single));
}

TEST(PictureExport, NameChoosesTheFormatAndHeadlessHasNoPng) {
    ScopeWinRig rig;
    TZvScopeF& s = *rig.Scope;
    rig.RunToFullScreen();
    s.UpdateDisplay();
    SaveDialogHost host;
    TestFolder folder;
    // The capital letters show that the case of the extension doesn't matter.
    host.Path = folder.Path("screen.SVG");
    s.MIExportPicture.UserClick();
    EXPECT_EQ(Slurp(host.Path), platform::SvgDocument(s.ScreenPicture()));
    EXPECT_TRUE(rig.Sink.Boxes.empty());

    // The same menu item and dialog as before; the name alone now asks for the other format, which
    // fails with a message and leaves no file behind.
    host.Path = folder.Path("screen.png");
    s.MIExportPicture.UserClick();
    EXPECT_FALSE(std::filesystem::exists(host.Path));
    ASSERT_EQ(rig.Sink.Boxes.size(), 1u);
    EXPECT_EQ(rig.Sink.Last().rfind("Cannot write " + host.Path + ": ", 0), 0u);
    EXPECT_EQ(host.Dialogs, (std::vector<std::string>(2, "*.png *.svg")));
}

} // namespace
