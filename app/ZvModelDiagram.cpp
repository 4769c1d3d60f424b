/*
 * Turns a list of named parts into box positions and arrow paths, and paints the result. The
 * layout runs in stages that each need the ones before: names become edges, loop-closing edges are
 * marked, the other edges give each part its column, rows follow from the columns to the left, and
 * only then can gaps, lanes and arrow points be given pixels. Drawing takes the finished layout
 * and works out only the text lines and arrowheads itself. Indices are shared throughout: box k is
 * part k, and arrow e is edge e.
 */
#include "app/ZvModelDiagram.h"

#include <algorithm>
#include <map>
#include <utility>

namespace {
constexpr int Margin = 12;
constexpr int Padding = 6;
constexpr int RowGap = 18;
// Room for the vertical runs in a gap between columns, one slot per run.
constexpr int SlotPitch = 7;
constexpr int MinGap = 36;
constexpr int LanePitch = 9;
constexpr std::size_t MaxDetail = 34;

constexpr platform::Colour ForwardInk = platform::Black;
constexpr platform::Colour FeedbackInk = 0x00A04000;

platform::Colour Fill(const std::string& kind) {
    if (kind == "state") return 0x00C8F4FF;
    if (kind == "equation") return platform::White;
    if (kind == "generator" || kind == "excitation") return 0x00D4F4D4;
    return 0x00FAE6D8;
}

// Joins kind and text with a colon, left out when either is empty. A result of 40 is cut to its
// first 31 plus three dots, 34 in all, so a long text does not stretch its box.
std::string Detail(const ZvDiagramPart& part) {
    std::string text = part.Kind;
    if (!part.Text.empty()) text += (text.empty() ? "" : ": ") + part.Text;
    if (text.size() > MaxDetail) text = text.substr(0, MaxDetail - 3) + "...";
    return text;
}

struct Edge {
    int From, To;
    bool Feedback = false;
};

// Marks the edges that close a loop, found by a depth-first walk along the signal's direction
// starting at the loop's sources, so that the command side reads left to right and the
// measured side comes back.
void MarkFeedback(int count, std::vector<Edge>& edges) {
    std::vector<std::vector<int>> out(count);
    std::vector<int> inCount(count, 0);
    for (std::size_t e = 0; e < edges.size(); ++e) {
        out[edges[e].From].push_back(static_cast<int>(e));
        ++inCount[edges[e].To];
    }
    // OnPath parts lie on the chain being walked, so an edge into one closes a loop; an edge into
    // a Done part only joins a finished branch. With A to B, B to C and C to B, the walk from A
    // finds B still OnPath when it follows C's edge, and marks that edge alone.
    enum { Unseen, OnPath, Done };
    std::vector<int> state(count, Unseen);
    // An explicit stack: a file's loop may be long.
    auto walk = [&](int start) {
        std::vector<std::pair<int, std::size_t>> path{{start, 0}};
        state[start] = OnPath;
        while (!path.empty()) {
            auto& [node, next] = path.back();
            if (next == out[node].size()) {
                state[node] = Done;
                path.pop_back();
                continue;
            }
            // next is advanced before the path grows, because emplace_back may move the vector's
            // storage and leave node and next dangling.
            Edge& edge = edges[out[node][next++]];
            if (state[edge.To] == OnPath) {
                edge.Feedback = true;
            } else if (state[edge.To] == Unseen) {
                state[edge.To] = OnPath;
                path.emplace_back(edge.To, 0);
            }
        }
    };
    // The first pass starts at parts without inputs. The second picks up what those could not
    // reach, such as a loop with no source, where the part earliest in the list becomes the start.
    for (int pass = 0; pass < 2; ++pass)
        for (int k = 0; k < count; ++k)
            if (state[k] == Unseen && (pass == 1 || inCount[k] == 0)) walk(k);
}

// The longest chain of forward edges that ends at each part.
std::vector<int> Depths(int count, const std::vector<Edge>& edges) {
    std::vector<int> depth(count, 0);
    // Forward edges form no cycle, so count passes settle every chain.
    for (int pass = 0; pass < count; ++pass) {
        bool moved = false;
        for (const Edge& e : edges)
            if (!e.Feedback && depth[e.To] < depth[e.From] + 1) {
                // The deepest input wins: with A to B, B to C and A to C, C ends at 2, not 1.
                depth[e.To] = depth[e.From] + 1;
                moved = true;
            }
        if (!moved) break;
    }
    return depth;
}

// Four vertical strokes, growing taller to the left, make a head that points right with its tip at
// x, y. One direction is enough because each arrow's last segment runs rightwards into the left
// edge of its box.
void Arrowhead(platform::Canvas& canvas, int x, int y) {
    for (int k = 1; k <= 4; ++k) {
        canvas.MoveTo(x - k, y - k);
        canvas.LineTo(x - k, y + k + 1);
    }
}
} // namespace

