/*
 * Runs small models through the batch runner and checks what comes out: CSV text, return codes,
 * message boxes and undo entries. A run test sets the model's Equations, has SelectVariables fill
 * the options, calls Run on a stream and takes the text apart again by lines and commas. The
 * constant tests pass "name=value" assignments to SetConstant and read the result back from the
 * constant, the views and the recording sink. The last group feeds doubles to FormatValue and
 * compares its text with fixed strings, with parsers and with WriteShortest. Selection has to come
 * before Run, which writes the variables held in the options.
 */
#include "app/TZvControlPanelF.h"
#include "cli/ZvBatch.h"
#include "support/RecordingSink.h"
#include "support/TachEncoderViews.h"
#include "support/TestModel.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <sstream>
#include <streambuf>

namespace {
const char* const Items[] = {"Tach", "Encoder"};

// x' = rate: a ramp whose value at any step boundary is known exactly enough to check rows.
class BatchRunTest : public ::testing::Test {
protected:
    // The variables register with model.Bench, which exists by now because members are built
    // before this body runs. Creation order matters: an empty selection gives the columns x and
    // then y.
    BatchRunTest() {
        // The limits are wide enough that the assignments in these tests are not clamped.
        rate = new ZvConst(model.Bench, "Rate", "", 2.0, -1e300, 1e300);
        feedback = new ZvConst(model.Bench, "Feedback", "", Items, 2, 1);
        // The factor 10 turns the stored value into display units: x = 0.02 is written as 0.2.
        x = new ZvStateVar(model.Bench, "x", "Revs", 1, 0, 10.0, true, 0.0, false);
        // The last flag keeps this variable out of an empty selection and makes asking for it by
        // name fail.
        hidden = new ZvVar(model.Bench, "hidden", "", 1, 0, 1, false, true);
        y = new ZvVar(model.Bench, "y", "", 1, 0, 1, false, false);
        // The derivative is constant, so integration adds no error beyond rounding. y mirrors x
        // with a factor of 1, so its column shows the stored value unscaled.
        model.Equations = [this](double) {
            x->Derivative = rate->Value;
            y->Value = -x->Value;
        };
    }
    // The newline that ends the last row yields no extra empty line, so a run of n rows gives n +
    // 1 lines with the header.
    std::vector<std::string> Lines(const std::string& text) {
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    // Declared before the model so that it is constructed first and destroyed last. It also
    // receives the messages of models that a test creates locally.
    RecordingSink sink;
    // The argument is the solver step, 1 ms; the row times expected in the tests follow from it.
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
    // The instants are 0, 0.0025, 0.005, 0.0075 and 0.01, hence five rows and the header.
    options.Every = 0.0025;
    ASSERT_TRUE(batch::SelectVariables(model, {}, options.Vars));
    std::ostringstream csv;
    EXPECT_EQ(batch::Run(model, options, csv), batch::Ok);
    std::vector<std::string> lines = Lines(csv.str());
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "Time,x (Revs),y");
    // y reads 0, not -0, which the equations would give for x = 0: the first row holds the values
    // from before the first evaluation.
    EXPECT_EQ(lines[1], "0,0,0");
    // 0.0025 falls between steps: the row is taken at the boundary 0.003.
    EXPECT_EQ(lines[2].substr(0, lines[2].find(',')), batch::FormatValue(0.001 + 0.001 + 0.001));
    // Time is a sum of ten steps of 0.001 and may miss 0.01 in the last digits, so it is compared
    // with a tolerance.
    double time = std::stod(lines[5].substr(0, lines[5].find(',')));
    EXPECT_NEAR(time, 0.01, 1e-12);
    // Parsing stops at the next comma, so this reads the x column alone.
    double shown = std::stod(lines[5].substr(lines[5].find(',') + 1));
    EXPECT_NEAR(shown, 2.0 * 0.01 * 10.0, 1e-9) << "values are written in display units";
}

// Callers size their storage by RowCount before the run: it must be the rows the run gives,
// also where Until is a multiple of Every only up to rounding.
TEST_F(BatchRunTest, RowCountIsTheNumberOfRowsTheRunGives) {
    struct Case {
        double Until, Every;
        std::size_t Rows;
    };
    // In doubles 0.3 / 0.1 is 2.9999999999999996 and 0.7 / 0.1 is 6.999999999999999; plain
    // truncation would lose the last row of each. 0.0105 / 0.001 is 10.5 and really does round
    // down, giving 11 rows with the one at 0. When Every exceeds Until, only the row at 0 remains.
    const Case cases[] = {{0, 0.001, 1},   {0.01, 0.0025, 5},   {0.3, 0.1, 4},
                          {0.7, 0.1, 8},   {0.0105, 0.001, 11}, {0.002, 0.01, 1},
                          {1, 1.0 / 3, 4}, {0.05, 1e-3, 51}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.Until << " every " << c.Every);
        // Each case needs a new model, since a run leaves the time where it ended.
        TestModel m(1e-4);
        new ZvVar(m.Bench, "v", "", 1, 0, 1, false, false);
        m.Equations = [](double) {};
        batch::RunOptions options;
        options.Until = c.Until;
        options.Every = c.Every;
        ASSERT_TRUE(batch::SelectVariables(m, {}, options.Vars));
        std::ostringstream csv;
        ASSERT_EQ(batch::Run(m, options, csv), batch::Ok);
        EXPECT_EQ(Lines(csv.str()).size() - 1, c.Rows);
        EXPECT_EQ(batch::RowCount(options), c.Rows);
    }
}

