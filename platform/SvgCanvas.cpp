/*
 * Turns canvas drawing calls into SVG text. Solid lines are not written at once: Line joins them
 * into open runs, and Flush writes these before another kind of element is added, so later shapes
 * still cover earlier lines. Line ends are shifted so that strokes cover the pixels a raster pen
 * would have set. SvgPicture keeps one canvas for each part and Document joins them; Begin has to
 * come before Part, since it sets the size and drops the parts held so far.
 */
#include "platform/SvgCanvas.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

namespace platform {

namespace {

// Numbers and colours go straight into the document: no text of their own per value.
void Num(std::string& out, double v) {
    // The shortest text that reads back as the same double needs at most 24 characters, so 32
    // suffice and the error code is not looked at. to_chars ignores the locale, so the decimal
    // sign stays a point.
    char text[32];
    out.append(text, std::to_chars(text, text + sizeof text, v).ptr);
}

// The lowest byte comes out first: 0x332211 gives #112233.
void Hex(std::string& out, Colour c) {
    static const char digits[] = "0123456789abcdef";
    out += '#';
    for (int shift : {0, 8, 16}) {
        const unsigned byte = (c >> shift) & 0xFF;
        out += digits[byte >> 4];
        out += digits[byte & 0xF];
    }
}

// name="value" with a leading space, the value written by write.
template <class Value>
void Attr(std::string& out, const char* name, Value v, void (*write)(std::string&, Value)) {
    out += ' ';
    out += name;
    out += "=\"";
    write(out, v);
    out += '"';
}

void Attr(std::string& out, const char* name, double v) {
    Attr(out, name, v, Num);
}

void ColourAttr(std::string& out, const char* name, Colour c) {
    Attr(out, name, c, Hex);
}

// Across a thick pen the pixels lie k - (width - 1) / 2 from the line, k = 0 .. width - 1: an
// even width centres half a pixel over.
double PenCentre(int width) {
    // Width 2 covers pixels 0 and 1, so its middle is at 1.0; width 3 covers -1, 0 and 1 and width
    // 1 only pixel 0, so both have theirs at 0.5.
    return 0.5 + ((width - 1) % 2 == 0 ? 0.0 : 0.5);
}

void Escaped(std::string& out, const std::string& text) {
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
}

// Cuts the segment to the box [0, w] x [0, h]; false when nothing of it is inside.
bool Clip(double& x0, double& y0, double& x1, double& y1, double w, double h) {
    // t runs from 0 at the first end to 1 at the second, and each box side narrows the part [t0,
    // t1] that is kept. From (-10, 5) to (10, 5) in a box 20 wide, the left side gives t = -10 /
    // -20 = 0.5, so the line starts at x = 0.
    double t0 = 0, t1 = 1;
    const double dx = x1 - x0, dy = y1 - y0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0, w - x0, y0, h - y0};
    for (int i = 0; i < 4; ++i) {
        // Parallel to this side: the segment is either wholly outside it or not limited by it, and
        // the division below would be by zero.
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1) return false;
    }
    // Both new ends are reckoned from the old x0 and y0, so these are overwritten last.
    const double ax = x0 + t0 * dx, ay = y0 + t0 * dy;
    x1 = x0 + t1 * dx;
    y1 = y0 + t1 * dy;
    x0 = ax;
    y0 = ay;
    return true;
}

void Stroke(std::string& out, Colour colour, int width, PenStyle style) {
    ColourAttr(out, "stroke", colour);
    Attr(out, "stroke-width", width);
    // The raster pattern counts pixels along the line: dots one on one off, dashes four on two.
    if (style == PenStyle::Dot) out += " stroke-dasharray=\"1 1\"";
    if (style == PenStyle::Dash) out += " stroke-dasharray=\"4 2\"";
    out += " fill=\"none\"";
}

} // namespace

std::string SvgColour(Colour c) {
    std::string s;
    Hex(s, c);
    return s;
}

SvgCanvas::SvgCanvas(int width, int height, int left, int top, const Canvas* metrics)
    : width(width), height(height), left(left), top(top), metrics(metrics) {}