ZvDiagramLayout LayOutDiagram(const std::vector<ZvDiagramPart>& parts,
                              const platform::Canvas& metrics) {
    ZvDiagramLayout layout;
    const int count = static_cast<int>(parts.size());
    if (count == 0) return layout;
    std::map<std::string, int> index;
    // emplace keeps the first part of a repeated name; later ones still get a box and arrows in,
    // but inputs by that name lead to the first.
    for (int k = 0; k < count; ++k)
        index.emplace(parts[k].Name, k);
    std::vector<Edge> edges;
    for (int k = 0; k < count; ++k)
        for (const std::string& input : parts[k].Inputs)
            if (auto it = index.find(input); it != index.end()) {
                // A part that names the same input twice gets one edge, so no slot or entry point
                // is spent on a doubled arrow.
                const bool known = std::any_of(edges.begin(), edges.end(), [&](const Edge& e) {
                    return e.From == it->second && e.To == k;
                });
                if (!known) edges.push_back({it->second, k});
            }
    MarkFeedback(count, edges);
    const std::vector<int> depth = Depths(count, edges);
    const int columns = *std::max_element(depth.begin(), depth.end()) + 1;

    // Rows: each column in the order of the rows its inputs hold, the file's order otherwise.
    std::vector<std::vector<int>> column(columns);
    std::vector<double> row(count, 0);
    for (int k = 0; k < count; ++k)
        column[depth[k]].push_back(k);
    // Columns go left to right, since a forward edge comes from a lower column, whose rows are
    // then final. A part fed from rows 0 and 1 gets the key 0.5 and lands between parts keyed 0
    // and 1.
    for (std::vector<int>& members : column) {
        std::vector<std::pair<double, int>> keyed;
        for (int k : members) {
            double sum = 0;
            int n = 0;
            for (const Edge& e : edges)
                if (e.To == k && !e.Feedback) {
                    sum += row[e.From];
                    ++n;
                }
            keyed.emplace_back(n ? sum / n : 1e9, k);
        }
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (std::size_t r = 0; r < keyed.size(); ++r) {
            members[r] = keyed[r].second;
            row[members[r]] = static_cast<double>(r);
        }
    }

    const int lineHeight = metrics.TextHeight("Ag");
    layout.Boxes.resize(count);
    for (int k = 0; k < count; ++k) {
        ZvDiagramBox& box = layout.Boxes[k];
        box.Column = depth[k];
        box.Name = parts[k].Name;
        box.Kind = parts[k].Kind;
        box.Detail = Detail(parts[k]);
        // This leaves 7 pixels on each side of the text, matching the offset DrawDiagram writes
        // at. The canvas drawn on needs the same font as metrics, or the text can outgrow its box.
        box.Width =
            std::max(metrics.TextWidth(box.Name), metrics.TextWidth(box.Detail)) + 2 * Padding + 2;
        box.Height = 2 * lineHeight + 2 * Padding + 2;
    }

    // Every vertical run through a gap gets its own slot: gap c lies left of column c, the
    // runs leaving the column before it on its left, those entering the next on its right.
    std::vector<int> outSlots(columns + 1, 0), inSlots(columns + 1, 0);
    std::map<std::pair<int, int>, int> outSlot; // (gap, source): a fan-out shares its run
    struct Route {
        int OutGap, OutSlot, InGap = -1, InSlot = 0, Lane = -1;
    };
    std::vector<Route> routes;
    int lanes = 0;
    for (const Edge& e : edges) {
        Route r;
        r.OutGap = depth[e.From] + 1;
        auto [it, added] = outSlot.emplace(std::make_pair(r.OutGap, e.From), outSlots[r.OutGap]);
        if (added) ++outSlots[r.OutGap];
        r.OutSlot = it->second;
        // An edge to the next column crosses a single gap and needs no lane. One that skips
        // columns, goes back or returns to its own part could run through boxes, so it drops to a
        // lane of its own below them and rises in the gap before its target.
        if (depth[e.To] != depth[e.From] + 1) {
            r.InGap = depth[e.To];
            r.InSlot = inSlots[r.InGap]++;
            r.Lane = lanes++;
        }
        routes.push_back(r);
    }
    std::vector<int> gapWidth(columns + 1);
    for (int g = 0; g <= columns; ++g) {
        const int runs = outSlots[g] + inSlots[g];
        // With two runs out and two in, the gap is 12 + 4 * 7 = 40 wide: the runs out stand at 6
        // and 13, the runs in at 34 and 27, so the two groups do not meet.
        gapWidth[g] = runs ? std::max(MinGap, 2 * Padding + runs * SlotPitch)
                           : (g == 0 || g == columns ? Margin : MinGap);
    }

    std::vector<int> columnLeft(columns), columnRight(columns), columnHeight(columns, 0);
    int x = 0;
    for (int c = 0; c < columns; ++c) {
        x += gapWidth[c];
        columnLeft[c] = x;
        int width = 0;
        for (int k : column[c]) {
            width = std::max(width, layout.Boxes[k].Width);
            columnHeight[c] += layout.Boxes[k].Height + (columnHeight[c] ? RowGap : 0);
        }
        x += width;
        columnRight[c] = x;
    }
    layout.Width = x + gapWidth[columns];
    const int tallest = *std::max_element(columnHeight.begin(), columnHeight.end());
    for (int c = 0; c < columns; ++c) {
        int y = Margin + (tallest - columnHeight[c]) / 2;
        for (int k : column[c]) {
            layout.Boxes[k].Left = columnLeft[c];
            layout.Boxes[k].Top = y;
            y += layout.Boxes[k].Height + RowGap;
        }
    }
    auto outX = [&](int gap, int slot) {
        return (gap == 0 ? 0 : columnRight[gap - 1]) + Padding + slot * SlotPitch;
    };
    auto inX = [&](int gap, int slot) {
        return (gap == columns ? layout.Width : columnLeft[gap]) - Padding - slot * SlotPitch;
    };
    const int laneTop = Margin + tallest + RowGap;

    // Inputs enter a box spread along its left edge in the order of their sources' rows.
    std::vector<std::vector<int>> incoming(count);
    for (std::size_t e = 0; e < edges.size(); ++e)
        incoming[edges[e].To].push_back(static_cast<int>(e));
    std::vector<int> entryY(edges.size());
    for (int k = 0; k < count; ++k) {
        std::vector<int>& in = incoming[k];
        // Feedback edges get the largest key and so enter lowest, nearest the lanes they come up
        // from.
        std::stable_sort(in.begin(), in.end(), [&](int a, int b) {
            const auto key = [&](int e) {
                return edges[e].Feedback ? 1e9 : layout.Boxes[edges[e].From].Top;
            };
            return key(a) < key(b);
        });
        const ZvDiagramBox& box = layout.Boxes[k];
        // Dividing by one more than the number of inputs keeps entries off the corners: two inputs
        // to a box 48 high enter 16 and 32 below its top.
        for (std::size_t n = 0; n < in.size(); ++n)
            entryY[in[n]] =
                box.Top + box.Height * static_cast<int>(n + 1) / static_cast<int>(in.size() + 1);
    }

    for (std::size_t e = 0; e < edges.size(); ++e) {
        const ZvDiagramBox& from = layout.Boxes[edges[e].From];
        const ZvDiagramBox& to = layout.Boxes[edges[e].To];
        const Route& r = routes[e];
        ZvDiagramArrow arrow;
        arrow.From = edges[e].From;
        arrow.To = edges[e].To;
        arrow.Feedback = edges[e].Feedback;
        const int leave = outX(r.OutGap, r.OutSlot);
        const int startY = from.Top + from.Height / 2;
        arrow.Xs = {from.Left + from.Width, leave};
        arrow.Ys = {startY, startY};
        if (r.Lane < 0) {
            arrow.Xs.insert(arrow.Xs.end(), {leave, to.Left});
            arrow.Ys.insert(arrow.Ys.end(), {entryY[e], entryY[e]});
        } else {
            const int laneY = laneTop + r.Lane * LanePitch;
            const int enter = inX(r.InGap, r.InSlot);
            arrow.Xs.insert(arrow.Xs.end(), {leave, enter, enter, to.Left});
            arrow.Ys.insert(arrow.Ys.end(), {laneY, laneY, entryY[e], entryY[e]});
        }
        layout.Arrows.push_back(std::move(arrow));
    }
    // With a tallest column of 100 and three lanes, the lanes lie at 130, 139 and 148 and the
    // height is 160; without lanes it is 124.
    layout.Height = (lanes ? laneTop + (lanes - 1) * LanePitch : Margin + tallest) + Margin;
    return layout;
}