TEST_F(BatchRunTest, SameRunTwiceIsByteIdentical) {
    std::string out[2];
    for (std::string& text : out) {
        // A fresh model for each pass, so that both start from time 0 and the same state. The
        // equation mixes state and time so that rounding differences would show in the digits.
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
    // Two empty outputs would also be equal; this makes sure that rows were compared.
    EXPECT_GT(out[0].size(), 500u);
}

TEST_F(BatchRunTest, OverflowStopsWithCompleteRowsAndTheMessage) {
    // The solution is (e^(1000 t) - 1) / 1000, which leaves the range of a double near t = 0.72,
    // well before Until.
    model.Equations = [this](double) { x->Derivative = x->Value * 1e3 + 1; };
    batch::RunOptions options;
    options.Until = 1;
    options.Every = 0.01;
    batch::SelectVariables(model, {"x"}, options.Vars);
    std::ostringstream csv;
    EXPECT_EQ(batch::Run(model, options, csv), batch::Overflow);
    EXPECT_EQ(sink.Last(), OverflowMessage);
    std::vector<std::string> lines = Lines(csv.str());
    // A full run would give 102 lines: the header and the rows at 0, 0.01, ..., 1. Fewer than 101
    // shows that the run stopped early, more than 2 that it got going first.
    ASSERT_GT(lines.size(), 2u);
    ASSERT_LT(lines.size(), 101u);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        double v = std::stod(lines[i].substr(lines[i].find(',') + 1));
        EXPECT_TRUE(std::isfinite(v)) << lines[i];
    }
}

