/*
 * Makes the texts beside a plot's axis, decides which of them fit, and draws those. DecadeLabels
 * gives a frequency axis its texts and positions but no sizes, so the caller must fill in Size
 * along the axis before Place. Place then sets Start and Shown, which Draw relies on.
 */
#include "instruments/PlotTicks.h"

#include "instruments/xfer/BodeAxes.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace PlotTicks {

namespace {

struct Prefix {
    int Exponent;
    const char* Symbol;
};
// Runs from large to small because the search takes the first prefix that fits. There is no entry
// for exponent 0: steps from 0.01 up to 1000 never reach the search.
constexpr Prefix Prefixes[] = {{12, "T"}, {9, "G"},  {6, "M"},  {3, "k"},
                               {-3, "m"}, {-6, "u"}, {-9, "n"}, {-12, "p"}};

// Labels exactly gap apart do not overlap: one from 0 to 20 and one starting at 24 pass with a gap
// of 4.
bool Overlap(const Label& a, const Label& b, int gap) {
    return a.Start < b.Start + b.Size + gap && b.Start < a.Start + a.Size + gap;
}

} // namespace

std::string NumberText(double v, double step, double precision) {
    step = std::fabs(step);
    if (!std::isfinite(v)) return "?";
    // Without a usable step the value serves as its own, or 1 for zero.
    if (!(step > 0) || !std::isfinite(step)) step = std::fabs(v) > 0 ? std::fabs(v) : 1;
    precision = std::fabs(precision);
    // The precision counts only when finer than the step; otherwise, or if it is 0 or NaN, the
    // step takes its place.
    if (!(precision > 0) || !(precision < step)) precision = step;
    // A remainder this small is rounding left from adding up steps, and is shown as zero.
    if (std::fabs(v) < precision * 1e-6) v = 0;
    // Decimals of the precision: 0.25 needs two, 20 none.
    const int stepExponent = static_cast<int>(std::floor(std::log10(precision)));
    const double mantissa = precision / std::pow(10.0, stepExponent);
    int stepDecimals = -stepExponent;
    // For 0.25 the mantissa 2.5 is not whole, so one decimal becomes two and 25 ends the loop. The
    // limit of 15 stops a precision that never comes out whole, such as a third.
    for (double m = mantissa; stepDecimals < 15 && std::fabs(m - std::round(m)) > 1e-6; m *= 10)
        ++stepDecimals;
    int exponent = 0;
    const char* symbol = "";
    // The prefix follows the step, so that every label of an axis shares it; a small step
    // keeps the largest prefix that leaves it at least a tenth (0.5m rather than 500u).
    const bool small = step < 0.01;
    if (step >= 1000 || small)
        for (const Prefix& p : Prefixes)
            if (step >= std::pow(10.0, p.Exponent) * (small ? 0.1 : 1) * (1 - 1e-12) ||
                p.Exponent == -12) {
                exponent = p.Exponent;
                symbol = p.Symbol;
                break;
            }
    // The prefix shifts the point: step 2500 has -2 decimals, plus 3 for k leaves 1, so 7500 reads
    // "7.5k".
    const int decimals = std::clamp(stepDecimals + exponent, 0, 15);
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, v / std::pow(10.0, exponent),
                                std::chars_format::fixed, decimals);
    std::string text(buffer, result.ptr);
    // Zeros are cut only behind a point, so "200" keeps its own.
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0')
            text.pop_back();
        if (text.back() == '.') text.pop_back();
    }
    // Zero needs no prefix.
    if (text == "-0" || text == "0") return "0";
    return text + symbol;
}

// Finds the coarsest tenth part of step that offset is a multiple of, for NumberText. Step 1 with
// offset 0.25 tries 1, 0.1 and 0.01 and returns 0.01; if six tries fail, the result is a millionth
// of the step.
double Precision(double step, double offset) {
    step = std::fabs(step);
    if (!(step > 0) || !std::isfinite(step) || !std::isfinite(offset)) return step;
    double p = step;
    for (int d = 0; d < 6; ++d, p /= 10) {
        const double q = offset / p;
        if (std::fabs(q - std::round(q)) < 1e-6 * std::max(1.0, std::fabs(q))) return p;
    }
    return p;
}

