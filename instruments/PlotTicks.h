#pragma once
// Tick labels for the plots' axis strips: which grid lines get a number, the number's text, and
// which labels stay so that no two overlap. Pixels are along the axis: columns for a horizontal
// axis, rows for a vertical one.

#include "platform/Canvas.h"

#include <string>
#include <vector>

namespace PlotTicks {

struct Label {
    std::string Text;
    // The grid line the label belongs to.
    int At = 0;
    // Extent along the axis: the text's width on a horizontal axis, its height on a vertical.
    int Size = 0;
    // Lower ranks are placed first and win any overlap: units, then major, then minor lines.
    int Rank = 1;
    // First pixel once centred on its line and held inside the strip.
    int Start = 0;
    bool Shown = false;
};

enum Rank { UnitRank = 0, MajorRank = 1, MinorRank = 2 };

// Tick marks at the plot's side of a strip, and the free pixels around a label.
constexpr int TickLength = 3;
constexpr int LabelGap = 4;

// A strip not laid out yet has no pixels to draw on.
bool Unsized(const platform::Canvas& c);
// The whole strip in its background.
void ClearStrip(platform::Canvas& c, platform::Colour background);
// The tick marks' pen: one pixel, solid, copied.
void TickPen(platform::Canvas& c, platform::Colour colour);

// Text of a value on an axis whose labelled values are step apart: as many decimals as the
// step needs and no more, a metric prefix when the step is 1000 or more or below 0.01 (k, M, G,
// T; m, u, n, p) so that all labels of an axis share it, and a value within a millionth of a
// step of zero shown as "0".
// A precision finer than the step (0 for the step itself) gives the decimals instead, for
// labels that are not whole steps from zero.
std::string NumberText(double v, double step, double precision = 0);

// The coarsest of step, step / 10, ... (down to a millionth of it) of which offset is a whole
// multiple: the precision that labels step apart from a shifted origin need.
double Precision(double step, double offset);

// Labels of the frequency grid of a log axis of the given width: each decade a major label and
// 2 and 5 times it minor ones, at the columns the grid puts them. Sizes are left 0.
std::vector<Label> DecadeLabels(double fMin, double fMax, int width);

// Centres every label on its line, held inside [0, length), then shows them rank by rank. Within
// a rank every k-th label is shown, k the smallest for which those labels keep gap pixels from
// each other; a label that would come nearer than gap to one of a lower rank stays hidden.
void Place(std::vector<Label>& labels, int length, int gap);

// The shown labels only.
std::vector<Label> Shown(const std::vector<Label>& labels);

// Writes the shown labels in the canvas's font colour: on a vertical axis each text's top at its
// Start and its left edge at across (its right edge there with alignEnd); on a horizontal axis
// its left edge at its Start and its top at across.
void Draw(platform::Canvas& c, const std::vector<Label>& labels, bool vertical, int across,
          bool alignEnd);

} // namespace PlotTicks