// Only an algebraic variable blows up, the states staying finite: at t = 0.0505, after the rows
// at 0, 0.01, ..., 0.05, or already before any event, when not even the first row is written.
TEST_F(BatchRunTest, NonFiniteAlgebraicVariableIsAnOverflowWithTheRowsBeforeIt) {
    const double inf = std::numeric_limits<double>::infinity();
    // The 7 lines are the header and six rows; the 1 is the header alone.
    struct Case {
        double blowUp; // negative: before any event
        std::size_t lines;
    } cases[] = {{0.0505, 7}, {-1, 1}};
    for (const Case& c : cases)
        for (double bad : {std::numeric_limits<double>::quiet_NaN(), inf, -inf}) {
            SCOPED_TRACE(c.blowUp);
            SCOPED_TRACE(bad);
            TestModel m(1e-3);
            auto* s = new ZvStateVar(m.Bench, "s", "", 1, 0, 1, false, 0.0, false);
            auto* a = new ZvVar(m.Bench, "a", "", 1, 0, 1, false, false);
            // Set directly because the first row is taken before the equations have run; the
            // lambda alone would be too late to spoil it.
            if (c.blowUp < 0) a->Value = bad;
            m.Equations = [s, a, bad, &c](double t) {
                s->Derivative = 1;
                // With blowUp = -1 the condition holds from t = 0 on, so the variable stays bad
                // once the equations run.
                a->Value = t > c.blowUp ? bad : t;
            };
            batch::RunOptions options;
            options.Until = 1;
            options.Every = 0.01;
            batch::SelectVariables(m, {"a"}, options.Vars);
            std::ostringstream csv;
            // Without this, the message of the previous case would satisfy the check below.
            sink.Clear();
            EXPECT_EQ(batch::Run(m, options, csv), batch::Overflow);
            EXPECT_EQ(sink.Last(), OverflowMessage);
            std::vector<std::string> lines = Lines(csv.str());
            ASSERT_EQ(lines.size(), c.lines);
            for (std::size_t i = 1; i < lines.size(); ++i)
                EXPECT_TRUE(std::isfinite(std::stod(lines[i].substr(lines[i].find(',') + 1))))
                    << lines[i];
            EXPECT_TRUE(std::isfinite(s->Value));
        }
}

namespace {
// Keeps the size of every write it receives: without a put area each one arrives here whole.
class WriteRecorder : public std::streambuf {
public:
    std::string Text;
    std::vector<std::size_t> Writes;

protected:
    // Returning n reports everything as taken; a smaller count would put the stream into its bad
    // state.
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        Text.append(s, n);
        Writes.push_back(n);
        return n;
    }
    // Single characters come here because there is no put area; they are recorded as writes of one
    // byte. An eof argument carries no character to store.
    int_type overflow(int_type c) override {
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            const char one = traits_type::to_char_type(c);
            xsputn(&one, 1);
        }
        // Returning eof would mean failure, so an eof argument is turned into some other value.
        return traits_type::not_eof(c);
    }
};
} // namespace

TEST_F(BatchRunTest, RowsReachTheStreamInBlocksOf64KiB) {
    batch::RunOptions options;
    options.Until = 5;
    options.Every = 0.001;
    batch::SelectVariables(model, {}, options.Vars);
    WriteRecorder recorder;
    std::ostream csv(&recorder);
    ASSERT_EQ(batch::Run(model, options, csv), batch::Ok);

    std::vector<std::string> lines = Lines(recorder.Text);
    ASSERT_EQ(lines.size(), 1u + 5001u);
    EXPECT_EQ(lines[0], "Time,x (Revs),y");
    // The last row carries the final time, so the partly filled last block was written too.
    EXPECT_EQ(lines[5001].substr(0, lines[5001].find(',')), batch::FormatValue(model.Bench->Time));
    EXPECT_EQ(recorder.Text.back(), '\n');

    // Adds up writes until the header and its newline are covered, in however many pieces they
    // came. Had rows been sent along with the header, the sum would overshoot and the equality
    // below would fail. Afterwards first is the index of the first write that holds rows.
    std::size_t written = 0, first = 0;
    while (written < lines[0].size() + 1)
        written += recorder.Writes[first++];
    ASSERT_EQ(written, lines[0].size() + 1) << "the header goes out before any row";
    ASSERT_GE(recorder.Writes.size() - first, 3u);
    // The last write is left out: it carries the remainder and may be shorter than a block.
    for (std::size_t i = first; i + 1 < recorder.Writes.size(); ++i)
        EXPECT_GE(recorder.Writes[i], 64u * 1024) << "write " << i;
}

// A stream that takes nothing, as a full disk does.
class FullStream : public std::streambuf {
protected:
    // Taking fewer characters than offered makes the stream set its bad bit, which fail() reports.
    std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
    int_type overflow(int_type) override { return traits_type::eof(); }
};

