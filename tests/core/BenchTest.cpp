/*
 * Exercises a bench from registration to file: constants and variables are added, the next sample
 * time is chosen, instruments are stepped, and settings are saved, loaded and reset. The fixture
 * owns a small model whose bench is under test, and tests fill that bench with constants,
 * variables or fake instruments. What happens is read back from three places: message boxes in the
 * recording sink, constant texts in Rows, and the log each fake keeps of the calls made to it.
 */
#include "support/RecordingSink.h"
#include "support/TestModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace {
// An instrument that wants samples at fixed times and logs what the bench asks of it.
struct FakeInstrument : ZvInstrument {
    // A negative next time stands for an instrument that wants no sample; NextEventTime must pass
    // over it.
    FakeInstrument(std::string name, double next, bool answer = true)
        : ZvInstrument(std::move(name), "Rec", {}), Next(next), Answer(answer) {}
    double NextSampleTime() override { return Next; }
    bool Step(double t) override {
        Steps.push_back(t);
        return Answer;
    }
    bool SweepPending() const override { return Pending; }
    // Clears Pending as it counts, so a second release without a new sweep would find nothing
    // waiting.
    void SweepShown() override {
        Pending = false;
        ++Shown;
    }
    // Writes one short line carrying the name, which is enough to read the order of saving from
    // the file text.
    void SaveRecords(std::ostream& file) override { file << "Rec," << Name << "\r\n"; }
    void LoadRecord(const ZvFields& fields, const std::string&, bool loadSizes) override {
        Loaded.push_back(fields);
        LoadSizes = loadSizes;
    }

    double Next;
    bool Answer;
    bool Pending = false;
    int Shown = 0;
    std::vector<double> Steps;
    std::vector<ZvFields> Loaded;
    bool LoadSizes = false;
};

// Members are built in the order declared and destroyed in reverse: the sink exists before the
// model is constructed and outlives it, and bench can only be bound once model is there. Keep that
// order when adding members.
class BenchTest : public ::testing::Test {
protected:
    BenchTest() {
        bench.ShowInConstantViews = [this](const ZvConst& c) {
            Rows.push_back(c.Name + "=" + c.ValueText);
        };
    }

    RecordingSink sink;
    TestModel model;
    ZvBenchTop& bench = *model.Bench;
    // What the constants' views were told to show.
    std::vector<std::string> Rows;

    // The list passed in alone decides the instrument's kind, since the same fake class serves for
    // scopes, transfer instruments, meters and generators. The returned pointer lets a test change
    // the fake or read its log later.
    FakeInstrument* Add(std::vector<ZvInstrument*>& list, std::string name, double next,
                        bool answer = true) {
        auto* i = new FakeInstrument(std::move(name), next, answer);
        list.push_back(i);
        return i;
    }
};
} // namespace

TEST_F(BenchTest, DuplicateNamesAreReportedAndStillRegistered) {
    new ZvConst(&bench, "K", "", 1, 0, 10);
    auto* second = new ZvConst(&bench, "K", "", 2, 0, 10);
    EXPECT_EQ(sink.Texts(), std::vector<std::string>{"Error: K is already used"});
    EXPECT_EQ(bench.Consts.Count(), 2);

    // With two constants called K, the record reaches the first one registered: it becomes 7 while
    // the second keeps 2.
    bench.LoadRecord({"Constant", "K", "7"}, "Constant,K,7\r\n", false);
    EXPECT_EQ(bench.Consts.ConstAt(0)->Value, 7);
    EXPECT_EQ(second->Value, 2);

    sink.Clear();
    auto* internal = new ZvVar(&bench, "x", "", 1, 0, 1, false, true);
    new ZvVar(&bench, "x", "", 1, 0, 1, false, true);
    EXPECT_TRUE(sink.Boxes.empty()) << "internal duplicates register silently";
    // A visible x is reported once for each x already there, hence two messages for this one line.
    // The name of the time variable is reported even for an internal variable.
    new ZvVar(&bench, "x", "", 1, 0, 1, false, false);
    new ZvVar(&bench, "Time", "", 1, 0, 1, false, true);
    EXPECT_EQ(sink.Texts(),
              (std::vector<std::string>{"Error: x is already used", "Error: x is already used",
                                        "Error: Time is already used"}));
    EXPECT_EQ(bench.Vars.FindByName("x"), internal);
    // Refused names still count: three called x and one called Time. Only the one created with a
    // false last argument is visible.
    EXPECT_EQ(bench.Vars.Count(), 4);
    EXPECT_EQ(bench.Vars.CountVisible(), 1);
}