std::vector<Label> DecadeLabels(double fMin, double fMax, int width) {
    std::vector<Label> labels;
    // Written as negations so that a NaN limit also gives an empty list.
    if (!(fMin > 0) || !(fMax > fMin) || width <= 0) return labels;
    for (double decade = std::pow(10.0, std::floor(std::log10(fMin))); decade < fMax * 10;
         decade *= 10)
        for (int m : {1, 2, 5}) {
            const double f = decade * m;
            // The grid's own lines lie strictly inside the axis.
            if (f <= fMin * (1 + 1e-9) || f >= fMax * (1 - 1e-9)) continue;
            Label l;
            // Each frequency is its own step and so picks its own prefix: "500", then "1k".
            l.Text = NumberText(f, f);
            l.At = BodeAxes::FrequencyColumn(f, fMin, fMax, width);
            l.Rank = m == 1 ? MajorRank : MinorRank;
            labels.push_back(l);
        }
    return labels;
}

void Place(std::vector<Label>& labels, int length, int gap) {
    for (Label& l : labels) {
        l.Shown = false;
        // Centres the label on At and pushes it inside the strip. The inner max keeps the bounds
        // in order for a label longer than the strip, which is never shown.
        l.Start = std::clamp(l.At - l.Size / 2, 0, std::max(0, length - l.Size));
    }
    std::vector<Label*> placed;
    // Lower ranks take their room first; later ones may use only what is left.
    for (int rank = UnitRank; rank <= MinorRank; ++rank) {
        std::vector<Label*> candidates;
        for (Label& l : labels)
            if (l.Rank == rank && l.Size <= length &&
                std::none_of(placed.begin(), placed.end(),
                             [&](const Label* p) { return Overlap(l, *p, gap); }))
                candidates.push_back(&l);
        std::sort(candidates.begin(), candidates.end(),
                  [](const Label* a, const Label* b) { return a->Start < b->Start; });
        const int n = static_cast<int>(candidates.size());
        // Looks for the smallest spacing k at which every k-th candidate fits, so the labels shown
        // stay evenly thinned. At k = n only the first remains, so a rank with candidates always
        // shows one.
        for (int k = 1; k <= n; ++k) {
            bool fits = true;
            const Label* last = nullptr;
            for (int i = 0; i < n && fits; i += k) {
                if (last && Overlap(*last, *candidates[i], gap)) fits = false;
                last = candidates[i];
            }
            if (!fits) continue;
            for (int i = 0; i < n; i += k) {
                candidates[i]->Shown = true;
                placed.push_back(candidates[i]);
            }
            break;
        }
    }
}

bool Unsized(const platform::Canvas& c) {
    return c.Width() <= 0 || c.Height() <= 0;
}

void ClearStrip(platform::Canvas& c, platform::Colour background) {
    c.Mode = platform::PenMode::Copy;
    c.BrushColour = background;
    c.FillRect(0, 0, c.Width(), c.Height());
}

void TickPen(platform::Canvas& c, platform::Colour colour) {
    c.PenColour = colour;
    c.PenWidth = 1;
    c.Style = platform::PenStyle::Solid;
    c.Mode = platform::PenMode::Copy;
}

std::vector<Label> Shown(const std::vector<Label>& labels) {
    std::vector<Label> shown;
    for (const Label& l : labels)
        if (l.Shown) shown.push_back(l);
    return shown;
}

// For a vertical axis across is the x position, and with alignEnd the right edge: 40 with a text
// 25 wide starts at 15. For a horizontal one it is the y position and alignEnd has no effect.
void Draw(platform::Canvas& c, const std::vector<Label>& labels, bool vertical, int across,
          bool alignEnd) {
    for (const Label& l : labels) {
        if (!l.Shown) continue;
        if (vertical)
            c.TextOut(alignEnd ? across - c.TextWidth(l.Text) : across, l.Start, l.Text);
        else
            c.TextOut(l.Start, across, l.Text);
    }
}

} // namespace PlotTicks