TEST_F(BatchRunTest, OutputThatFailsStopsTheRunAtTheNextBlock) {
    batch::RunOptions options;
    options.Until = 100;
    options.Every = 0.001;
    batch::SelectVariables(model, {}, options.Vars);
    FullStream full;
    std::ostream csv(&full);
    batch::Run(model, options, csv);
    EXPECT_TRUE(csv.fail());
    // One 64 KiB block holds a few thousand rows here, far fewer than the 100,000 asked for.
    EXPECT_LT(model.Bench->Time, 10.0);
}

TEST_F(BatchRunTest, OverflowAfterManyBlocksKeepsEveryRowBeforeIt) {
    // x grows as (e^(10 t) - 1) / 10 and passes the range of a double near t = 71, which gives
    // about 7,100 rows: enough for several blocks.
    model.Equations = [this](double) { x->Derivative = x->Value * 10 + 1; };
    batch::RunOptions options;
    options.Until = 1000;
    options.Every = 0.01;
    batch::SelectVariables(model, {"x"}, options.Vars);
    std::ostringstream out;
    ASSERT_EQ(batch::Run(model, options, out), batch::Overflow);
    const std::string text = out.str();
    ASSERT_GT(text.size(), 3u * 64 * 1024);
    EXPECT_EQ(text.back(), '\n');
    std::vector<std::string> lines = Lines(text);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const double time = std::stod(lines[i].substr(0, lines[i].find(',')));
        // The row of instant k * 0.01 comes at the first 1 ms step at or after it.
        ASSERT_NEAR(time, (i - 1) * 0.01 + 0.0005, 0.0005 + 1e-9) << lines[i];
        ASSERT_TRUE(std::isfinite(std::stod(lines[i].substr(lines[i].find(',') + 1))));
    }
    // Parsing the whole line stops at the first comma and so gives the time. The next row is due
    // 0.01 later and at most one step late; had the clock passed that point, a row would have been
    // lost.
    const double lastRow = std::stod(lines.back());
    EXPECT_GT(lastRow + 0.01 + 1e-3, model.Bench->Time) << "no row missing before the overflow";
}

TEST_F(BatchRunTest, EachRowShowsItsOwnValueWhenValuesRepeatOrDifferOnlyInSign) {
    // No NaN here: a non-finite recorded value stops the run as an overflow.
    const double values[] = {0.0,  -0.0,    -0.0,    0.0,      1.5,    1.5,
                             -1.5, 2.5e300, 2.5e300, -2.5e300, 5e-324, 0.1};
    const std::size_t count = std::size(values);
    // The last evaluation of a step is at its end, the time of the row taken there.
    model.Equations = [&](double t) {
        x->Derivative = rate->Value;
        // Accumulated time is not an exact multiple of 1 ms, hence the rounding. At t = 0.013 the
        // index is 13 % 12 = 1, which picks -0.0. Evaluations in mid-step may pick another entry,
        // but the one at the end of the step overwrites it.
        y->Value = values[std::llround(t / 1e-3) % count];
    };
    batch::RunOptions options;
    options.Until = 0.03;
    options.Every = 0.001;
    batch::SelectVariables(model, {"y"}, options.Vars);
    std::ostringstream csv;
    ASSERT_EQ(batch::Run(model, options, csv), batch::Ok);
    std::vector<std::string> lines = Lines(csv.str());
    ASSERT_EQ(lines.size(), 32u);
    // The row at time 0, lines[1], is skipped because it is taken before any evaluation.
    for (std::size_t row = 1; row <= 30; ++row) {
        const std::size_t comma = lines[row + 1].find(',');
        const double time = std::stod(lines[row + 1].substr(0, comma));
        // Compared as text, since a numeric comparison would let -0 pass for 0.
        EXPECT_EQ(lines[row + 1].substr(comma + 1),
                  batch::FormatValue(values[std::llround(time / 1e-3) % count]))
            << lines[row + 1];
    }
}