// A bench needs its time variable before any other. A variable made too early is not registered,
// so the test deletes it itself. A second time variable is reported but still takes the first
// one's place in the bench, and the test then deletes the displaced one.
TEST_F(BenchTest, TimeVariableRules) {
    ZvBenchTop fresh;
    auto* orphan = new ZvVar(&fresh, "v", "", 1, 0, 1, false, false);
    EXPECT_EQ(sink.Last(), "Error:  TimeVar must be initialized before other vars");
    EXPECT_EQ(sink.Boxes.back().Title, "Fatal Error");
    EXPECT_EQ(fresh.Vars.Count(), 0);
    delete orphan;
    auto* second = new ZvTimeVar(&bench, "T2", "s", 1, 1);
    EXPECT_EQ(sink.Last(), "Error: TimeVar already initialized");
    EXPECT_EQ(bench.TimeVar, second);
    delete model.Time;
}

TEST_F(BenchTest, LookupsOutOfRangeReport) {
    EXPECT_EQ(bench.VarAt(0), nullptr);
    EXPECT_EQ(bench.Consts.ConstAt(3), nullptr);
    EXPECT_EQ(sink.Texts(),
              (std::vector<std::string>{"Internal Error ZvVarVector.VarAt failed",
                                        "Internal Error: ZvConstVector.ConstAt Failed"}));
}

// The earliest wanted time wins across all kinds of instrument: 0.010 beats 0.012, -1 is ignored,
// then a meter's 0.004 beats both. With no instruments the answer is a time 1000000 beyond the
// bench's present time, not beyond zero.
TEST_F(BenchTest, NextEventTimeTakesTheEarliestWantedSample) {
    Add(bench.Scopes, "a", 0.012);
    Add(bench.Scopes, "b", 0.010);
    EXPECT_EQ(bench.NextEventTime(), 0.010);
    Add(bench.Xfers, "x", -1);
    EXPECT_EQ(bench.NextEventTime(), 0.010);
    Add(bench.Meters, "m", 0.004);
    EXPECT_EQ(bench.NextEventTime(), 0.004);
    ZvBenchTop empty;
    empty.Time = 2;
    EXPECT_EQ(empty.NextEventTime(), 2 + 1000000.0);
}

// The scope's false answer must not cut the round short, or the instruments after it would miss
// the sample at 0.5. The transfer instrument is stepped too, although its -1 asks for no sample
// time.
TEST_F(BenchTest, SampleInstrumentsAsksEveryoneAndAndsTheAnswers) {
    auto* s = Add(bench.Scopes, "s", 0, false);
    auto* x = Add(bench.Xfers, "x", -1);
    auto* m = Add(bench.Meters, "m", 0);
    bench.Time = 0.5;
    EXPECT_FALSE(bench.SampleInstruments());
    EXPECT_EQ(s->Steps, std::vector<double>{0.5});
    EXPECT_EQ(x->Steps, std::vector<double>{0.5});
    EXPECT_EQ(m->Steps, std::vector<double>{0.5});
    s->Answer = true;
    EXPECT_TRUE(bench.SampleInstruments());
}

TEST_F(BenchTest, ReleaseSweepsLetsOnlyWaitingScopesGo) {
    auto* waiting = Add(bench.Scopes, "a", 0);
    auto* idle = Add(bench.Scopes, "b", 0);
    waiting->Pending = true;
    EXPECT_TRUE(bench.AnyScopeSweepPending());
    bench.ReleaseSweeps();
    EXPECT_FALSE(bench.AnyScopeSweepPending());
    EXPECT_EQ(waiting->Shown, 1);
    EXPECT_EQ(idle->Shown, 0);
}

