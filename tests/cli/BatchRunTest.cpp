#include "app/TZvControlPanelF.h"
#include "cli/ZvBatch.h"
#include "support/RecordingSink.h"
#include "support/TachEncoderViews.h"
#include "support/TestModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace {
const char* const Items[] = {"Tach", "Encoder"};

// x' = rate: a ramp whose value at any step boundary is known exactly enough to check rows.
class BatchRunTest : public ::testing::Test {
protected:
    BatchRunTest() {
        rate = new ZvConst(model.Bench, "Rate", "", 2.0, -1e300, 1e300);
        feedback = new ZvConst(model.Bench, "Feedback", "", Items, 2, 1);
        x = new ZvStateVar(model.Bench, "x", "Revs", 1, 0, 10.0, true, 0.0, false);
        hidden = new ZvVar(model.Bench, "hidden", "", 1, 0, 1, false, true);
        y = new ZvVar(model.Bench, "y", "", 1, 0, 1, false, false);
        model.Equations = [this](double) {
            x->Derivative = rate->Value;
            y->Value = -x->Value;
        };
    }
    std::vector<std::string> Lines(const std::string& text) {
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    RecordingSink sink;
    TestModel model{1e-3};
    ZvConst* rate;
    ZvConst* feedback;
    ZvStateVar* x;
    ZvVar* hidden;
    ZvVar* y;
};
} // namespace

TEST_F(BatchRunTest, RowsAtTheFirstStepBoundaryAtOrAfterEachInstant) {
    batch::RunOptions options;
    options.Until = 0.01;
    options.Every = 0.0025;
    ASSERT_TRUE(batch::SelectVariables(model, {}, options.Vars));
    std::ostringstream csv;
    EXPECT_EQ(batch::Run(model, options, csv), batch::Ok);
    std::vector<std::string> lines = Lines(csv.str());
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "Time,x (Revs),y");
    EXPECT_EQ(lines[1], "0,0,0");
    // 0.0025 falls between steps: the row is taken at the boundary 0.003.
    EXPECT_EQ(lines[2].substr(0, lines[2].find(',')), batch::FormatValue(0.001 + 0.001 + 0.001));
    double time = std::stod(lines[5].substr(0, lines[5].find(',')));
    EXPECT_NEAR(time, 0.01, 1e-12);
    double shown = std::stod(lines[5].substr(lines[5].find(',') + 1));
    EXPECT_NEAR(shown, 2.0 * 0.01 * 10.0, 1e-9) << "values are written in display units";
}

TEST_F(BatchRunTest, SameRunTwiceIsByteIdentical) {
    std::string out[2];
    for (std::string& text : out) {
        TestModel m(1e-3);
        auto* s = new ZvStateVar(m.Bench, "s", "", 1, 0, 1, false, 1.0, false);
        m.Equations = [s](double t) { s->Derivative = -3.3 * s->Value + t; };
        batch::RunOptions options;
        options.Until = 0.05;
        options.Every = 0.001;
        batch::SelectVariables(m, {}, options.Vars);
        std::ostringstream csv;
        batch::Run(m, options, csv);
        text = csv.str();
    }
    EXPECT_EQ(out[0], out[1]);
    EXPECT_GT(out[0].size(), 500u);
}

TEST_F(BatchRunTest, OverflowStopsWithCompleteRowsAndTheMessage) {
    model.Equations = [this](double) { x->Derivative = x->Value * 1e3 + 1; };
    batch::RunOptions options;
    options.Until = 1;
    options.Every = 0.01;
    batch::SelectVariables(model, {"x"}, options.Vars);
    std::ostringstream csv;
    EXPECT_EQ(batch::Run(model, options, csv), batch::Overflow);
    EXPECT_EQ(sink.Last(), OverflowMessage);
    std::vector<std::string> lines = Lines(csv.str());
    ASSERT_GT(lines.size(), 2u);
    ASSERT_LT(lines.size(), 101u);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        double v = std::stod(lines[i].substr(lines[i].find(',') + 1));
        EXPECT_TRUE(std::isfinite(v)) << lines[i];
    }
}

TEST_F(BatchRunTest, VariableSelection) {
    std::vector<ZvVar*> vars;
    EXPECT_TRUE(batch::SelectVariables(model, {"y", "x"}, vars));
    EXPECT_EQ(vars, (std::vector<ZvVar*>{y, x}));
    EXPECT_FALSE(batch::SelectVariables(model, {"hidden"}, vars));
    EXPECT_FALSE(batch::SelectVariables(model, {"x (Revs)"}, vars));
    EXPECT_EQ(sink.Texts(), (std::vector<std::string>{"Variable hidden not found.",
                                                      "Variable x (Revs) not found."}));
}

TEST_F(BatchRunTest, SetConstantAsTheGridDoes) {
    EXPECT_TRUE(batch::SetConstant(model, "Rate=  1.5e2"));
    EXPECT_EQ(rate->Value, 150);
    EXPECT_TRUE(batch::SetConstant(model, "Feedback=tach"));
    EXPECT_EQ(feedback->ValueText, "Tach");
    EXPECT_EQ(model.Bench->Undo->Current, 1) << "recorded like any constant change";
    sink.Clear();

    EXPECT_FALSE(batch::SetConstant(model, "Rate=fast"));
    EXPECT_EQ(rate->Value, 150);
    EXPECT_FALSE(batch::SetConstant(model, "Feedback=Resolver"));
    EXPECT_FALSE(batch::SetConstant(model, "Gain=1"));
    EXPECT_FALSE(batch::SetConstant(model, "Rate"));
    ASSERT_EQ(sink.Boxes.size(), 4u);
    EXPECT_EQ(sink.Boxes[0].Text, "Cannot convert \"fast\" to a Number");
    EXPECT_EQ(sink.Boxes[2].Text, "Constant Gain not found.");
}

TEST(BatchSetConstant, ShowsTheResultingValueInTheGridAndAnOpenDialog) {
    struct Case {
        const char* name;
        const char* label;
        const char* assignment;
        bool accepted;
        const char* shown;
    };
    const Case cases[] = {
        {"a (Inv Trap)", "a (Inv Trap)", "a (Inv Trap)=0.5", true, "     0.5"},
        {"KVP", "KVP", "KVP=1e9", true, "    1000"},
        {"CLoop", "CLoop (Hz)", "CLoop=  2e3", true, "    2000"},
        {"Feedback", "Feedback", "Feedback=Resolver", false, "Encoder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.assignment);
        TachEncoderViews v(c.name, c.label);
        ASSERT_TRUE(v.Ready());
        EXPECT_EQ(batch::SetConstant(*v.Model, c.assignment), c.accepted);
        EXPECT_EQ(v.Constant->ValueText, c.shown);
        EXPECT_EQ(v.Cell(), c.shown);
        EXPECT_EQ(v.Dialog->EValue.Text, c.shown);
        EXPECT_EQ(v.Model->Bench->Undo->Current + 1, c.accepted ? 1 : 0);
    }
}

TEST(BatchFormat, FullPrecisionInTheCLocale) {
    EXPECT_EQ(batch::FormatValue(0.1), "0.10000000000000001");
    EXPECT_EQ(batch::FormatValue(-2.5), "-2.5");
    EXPECT_EQ(batch::FormatValue(1e-20), "9.9999999999999995e-21");
    EXPECT_EQ(batch::FormatValue(0), "0");
}