int SvgCanvas::TextWidth(const std::string& text) const {
    return metrics ? metrics->TextWidth(text) : 7 * static_cast<int>(text.size());
}

int SvgCanvas::TextHeight(const std::string& text) const {
    return metrics ? metrics->TextHeight(text) : 13;
}

void SvgCanvas::Line(int x0, int y0, int x1, int y1) {
    // A drag's exclusive-or band is no part of a picture.
    if (Mode == PenMode::Xor || (x0 == x1 && y0 == y1)) return;
    if (Style != PenStyle::Solid) {
        Flush();
        WriteLine({x0, y0}, {x1, y1});
        return;
    }
    // The newest run is tried first. A segment joins only where it starts at a run's last point
    // with the same pen; one drawn towards that point, or from the run's first point, opens a run
    // of its own.
    for (auto r = runs.rbegin(); r != runs.rend(); ++r)
        if (r->Points.back().X == x0 && r->Points.back().Y == y0 && r->Pen == PenColour &&
            r->Width == PenWidth) {
            r->Points.push_back({x1, y1});
            return;
        }
    // Past a few open runs the oldest is written: a plot draws at most a couple at once.
    if (runs.size() >= 8) {
        WriteRun(runs.front());
        runs.erase(runs.begin());
    }
    runs.push_back({{{x0, y0}, {x1, y1}}, PenColour, PenWidth});
}

void SvgCanvas::WriteLine(Point from, Point to) {
    double ax, ay, bx, by;
    const double centre = PenCentre(PenWidth);
    if (from.Y == to.Y || from.X == to.X) {
        // Along the line the pixels run from the first up to the last one before the end.
        const bool horizontal = from.Y == to.Y;
        const bool back = horizontal ? to.X < from.X : to.Y < from.Y;
        // Going back from 10 to 4 the pixels are 10 down to 5, which cover 5 to 11, so both ends
        // move up by one; from 4 to 10 they are 4 to 9 and need no shift.
        const double shift = back ? 1 : 0;
        ax = horizontal ? from.X + shift : from.X + centre;
        bx = horizontal ? to.X + shift : to.X + centre;
        ay = horizontal ? from.Y + centre : from.Y + shift;
        by = horizontal ? to.Y + centre : to.Y + shift;
    } else {
        ax = from.X + 0.5;
        ay = from.Y + 0.5;
        bx = to.X + 0.5;
        by = to.Y + 0.5;
        // Zero for an odd width, half a pixel for an even one; it goes on x for a steep line and
        // on y otherwise.
        const double across = centre - 0.5;
        const bool steep = std::abs(to.Y - from.Y) > std::abs(to.X - from.X);
        (steep ? ax : ay) += across;
        (steep ? bx : by) += across;
    }
    if (!Clip(ax, ay, bx, by, width, height)) return;
    out += "<line";
    Attr(out, "x1", ax + left);
    Attr(out, "y1", ay + top);
    Attr(out, "x2", bx + left);
    Attr(out, "y2", by + top);
    Stroke(out, PenColour, PenWidth, Style);
    out += "/>\n";
}

void SvgCanvas::Flush() {
    for (const Run& r : runs)
        WriteRun(r);
    runs.clear();
}

void SvgCanvas::WriteRun(const Run& r) {
    // WriteLine and Stroke read the pen from the members, so the run's pen is put there for the
    // while and the current one restored at the end.
    const Colour colour = PenColour;
    const int penWidth = PenWidth;
    const PenStyle style = Style;
    PenColour = r.Pen;
    PenWidth = r.Width;
    Style = PenStyle::Solid;
    const bool inside = std::all_of(r.Points.begin(), r.Points.end(), [this](Point p) {
        return p.X >= 0 && p.Y >= 0 && p.X < width && p.Y < height;
    });
    // The polyline is not clipped, so a run with a point outside goes out segment by segment
    // through WriteLine, which cuts each one. A single segment goes there too, for its exact end
    // pixels.
    if (r.Points.size() == 2 || !inside) {
        for (std::size_t i = 1; i < r.Points.size(); ++i)
            WriteLine(r.Points[i - 1], r.Points[i]);
    } else {
        const double across = PenCentre(PenWidth) - 0.5;
        out += "<polyline points=\"";
        for (std::size_t i = 0; i < r.Points.size(); ++i) {
            if (i) out += ' ';
            Num(out, r.Points[i].X + 0.5 + across + left);
            out += ',';
            Num(out, r.Points[i].Y + 0.5 + across + top);
        }
        out += '"';
        Stroke(out, PenColour, PenWidth, Style);
        out += " stroke-linejoin=\"round\"/>\n";
    }
    PenColour = colour;
    PenWidth = penWidth;
    Style = style;
}