// Time moves in whole solver steps, so the sample wanted at 0.000025 is taken at 0.00003, the
// first step end past it. The instrument is stepped once, after the run, not at each solver step.
TEST_F(BenchTest, AdvanceRunsToTheEventThenSamples) {
    auto* s = Add(bench.Scopes, "s", 0.000025);
    EXPECT_TRUE(model.Advance());
    ASSERT_EQ(s->Steps.size(), 1u);
    EXPECT_NEAR(s->Steps[0], 0.00003, 1e-15);
    EXPECT_EQ(model.Evaluations, 12);
}

// The first variable, a, keeps its 3 while b goes to 0. A state variable returns to its initial
// 2.0 in both Value and Pending, so that the next step does not start from an old pending value.
// One evaluation follows the reset.
TEST_F(BenchTest, ResetVarsSkipsTheFirstVariable) {
    auto* first = new ZvVar(&bench, "a", "", 1, 0, 1, false, false);
    auto* second = new ZvVar(&bench, "b", "", 1, 0, 1, false, false);
    auto* state = new ZvStateVar(&bench, "c", "", 1, 0, 1, false, 2.0, false);
    first->Value = 3;
    second->Value = 4;
    state->Value = 9;
    model.Time->Value = 1;
    model.ResetVariables();
    EXPECT_EQ(first->Value, 3);
    EXPECT_EQ(second->Value, 0);
    EXPECT_EQ(state->Value, 2.0);
    EXPECT_EQ(state->Pending, 2.0);
    EXPECT_EQ(model.Evaluations, 1);
}

// Restoring constants already at their defaults adds no undo record and leaves the settings saved,
// yet still refreshes the views. Later, setting A to 5 makes record 0 and restoring it makes
// record 1; B has not changed and adds none.
TEST_F(BenchTest, RestoreDefaultsRecordsOnlyChanges) {
    auto* a = new ZvConst(&bench, "A", "", 1, 0, 10);
    new ZvConst(&bench, "B", "", 2, 0, 10);
    bench.RestoreDefaults();
    EXPECT_EQ(bench.Undo->Current, -1);
    EXPECT_TRUE(bench.ParametersSaved);
    EXPECT_EQ(Rows, (std::vector<std::string>{"A=       1", "B=       2"}));
    a->SetValue(5);
    std::ostringstream file;
    bench.Save(file);
    bench.RestoreDefaults();
    EXPECT_EQ(a->Value, 1);
    EXPECT_EQ(bench.Undo->Current, 1);
    EXPECT_FALSE(bench.ParametersSaved);
}

// Instruments are added in the reverse of the expected order, so the file can only match if saving
// goes by kind: scopes, transfer instruments, meters, then generators.
TEST_F(BenchTest, SaveWritesConstantsThenInstrumentsInKindOrder) {
    new ZvConst(&bench, "A", "", 1.5, 0, 10);
    Add(bench.WaveGens, "w", -1);
    Add(bench.Meters, "m", -1);
    Add(bench.Xfers, "x", -1);
    Add(bench.Scopes, "s", -1);
    bench.ParametersSaved = false;
    std::ostringstream file;
    model.Save(file);
    EXPECT_EQ(file.str(), "Application,Zelvo--Lamxbook, 2nd Edition\r\n"
                          "Model,Test Model\r\n"
                          "Constant,A,     1.5\r\n"
                          "Rec,s\r\nRec,x\r\nRec,m\r\nRec,w\r\n");
    EXPECT_TRUE(bench.ParametersSaved);
}