TEST_F(BatchRunTest, VariableSelection) {
    std::vector<ZvVar*> vars;
    EXPECT_TRUE(batch::SelectVariables(model, {"y", "x"}, vars));
    // The result follows the order of the request, not the order of creation.
    EXPECT_EQ(vars, (std::vector<ZvVar*>{y, x}));
    EXPECT_FALSE(batch::SelectVariables(model, {"hidden"}, vars));
    // Lookup takes the bare name; the header's form with the unit is refused.
    EXPECT_FALSE(batch::SelectVariables(model, {"x (Revs)"}, vars));
    EXPECT_EQ(sink.Texts(), (std::vector<std::string>{"Variable hidden not found.",
                                                      "Variable x (Revs) not found."}));
}

TEST_F(BatchRunTest, SetConstantAsTheGridDoes) {
    // Blanks after the equals sign are skipped.
    EXPECT_TRUE(batch::SetConstant(model, "Rate=  1.5e2"));
    EXPECT_EQ(rate->Value, 150);
    // Items match without regard to case, and the constant takes the spelling of the list.
    EXPECT_TRUE(batch::SetConstant(model, "Feedback=tach"));
    EXPECT_EQ(feedback->ValueText, "Tach");
    // Current is the index of the latest entry and is -1 when nothing is recorded, so two changes
    // give 1.
    EXPECT_EQ(model.Bench->Undo->Current, 1) << "recorded like any constant change";
    sink.Clear();

    EXPECT_FALSE(batch::SetConstant(model, "Rate=fast"));
    EXPECT_EQ(rate->Value, 150);
    EXPECT_FALSE(batch::SetConstant(model, "Feedback=Resolver"));
    EXPECT_FALSE(batch::SetConstant(model, "Gain=1"));
    EXPECT_FALSE(batch::SetConstant(model, "Rate"));
    // One box for each of the four refusals, in call order: bad number, unknown item, unknown
    // constant, missing equals sign.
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
        // The one box the assignment shows, if any.
        const char* box;
    };
    // Accepted numbers are shown padded to eight characters. In the last column nullptr means no
    // box at all, while an empty string means one box whose text is not checked.
    const Case cases[] = {
        {"a (Inv Trap)", "a (Inv Trap)", "a (Inv Trap)=0.5", true, "     0.5", nullptr},
        {"KVP", "KVP", "KVP=1e9", true, "    1000",
         "Constant KVP: 1e+09 is outside its limits 0 to 1000, which hold it at 1000."},
        {"CLoop", "CLoop (Hz)", "CLoop=  2e3", true, "    2000", nullptr},
        {"Feedback", "Feedback", "Feedback=Resolver", false, "Encoder", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.assignment);
        TachEncoderViews v(c.name, c.label);
        // The lines below follow pointers inside the views, so the test must end here if they were
        // not set up.
        ASSERT_TRUE(v.Ready());
        // Drops whatever was reported during setup, so that the box count covers the assignment
        // alone.
        v.Sink.Clear();
        EXPECT_EQ(batch::SetConstant(*v.Model, c.assignment), c.accepted);
        EXPECT_EQ(v.Constant->ValueText, c.shown);
        EXPECT_EQ(v.Cell(), c.shown);
        EXPECT_EQ(v.Dialog->EValue.Text, c.shown);
        // Current + 1 is the number of recorded changes. A value held at a limit still counts as
        // accepted and is recorded once.
        EXPECT_EQ(v.Model->Bench->Undo->Current + 1, c.accepted ? 1 : 0);
        ASSERT_EQ(v.Sink.Boxes.size(), c.box ? 1u : 0u);
        if (c.box && *c.box) {
            EXPECT_EQ(v.Sink.Boxes[0].Title, "Warning");
            EXPECT_EQ(v.Sink.Boxes[0].Text, c.box);
        }
    }
}