void SvgCanvas::Rectangle(int l, int t, int r, int b) {
    Flush();
    if (r - l < 1 || b - t < 1) return;
    out += "<rect";
    Attr(out, "x", l + 0.5 + left);
    Attr(out, "y", t + 0.5 + top);
    // The outline runs through pixel centres: l = 0 and r = 10 give x = 0.5 and width 9, which
    // with a pen of 1 covers pixels 0 to 9.
    Attr(out, "width", r - l - 1);
    Attr(out, "height", b - t - 1);
    ColourAttr(out, "fill", BrushColour);
    ColourAttr(out, "stroke", PenColour);
    Attr(out, "stroke-width", PenWidth);
    out += "/>\n";
}

void SvgCanvas::FillRect(int l, int t, int r, int b) {
    Flush();
    l = std::max(l, 0);
    t = std::max(t, 0);
    r = std::min(r, width);
    b = std::min(b, height);
    if (r <= l || b <= t) return;
    out += "<rect";
    Attr(out, "x", l + left);
    Attr(out, "y", t + top);
    Attr(out, "width", r - l);
    Attr(out, "height", b - t);
    ColourAttr(out, "fill", BrushColour);
    out += "/>\n";
}

void SvgCanvas::TextOut(int x, int y, const std::string& text) {
    Flush();
    // The canvas places text by its top; SVG by its baseline, about a fifth of the line up.
    const int h = TextHeight(text);
    out += "<text";
    Attr(out, "x", x + left);
    Attr(out, "y", y + h - h / 5 + top);
    out += " font-family=\"monospace\" font-size=\"11\" xml:space=\"preserve\"";
    ColourAttr(out, "fill", FontColour);
    out += '>';
    Escaped(out, text);
    out += "</text>\n";
}

const std::string& SvgCanvas::Elements() {
    Flush();
    return out;
}

void SvgPicture::Begin(int w, int h, Colour bg) {
    width = w;
    height = h;
    background = bg;
    parts.clear();
}

Canvas& SvgPicture::Part(const PicturePart& part, const Canvas* metrics) {
    // The canvas is held by pointer so that the reference returned here stays good when parts
    // grows; the next Begin ends it.
    parts.push_back(
        {part, std::make_unique<SvgCanvas>(part.Width, part.Height, part.Left, part.Top, metrics)});
    return *parts.back().Canvas;
}

std::string SvgPicture::Document() {
    std::string doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\"";
    Attr(doc, "width", width);
    Attr(doc, "height", height);
    doc += " viewBox=\"0 0 ";
    Num(doc, width);
    doc += ' ';
    Num(doc, height);
    doc += "\" shape-rendering=\"crispEdges\">\n<rect";
    Attr(doc, "width", width);
    Attr(doc, "height", height);
    ColourAttr(doc, "fill", background);
    doc += "/>\n";
    for (Placed& p : parts) {
        const PicturePart& at = p.Where;
        doc += "<rect";
        Attr(doc, "x", at.Left);
        Attr(doc, "y", at.Top);
        Attr(doc, "width", at.Width);
        Attr(doc, "height", at.Height);
        ColourAttr(doc, "fill", at.Background);
        doc += "/>\n";
        doc += p.Canvas->Elements();
    }
    doc += "</svg>\n";
    return doc;
}

std::string SvgDocument(const Picture& picture) {
    SvgPicture svg;
    RenderPicture(picture, svg);
    return svg.Document();
}

} // namespace platform