TEST_F(BenchTest, SavedConstantsReadBackExactly) {
    struct Case {
        double value;
        const char* record; // the field as written
    };
    const Case cases[] = {
        {2.5, "     2.5"},  // shown text reads back: written as shown
        {1e-7, "   1e-07"}, // likewise, in the shown notation
        {-0.0, "      -0"},
        {0.123456789, "0.123456789"}, // five digits would lose it: shortest exact text
        {1.0000001, "1.0000001"},
        {0.1 + 0.2, "0.30000000000000004"},
        {123456, "  123456"}, // shown as 1.2346e+05: exact and in the 8-wide field
        {-1.5e-300, "-1.5e-300"},
        {123.4567, "123.4567"},
    };
    // The limits are wide enough that clamping touches none of the values in the table.
    auto* c = new ZvConst(&bench, "K", "", 1, -1e308, 1e308);
    const char* const items[] = {"Tach", "Encoder"};
    auto* list = new ZvConst(&bench, "L", "", items, 2, 1);
    for (const Case& k : cases) {
        c->SetValue(k.value);
        std::ostringstream file;
        bench.Save(file);
        EXPECT_EQ(file.str(), "Constant,K," + std::string(k.record) + "\r\nConstant,L," +
                                  list->ValueText + "\r\n")
            << k.value;
        // Moving to 7 first makes the read do real work; otherwise a failed read would leave the
        // right value in place. The sign is compared separately because -0.0 equals 0.0.
        c->SetValue(7);
        c->SetFromText(k.record);
        EXPECT_EQ(std::signbit(c->Value), std::signbit(k.value));
        EXPECT_EQ(c->Value, k.value) << k.record;
    }
}

// A constant record with a missing value or an unknown name is reported. Instrument records are
// quieter: an unknown name, a kind that does not fit the named scope, or a missing name is dropped
// without a message, so the box count stays at 2.
TEST_F(BenchTest, LoadRecordDispatch) {
    auto* scope = Add(bench.Scopes, "MainScope", 0);
    auto* other = Add(bench.Scopes, "Other", 0);
    auto* gen = Add(bench.WaveGens, "Gen", -1);
    auto* k = new ZvConst(&bench, "K", "", 1, 0, 10);

    bench.LoadRecord({"Constant", "K", "   2.5"}, "line\r\n", false);
    EXPECT_EQ(k->Value, 2.5);
    EXPECT_EQ(Rows.back(), "K=     2.5") << "the value's text, not the file's";
    bench.LoadRecord({"Constant", "K"}, "Constant,K\r\n", false);
    bench.LoadRecord({"Constant", "Q", "1"}, "Constant,Q,1\r\n", false);
    EXPECT_EQ(sink.Texts(), (std::vector<std::string>{
                                "File error:  wrong number entries in Constant,K\r\n",
                                "File error: Constant not found in this line:\rConstant,Q,1\r\n"}));

    bench.LoadRecord({"Scope", "MainScope", "Display", "1"}, "l", true);
    bench.LoadRecord({"Scope", "Nobody", "Display"}, "l", true);
    bench.LoadRecord({"WaveGen", "Gen", "Amp", "1"}, "l", false);
    bench.LoadRecord({"SweptDSA", "MainScope"}, "l", false);
    bench.LoadRecord({"Scope"}, "l", false);
    EXPECT_EQ(scope->Loaded.size(), 1u);
    EXPECT_TRUE(scope->LoadSizes);
    EXPECT_TRUE(other->Loaded.empty());
    EXPECT_EQ(gen->Loaded.size(), 1u);
    EXPECT_EQ(sink.Boxes.size(), 2u);
}

// The callback adds the new meter to the bench itself, and the loader must not add it again. The
// second record finds M1 by name, so both records reach the one meter.
TEST_F(BenchTest, MeterRecordsCreateAMeterOnce) {
    int created = 0;
    bench.CreateMeter = [&](ZvBenchTop& b, const std::string& name) -> ZvInstrument* {
        ++created;
        auto* m = new FakeInstrument(name, -1);
        b.AddMeter(m);
        return m;
    };
    bench.LoadRecord({"Meter", "M1", "Type", "RMS"}, "l", false);
    bench.LoadRecord({"Meter", "M1", "Var", "x"}, "l", false);
    EXPECT_EQ(created, 1);
    ASSERT_EQ(bench.Meters.size(), 1u);
    EXPECT_EQ(static_cast<FakeInstrument*>(bench.Meters[0])->Loaded.size(), 2u);
}
