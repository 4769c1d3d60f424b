/*
 * Lays out lists of named parts and their inputs with LayOutDiagram and checks the geometry of the
 * result, then draws one layout with DrawDiagram and reads the canvas back. The layout is the one
 * thing passed between the two: the canvas takes its size from it, so laying out comes first.
 * ExpectReadable holds the rules shared by the loop test and the parameterised shapes, and breaks
 * arrows into straight segments to test them against boxes and against each other. The 1 x 1
 * canvas given to LayOutDiagram is separate from the one drawn on.
 */
#include "app/ZvModelDiagram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {
using Parts = std::vector<ZvDiagramPart>;

// A position loop: the command, the error, a PI controller, the plant's two states, and the
// sensor reading the position back.
Parts PositionLoop() {
    // Each part is a name, a kind, a detail text and the names it reads. They are listed out of
    // signal order on purpose of the column test: omega stands first here but belongs in column 3,
    // so a layout that followed the list would fail.
    return {{"omega", "state", "(T - b*omega)/J", {"T"}}, {"theta", "state", "omega", {"omega"}},
            {"r", "generator", "square 1 Hz", {}},        {"e", "equation", "r - y", {"r", "y"}},
            {"T", "pi", "Kp=KP, Ki=KI", {"e"}},           {"y", "lowpass1", "tau=TauS", {"theta"}}};
}

// One straight run between two neighbouring corners of an arrow. The ends stay in path order, so
// X0 can exceed X1 where a feedback arrow runs leftwards.
struct Segment {
    int X0, Y0, X1, Y1;
};

// Pairs each point with the one before it, so n points give n - 1 segments and a path of fewer
// than two points gives none.
std::vector<Segment> SegmentsOf(const ZvDiagramArrow& a) {
    std::vector<Segment> s;
    for (std::size_t k = 1; k < a.Xs.size(); ++k)
        s.push_back({a.Xs[k - 1], a.Ys[k - 1], a.Xs[k], a.Ys[k]});
    return s;
}

// Sorts the ends first because a segment may run left or up. The comparisons are strict, so
// touching an edge is no crossing: a segment ending at x = 10 on a box whose Left is 10 fails
// right > b.Left. Without that, an arrow would count as entering the boxes it joins.
bool Crosses(const Segment& s, const ZvDiagramBox& b) {
    const int left = std::min(s.X0, s.X1), right = std::max(s.X0, s.X1);
    const int top = std::min(s.Y0, s.Y1), bottom = std::max(s.Y0, s.Y1);
    return left < b.Left + b.Width && right > b.Left && top < b.Top + b.Height && bottom > b.Top;
}

// True only for two parallel segments on the same line that share some length. Arrows crossing at
// right angles are allowed and give false.
bool Overlap(const Segment& a, const Segment& b) {
    auto within = [](int a0, int a1, int b0, int b1) {
        // Compares the nearer of the two upper ends with the farther of the two lower ends. Runs 0
        // to 10 and 8 to 20 give 10 > 8 and overlap; 0 to 10 and 10 to 20 give 10 > 10 and merely
        // touch.
        return std::min(std::max(a0, a1), std::max(b0, b1)) >
               std::max(std::min(a0, a1), std::min(b0, b1));
    };
    if (a.X0 == a.X1 && b.X0 == b.X1 && a.X0 == b.X0) return within(a.Y0, a.Y1, b.Y0, b.Y1);
    if (a.Y0 == a.Y1 && b.Y0 == b.Y1 && a.Y0 == b.Y0) return within(a.X0, a.X1, b.X0, b.X1);
    return false;
}