TEST(BatchSetConstant, RefusedLimitsLeaveTheConstantAsItWas) {
    TachEncoderViews v("KVP", "KVP");
    ASSERT_TRUE(v.Ready());
    const std::string before = v.Constant->ValueText;
    v.Sink.Clear();
    for (const char* assignment : {"KVP=-0.5", "KVP=1000.5"}) {
        SCOPED_TRACE(assignment);
        // In this mode an outside value is rejected, where the default call accepts it and holds
        // it at the limit.
        EXPECT_FALSE(batch::SetConstant(*v.Model, assignment, batch::Limits::Refused));
        EXPECT_EQ(v.Constant->ValueText, before);
        EXPECT_EQ(v.Cell(), before);
        EXPECT_EQ(v.Model->Bench->Undo->Current, -1);
    }
    EXPECT_EQ(v.Sink.Texts(),
              (std::vector<std::string>{
                  "Constant KVP: -0.5 is outside its limits 0 to 1000, which hold it at 0. A sweep "
                  "takes only values within the limits, since each point is labelled with the "
                  "value it runs.",
                  "Constant KVP: 1000.5 is outside its limits 0 to 1000, which hold it at 1000. A "
                  "sweep takes only values within the limits, since each point is labelled with "
                  "the value it runs."}));
    // The limits themselves are values within them.
    EXPECT_TRUE(batch::SetConstant(*v.Model, "KVP=1000", batch::Limits::Refused));
    EXPECT_EQ(v.Constant->Value, 1000);
}

TEST(BatchFormat, ShortestTextInTheCLocale) {
    const double tiny = std::numeric_limits<double>::denorm_min();
    // The shorter of the fixed and scientific forms wins, and exponents have at least two digits:
    // 1e-04 has five characters against six for 0.0001. On equal length the fixed form is used, as
    // for 0.0005000000000000007, where both take 21.
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0, "0"},
        {-0.0, "-0"},
        {0.1, "0.1"},
        {1.0 / 3, "0.3333333333333333"},
        {-2.5, "-2.5"},
        {123456, "123456"},
        {-42, "-42"},
        {9007199254740992.0, "9007199254740992"},
        {1e16, "1e+16"},
        {0.0001, "1e-04"},
        {1e-20, "1e-20"},
        {1e300, "1e+300"},
        {0.00050000000000000066, "0.0005000000000000007"},
        {DBL_MAX, "1.7976931348623157e+308"},
        {-std::nextafter(DBL_MAX, 0.0), "-1.7976931348623155e+308"},
        {DBL_MIN, "2.2250738585072014e-308"},
        {DBL_MIN - tiny, "2.225073858507201e-308"},
        {tiny, "5e-324"},
        {-3 * tiny, "-1.5e-323"},
        {HUGE_VAL, "inf"},
        {-HUGE_VAL, "-inf"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(batch::FormatValue(c.value), c.text);
        // The buffer form writes no terminating zero; the returned end marks the length.
        char buffer[batch::MaxValueChars];
        char* end = batch::FormatValue(c.value, buffer);
        EXPECT_EQ(std::string(buffer, end), c.text) << "both forms write the same text";
    }
}

namespace {
// Reads text as the tests and most tools do (strtod, which also takes subnormals, where
// std::stod refuses them) and as the exact C++ parser does; both must give back v's bits.
void ExpectReadsBackBitForBit(double v) {
    const std::string text = batch::FormatValue(v);
    SCOPED_TRACE(text);
    // 24 is the length of the longest case, -1.7976931348623157e+308. A failed ASSERT leaves this
    // helper only, not the calling test.
    ASSERT_LE(text.size(), 24u);
    double parsed = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    EXPECT_EQ(error, std::errc());
    // The parser stops at the first character it cannot use, so reaching the end shows that the
    // whole text is the number.
    EXPECT_EQ(end, text.data() + text.size());
    // Comparing bits tells -0.0 from 0.0, which == would not.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(parsed), std::bit_cast<std::uint64_t>(v));
    EXPECT_EQ(std::bit_cast<std::uint64_t>(std::strtod(text.c_str(), nullptr)),
              std::bit_cast<std::uint64_t>(v));
}
} // namespace