void DrawDiagram(const ZvDiagramLayout& layout, platform::Canvas& canvas) {
    canvas.PenWidth = 1;
    canvas.Style = platform::PenStyle::Solid;
    canvas.Mode = platform::PenMode::Copy;
    canvas.BrushColour = platform::White;
    canvas.FillRect(0, 0, canvas.Width(), canvas.Height());
    for (const ZvDiagramArrow& arrow : layout.Arrows) {
        canvas.PenColour = arrow.Feedback ? FeedbackInk : ForwardInk;
        canvas.MoveTo(arrow.Xs[0], arrow.Ys[0]);
        for (std::size_t k = 1; k < arrow.Xs.size(); ++k)
            canvas.LineTo(arrow.Xs[k], arrow.Ys[k]);
        Arrowhead(canvas, arrow.Xs.back(), arrow.Ys.back());
    }
    canvas.PenColour = platform::Black;
    canvas.FontColour = platform::Black;
    // Boxes are painted after the arrows, so a line that touches a box edge ends up beneath its
    // outline.
    for (const ZvDiagramBox& box : layout.Boxes) {
        canvas.BrushColour = Fill(box.Kind);
        canvas.Rectangle(box.Left, box.Top, box.Left + box.Width, box.Top + box.Height);
        const int line = canvas.TextHeight("Ag");
        canvas.TextOut(box.Left + Padding + 1, box.Top + Padding + 1, box.Name);
        canvas.TextOut(box.Left + Padding + 1, box.Top + Padding + 1 + line, box.Detail);
    }
}