// What makes a diagram readable: boxes apart and inside it, every arrow a path of horizontal and
// vertical runs from its source's right edge to its target's left edge that enters no box, no
// two arrows of different sources running along each other, and each input entering its box at
// a point of its own.
void ExpectReadable(const ZvDiagramLayout& d) {
    for (std::size_t i = 0; i < d.Boxes.size(); ++i) {
        const ZvDiagramBox& a = d.Boxes[i];
        EXPECT_GE(a.Left, 0);
        EXPECT_GE(a.Top, 0);
        EXPECT_LE(a.Left + a.Width, d.Width) << a.Name;
        EXPECT_LE(a.Top + a.Height, d.Height) << a.Name;
        for (std::size_t j = i + 1; j < d.Boxes.size(); ++j) {
            const ZvDiagramBox& b = d.Boxes[j];
            // A gap along one axis is enough to keep two boxes apart, and shared edges are
            // accepted.
            const bool apart = a.Left + a.Width <= b.Left || b.Left + b.Width <= a.Left ||
                               a.Top + a.Height <= b.Top || b.Top + b.Height <= a.Top;
            EXPECT_TRUE(apart) << a.Name << " and " << b.Name;
        }
    }
    for (const ZvDiagramArrow& a : d.Arrows) {
        const ZvDiagramBox& from = d.Boxes[a.From];
        const ZvDiagramBox& to = d.Boxes[a.To];
        const std::string name = from.Name + " -> " + to.Name;
        EXPECT_EQ(a.Xs.front(), from.Left + from.Width) << name;
        EXPECT_EQ(a.Xs.back(), to.Left) << name;
        EXPECT_GT(a.Ys.back(), to.Top) << name;
        EXPECT_LT(a.Ys.back(), to.Top + to.Height) << name;
        // An arrow is feedback exactly when its target is not in a later column, so a part reading
        // itself, with equal columns, counts as feedback too.
        EXPECT_EQ(a.Feedback, to.Column <= from.Column) << name;
        for (const Segment& s : SegmentsOf(a)) {
            EXPECT_TRUE(s.X0 == s.X1 || s.Y0 == s.Y1) << name;
            // Tests the lower bound on the start and the upper bound on the end. An inner corner
            // ends one segment and starts the next, so it gets both.
            EXPECT_TRUE(s.X0 >= 0 && s.X1 <= d.Width && s.Y0 >= 0 && s.Y1 <= d.Height) << name;
            for (const ZvDiagramBox& b : d.Boxes)
                EXPECT_FALSE(Crosses(s, b)) << name << " runs through " << b.Name;
        }
        for (const ZvDiagramArrow& b : d.Arrows) {
            if (&a == &b) continue;
            // Comes before the same-source skip below, so two arrows from one source into one box
            // must also enter at different heights.
            if (a.To == b.To) {
                EXPECT_NE(a.Ys.back(), b.Ys.back()) << name;
            }
            // Arrows leaving the same source may run together before they branch, so only
            // different sources are tested for overlap.
            if (a.From == b.From) continue;
            for (const Segment& s : SegmentsOf(a))
                for (const Segment& t : SegmentsOf(b))
                    EXPECT_FALSE(Overlap(s, t)) << name << " along " << d.Boxes[b.From].Name
                                                << " -> " << d.Boxes[b.To].Name;
        }
    }
}

// The name must belong to a box in d, because the search result is dereferenced directly. The
// reference is valid only while d's boxes are.
const ZvDiagramBox& Box(const ZvDiagramLayout& d, const std::string& name) {
    return *std::find_if(d.Boxes.begin(), d.Boxes.end(),
                         [&](const ZvDiagramBox& b) { return b.Name == name; });
}
} // namespace

TEST(ModelDiagram, ALoopReadsFromCommandToSensorWithTheFeedbackDrawnBack) {
    const platform::RasterCanvas metrics(1, 1);
    const ZvDiagramLayout d = LayOutDiagram(PositionLoop(), metrics);
    ASSERT_EQ(d.Boxes.size(), 6u);
    ASSERT_EQ(d.Arrows.size(), 6u);
    // With y's arrow taken as feedback, the loop opens into a chain, one column per part from r in
    // 0 to y in 5.
    const std::vector<std::string> order{"r", "e", "T", "omega", "theta", "y"};
    for (std::size_t k = 0; k < order.size(); ++k)
        EXPECT_EQ(Box(d, order[k]).Column, static_cast<int>(k)) << order[k];
    const auto feedback = std::count_if(d.Arrows.begin(), d.Arrows.end(),
                                        [](const ZvDiagramArrow& a) { return a.Feedback; });
    EXPECT_EQ(feedback, 1);
    const ZvDiagramArrow& back = *std::find_if(d.Arrows.begin(), d.Arrows.end(),
                                               [](const ZvDiagramArrow& a) { return a.Feedback; });
    EXPECT_EQ(d.Boxes[back.From].Name, "y");
    EXPECT_EQ(d.Boxes[back.To].Name, "e");
    // Led back under the boxes.
    const int lowest = *std::max_element(back.Ys.begin(), back.Ys.end());
    // Y grows downwards, so the arrow's largest Y must lie beyond the bottom edge of each box.
    for (const ZvDiagramBox& b : d.Boxes)
        EXPECT_GT(lowest, b.Top + b.Height);
    EXPECT_EQ(Box(d, "T").Detail, "pi: Kp=KP, Ki=KI");
    ExpectReadable(d);
}

// Name becomes the last part of the test's name, so it must be unique among the cases and made of
// letters, digits or underscores.
struct DiagramCase {
    const char* Name;
    Parts Diagram;
};

class ReadableDiagram : public ::testing::TestWithParam<DiagramCase> {};