TEST(BatchFormat, AwkwardValuesReadBackBitForBit) {
    const double tiny = std::numeric_limits<double>::denorm_min();
    const double aboveMin = std::nextafter(DBL_MIN, 1.0);
    const double belowMax = std::nextafter(DBL_MAX, 0.0);
    const double awkward[] = {
        // Subnormals and the ends of the normal range.
        tiny, 2 * tiny, 12345 * tiny, DBL_MIN - tiny, DBL_MIN, aboveMin, 1e-300, 1e300, belowMax,
        DBL_MAX,
        // Fractions binary cannot hold, and the system's constants.
        0.1, 0.2, 0.3, 1.0 / 3, 2.0 / 3, 5e-5, 0.00050000000000000066, 9.549296748407162, 6.2831852,
        DBL_EPSILON, 1 + DBL_EPSILON,
        // Integers, beyond 2^53 too, where fixed and scientific forms compete.
        0.0, 1.0, 60.0, 1e15, 1e16, 1e17, 9007199254740994.0, 1e21, 1e22, 1e23};
    for (double v : awkward) {
        ExpectReadsBackBitForBit(v);
        ExpectReadsBackBitForBit(-v);
    }
}

TEST(BatchFormat, AnyBitPatternReadsBack) {
    // The fixed seed gives the same patterns on every run, so a failure can be repeated.
    std::mt19937_64 random(20261218);
    for (int i = 0; i < 20000; ++i) {
        // Random bits, unlike random numbers from a range, spread over all exponents, subnormals
        // included. Infinities and NaNs turn up as well and are skipped here.
        const double v = std::bit_cast<double>(random());
        if (std::isfinite(v)) ExpectReadsBackBitForBit(v);
    }
}

TEST(BatchFormat, SpecialValuesReadBackAsTheSameKind) {
    for (double v : {HUGE_VAL, -HUGE_VAL, std::numeric_limits<double>::quiet_NaN(),
                     -std::numeric_limits<double>::quiet_NaN()}) {
        const std::string text = batch::FormatValue(v);
        SCOPED_TRACE(text);
        const double parsed = std::stod(text);
        // NaN is unequal even to itself, so only its kind and its sign can be compared.
        EXPECT_EQ(std::isnan(parsed), std::isnan(v));
        EXPECT_EQ(std::signbit(parsed), std::signbit(v));
        if (!std::isnan(v)) {
            EXPECT_EQ(parsed, v);
        }
    }
}

// The CSV writer's digits come from another algorithm than the standard library's; its text
// must be the standard library's byte for byte, so files written before keep comparing equal.
TEST(BatchFormat, WritesTheStandardLibrarysText) {
    auto expectSame = [](double v) {
        char expected[MaxShortestChars];
        // WriteShortest returns the end of what it wrote, which closes the range the string is
        // built from.
        const std::string standard(expected, WriteShortest(v, expected));
        ASSERT_EQ(batch::FormatValue(v), standard);
    };
    // Non-finite patterns are kept here, because texts can be compared where NaN values cannot.
    std::mt19937_64 random(20261219);
    for (int i = 0; i < 200000; ++i)
        expectSame(std::bit_cast<double>(random()));
    // Where the choice between fixed and scientific turns: every power of ten and its
    // neighbours, whole numbers around 2^53, and short fractions.
    for (int e = -324; e <= 308; ++e) {
        // The ends matter too: 10^-324 rounds to 0, whose upper neighbour is the smallest
        // subnormal, and at 10^308 the multiples by 12.5 and 123456 overflow to infinity.
        const double p = std::pow(10.0, e);
        for (double v : {p, std::nextafter(p, 0.0), std::nextafter(p, HUGE_VAL), 1.5 * p, 12.5 * p,
                         123456.0 * p})
            expectSame(v), expectSame(-v);
    }
    for (int k = -64; k < 64; ++k) {
        // Doubles from 2^53 upwards are 2 apart, so a step of 2 keeps every value exact, from 2^53
        // - 128 to 2^53 + 126. Dividing by 1024 changes only the exponent and gives long
        // fractions.
        const double v = 0x1p53 + 2 * k;
        expectSame(v * 1000), expectSame(v), expectSame(v / 1024);
    }
    // Gives values from -1000 to 1000 in steps of 0.001; a remainder of 1234567 becomes about
    // 234.567. The subtraction leaves rounding errors, so long digit strings occur beside short
    // ones.
    for (int i = 0; i < 100000; ++i)
        expectSame(static_cast<double>(random() % 2000001) / 1000.0 - 1000.0);
}
