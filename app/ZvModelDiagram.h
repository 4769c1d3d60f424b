#pragma once
// A model file's loop drawn as a block diagram: every part a labelled box, the parts placed
// left to right by how many parts lie between them and the loop's sources, an arrow for every
// input, and the feedback paths led back under the boxes.

#include "core/ZvModel.h"
#include "platform/Canvas.h"

#include <string>
#include <vector>

struct ZvDiagramBox {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    int Column = 0;
    // The lines drawn in the box: the part's name, then its kind and what it computes.
    std::string Name;
    std::string Detail;
    std::string Kind;
};

// One arrow as a path of horizontal and vertical segments, ending at its target's edge.
struct ZvDiagramArrow {
    int From = 0, To = 0;
    // The arrow runs from a later column back to the same or an earlier one.
    bool Feedback = false;
    std::vector<int> Xs, Ys;
};

struct ZvDiagramLayout {
    int Width = 0, Height = 0;
    std::vector<ZvDiagramBox> Boxes;
    std::vector<ZvDiagramArrow> Arrows;
};

// The boxes and arrows of parts, sized by the canvas's text metrics. An input naming no part
// is left out.
ZvDiagramLayout LayOutDiagram(const std::vector<ZvDiagramPart>& parts,
                              const platform::Canvas& metrics);
// Draws a layout at the canvas's top left, on a cleared background.
void DrawDiagram(const ZvDiagramLayout& layout, platform::Canvas& canvas);