// Fan-out, inputs skipping columns, a part reading itself, two loops around one block, an
// unknown name and a part listed twice as an input.
INSTANTIATE_TEST_SUITE_P(
    Shapes, ReadableDiagram,
    ::testing::Values(DiagramCase{"PositionLoop", PositionLoop()},
                      DiagramCase{"SelfAndSkips",
                                  {{"u", "generator", "", {}},
                                   {"x", "state", "-a*x + u", {"x", "u", "Kq"}},
                                   {"z", "equation", "x + u", {"x", "u", "u"}},
                                   {"w", "lowpass2", "", {"z", "u", "x"}}}},
                      DiagramCase{"TwoLoops",
                                  {{"ref", "generator", "", {}},
                                   {"err", "equation", "ref - pos", {"ref", "pos"}},
                                   {"ctl", "lead_lag", "", {"err", "vel"}},
                                   {"amp", "limit", "", {"ctl"}},
                                   {"vel", "state", "", {"amp", "vel"}},
                                   {"pos", "state", "vel", {"vel"}},
                                   {"noise", "excitation", "", {}},
                                   {"meas", "equation", "pos + noise", {"pos", "noise"}}}},
                      DiagramCase{"LongChain",
                                  [] {
                                      Parts p{{"p0", "generator", "", {}}};
                                      // Each part reads its predecessor, the part at half its
                                      // index and the last part. For k = 6 that is p5, p3 and p13;
                                      // for k = 2 the first two are both p1, and for k = 13 the
                                      // part reads itself.
                                      for (int k = 1; k < 14; ++k)
                                          p.push_back({"p" + std::to_string(k),
                                                       "equation",
                                                       "",
                                                       {"p" + std::to_string(k - 1),
                                                        "p" + std::to_string(k / 2), "p13"}});
                                      return p;
                                  }()}),
    [](const ::testing::TestParamInfo<DiagramCase>& info) { return info.param.Name; });

// The box count must equal the part count, so an input naming no part, such as Kq, must not gain a
// box of its own.
TEST_P(ReadableDiagram, BoxesApartAndArrowsClearOfThem) {
    const platform::RasterCanvas metrics(1, 1);
    const ZvDiagramLayout d = LayOutDiagram(GetParam().Diagram, metrics);
    EXPECT_EQ(d.Boxes.size(), GetParam().Diagram.size());
    ExpectReadable(d);
}

TEST(ModelDiagram, DrawsEveryBoxWithItsLabelsAndTheArrowsInTheirInks) {
    const platform::RasterCanvas metrics(1, 1);
    const ZvDiagramLayout d = LayOutDiagram(PositionLoop(), metrics);
    // Starts black so that the white corner tested at the end can only come from DrawDiagram
    // clearing the background.
    platform::RasterCanvas canvas(d.Width, d.Height, platform::Black);
    DrawDiagram(d, canvas);
    for (const ZvDiagramBox& b : d.Boxes) {
        std::vector<std::string> inside;
        for (const auto& t : canvas.Texts)
            if (t.X > b.Left && t.X < b.Left + b.Width && t.Y > b.Top && t.Y < b.Top + b.Height)
                inside.push_back(t.Value);
        // Compares the order as well as the texts: the name is drawn before the detail, and no
        // other text may be placed inside the box.
        EXPECT_EQ(inside, (std::vector<std::string>{b.Name, b.Detail}));
        EXPECT_EQ(canvas.Pixel(b.Left, b.Top), platform::Black) << b.Name;
        // Two pixels in from the lower left corner lies past the outline, so a black pixel here
        // would mean the box was not filled.
        EXPECT_NE(canvas.Pixel(b.Left + 2, b.Top + b.Height - 2), platform::Black) << b.Name;
    }
    for (const ZvDiagramArrow& a : d.Arrows) {
        // Samples halfway along the last run into the target: a run from 100 to 120 is read at
        // 110. Forward arrows must be black there and feedback arrows another colour, but not the
        // white of the background.
        const int midX = (a.Xs[a.Xs.size() - 2] + a.Xs.back()) / 2;
        const platform::Colour ink = canvas.Pixel(midX, a.Ys.back());
        EXPECT_EQ(ink != platform::Black, a.Feedback) << d.Boxes[a.From].Name;
        EXPECT_NE(ink, platform::White);
        // The head: filled just before the target's edge, above and below the line.
        EXPECT_EQ(canvas.Pixel(a.Xs.back() - 3, a.Ys.back() - 2), ink);
        EXPECT_EQ(canvas.Pixel(a.Xs.back() - 3, a.Ys.back() + 2), ink);
    }
    EXPECT_EQ(canvas.Pixel(d.Width - 1, 0), platform::White) << "the background is cleared";
}

// An empty list must give a layout of zero width rather than margins around nothing.
TEST(ModelDiagram, NoPartsLeaveAnEmptyDiagram) {
    const platform::RasterCanvas metrics(1, 1);
    const ZvDiagramLayout d = LayOutDiagram({}, metrics);
    EXPECT_TRUE(d.Boxes.empty());
    EXPECT_EQ(d.Width, 0);
}
