// A waveform generator on the bench without a window: its block, its stage and its "WaveGen"
// records, as models, the command line and Python have them.

#include "instruments/wavegen/WaveSource.h"
#include "core/ZvUtils.h"
#include "support/RecordingSink.h"
#include "support/TestModel.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Fields of one record line as the workbench reader gives them: split at commas, carriage
// returns dropped, no empty last field after a trailing comma.
ZvFields FieldsOf(const std::string& line) {
    // Inner empty fields are kept and only an empty last one is dropped, so "a,,b," gives "a", an
    // empty field and "b". Spaces stay in the field, leaving it to the number conversion to accept
    // them.
    ZvFields fields;
    std::string field;
    for (char c : line) {
        if (c == ',') {
            fields.push_back(field);
            field.clear();
        } else if (c != '\r' && c != '\n') {
            field += c;
        }
    }
    if (!field.empty()) fields.push_back(field);
    return fields;
}

void LoadText(ZvBenchTop& bench, const std::string& text, bool loadSizes) {
    std::istringstream in(text);
    std::string line;
    // getline removes the newline but leaves the carriage return. Adding "\n" again hands the
    // bench the full original line, which is why the expected messages that quote a record end in
    // "\r\n".
    while (std::getline(in, line))
        bench.LoadRecord(FieldsOf(line), line + "\n", loadSizes);
}

std::string SavedText(WaveSource& source) {
    std::ostringstream out;
    source.SaveRecords(out);
    return out.str();
}

// A generator as the models first create it: a 50 Hz square of amplitude 1.
WaveSource* NewSource(TestModel& model, const char* name) {
    // The numbers are, in order, duty cycle, phase in degrees, offset, amplitude, frequency in Hz
    // and waveform.
    return new WaveSource(model.Bench, 50, 0, 0, 1, 50, 1, name);
}

TEST(WaveSource, JoinsTheBenchWithItsBlockAsAStageObject) {
    TestModel model;
    // A null name makes this the main generator: it is called "MainWaveGen" and Named() is false.
    WaveSource* main = NewSource(model, nullptr);
    WaveSource* named = new WaveSource(model.Bench, 30, 45, -1, 2, 10, 0, "Disturbance Source");
    EXPECT_EQ(main->Name, "MainWaveGen");
    EXPECT_FALSE(main->Named());
    EXPECT_EQ(named->Name, "Disturbance Source");
    EXPECT_TRUE(named->Named());
    EXPECT_EQ(named->Kind, std::string("WaveGen"));
    EXPECT_EQ(model.Bench->WaveGens, (std::vector<ZvInstrument*>{main, named}));
    // The blocks are computed in the order the generators were made.
    EXPECT_EQ(model.Bench->StageObjects,
              (std::vector<ZvLibraryClass*>{&main->Wave(), &named->Wave()}));
    // Six different values are used so that two constructor arguments swapped by mistake would
    // show.
    const ZvWave& w = named->Wave();
    EXPECT_EQ(w.GetDutyCycle(), 30);
    EXPECT_EQ(w.GetPhaseDeg(), 45);
    EXPECT_EQ(w.GetOffset(), -1);
    EXPECT_EQ(w.GetAmplitude(), 2);
    EXPECT_EQ(w.GetFreqHz(), 10);
    EXPECT_EQ(w.GetWaveform(), ZvWave::Sine);
    EXPECT_EQ(main->NextSampleTime(), -1.0);
}

TEST(WaveSource, OutputFollowsTheBlockThroughTheSolver) {
    TestModel model;
    ZvWave& w = NewSource(model, nullptr)->Wave();
    w.SetWaveform(ZvWave::DC);
    w.SetOffset(3);
    // Setting the block does not compute it: Out stays 0 until the solver runs. The DC waveform
    // then gives the offset alone, 3, with the amplitude of 1 playing no part.
    EXPECT_EQ(w.Out, 0.0);
    model.Solver->RunUntil(1e-5);
    EXPECT_EQ(w.Out, 3.0);
}

TEST(WaveSourceRecords, DefaultSaveIsTheDesignPlaceThenTheSixValues) {
    TestModel model;
    WaveSource* source = NewSource(model, "Command Source");
    source->Wave().SetWaveform(6);
    source->Wave().SetAmplitude(100);
    source->Wave().SetOffset(-2.5);
    // Saving the whole bench rather than the generator also shows that the bench adds no other
    // records here.
    std::ostringstream out;
    model.Bench->Save(out);
    // The Display record lists window state, height, left, top and width, so the untouched
    // placement is 85 high and 636 wide at 0, 0. Numbers are written in their shortest form,
    // without trailing zeros.
    EXPECT_EQ(out.str(), "WaveGen,Command Source,Display,wsNormal,85,0,0,636\r\n"
                         "WaveGen,Command Source,Waveform,6\r\n"
                         "WaveGen,Command Source,Amplitude,100\r\n"
                         "WaveGen,Command Source,FreqHz,50\r\n"
                         "WaveGen,Command Source,Offset,-2.5\r\n"
                         "WaveGen,Command Source,PhaseDeg,0\r\n"
                         "WaveGen,Command Source,DutyCycle,50\r\n");
}

TEST(WaveSourceRecords, ValuesKeepFifteenSignificantDigits) {
    TestModel model;
    WaveSource* source = NewSource(model, nullptr);
    // One third has no exact decimal form, so fifteen digits are written and the value read back
    // would differ slightly from the one saved.
    source->Wave().SetAmplitude(1.0 / 3);
    source->Wave().SetOffset(-1e-7);
    // This has thirteen significant digits, few enough to be written in full without an exponent,
    // unlike the very small offset above.
    source->Wave().SetFreqHz(123456789012.5);
    const std::string text = SavedText(*source);
    EXPECT_NE(text.find("WaveGen,MainWaveGen,Amplitude,0.333333333333333\r\n"), std::string::npos);
    EXPECT_NE(text.find("WaveGen,MainWaveGen,Offset,-1e-07\r\n"), std::string::npos);
    EXPECT_NE(text.find("WaveGen,MainWaveGen,FreqHz,123456789012.5\r\n"), std::string::npos);
}

TEST(WaveSourceRecords, SavedRecordsLoadBackThroughTheBench) {
    TestModel source;
    WaveSource* a = NewSource(source, "Command Source");
    // The members are in the order state, left, top, width, height, while the record puts height
    // first: these values are saved as 90,7,8,600.
    a->Placement = {platform::WindowState::Minimized, 7, 8, 600, 90};
    ZvWave& w = a->Wave();
    w.SetWaveform(7);
    // This and the other values are exact both in binary and in a few decimal digits, so the
    // reloaded ones can be compared with EXPECT_EQ.
    w.SetAmplitude(-12.25);
    w.SetFreqHz(0.5);
    w.SetOffset(3.125);
    w.SetPhaseDeg(-90);
    w.SetDutyCycle(62.5);
    const std::string saved = SavedText(*a);

    RecordingSink sink;
    TestModel target;
    // This generator is made first, so records applied to the first one found, rather than to the
    // one named, would be caught below.
    WaveSource* other = NewSource(target, "Disturbance Source");
    WaveSource* b = NewSource(target, "Command Source");
    // Sizes must be loaded here, or the Display record would be skipped and the placement would
    // keep its default.
    LoadText(*target.Bench, saved, true);

    EXPECT_TRUE(sink.Boxes.empty());
    const ZvWave& v = b->Wave();
    EXPECT_EQ(v.GetWaveform(), 7);
    EXPECT_EQ(v.GetAmplitude(), -12.25);
    EXPECT_EQ(v.GetFreqHz(), 0.5);
    EXPECT_EQ(v.GetOffset(), 3.125);
    EXPECT_EQ(v.GetPhaseDeg(), -90);
    EXPECT_EQ(v.GetDutyCycle(), 62.5);
    EXPECT_EQ(b->Placement.State, platform::WindowState::Minimized);
    EXPECT_EQ(b->Placement.Left, 7);
    EXPECT_EQ(b->Placement.Top, 8);
    EXPECT_EQ(b->Placement.Width, 600);
    EXPECT_EQ(b->Placement.Height, 90);
    // Saving the loaded generator again must give the same text, which covers all seven records at
    // once.
    EXPECT_EQ(SavedText(*b), saved);
    // The other generator is not addressed.
    EXPECT_EQ(other->Wave().GetWaveform(), 1);
    EXPECT_EQ(other->Placement.Width, 636);
}

TEST(WaveSourceRecords, LoadRecordCases) {
    struct Case {
        const char* Line;
        bool LoadSizes;
        std::vector<std::string> Messages;
        std::function<void(const WaveSource&)> Check;
    };
    const std::string crlf = "\r\n";
    // These are the values NewSource and the default placement give, so a rejected or ignored
    // record must leave them standing.
    auto unchanged = [](const WaveSource& s) {
        EXPECT_EQ(s.Wave().GetFreqHz(), 50);
        EXPECT_EQ(s.Wave().GetWaveform(), 1);
        EXPECT_EQ(s.Placement.Width, 636);
        EXPECT_EQ(s.Placement.Height, 85);
        EXPECT_EQ(s.Placement.State, platform::WindowState::Normal);
    };
    // The frequency is captured by value because the returned lambda runs long after this call has
    // ended.
    auto freq = [](double f) {
        return [f](const WaveSource& s) { EXPECT_EQ(s.Wave().GetFreqHz(), f); };
    };
    auto waveform = [](int i) {
        return [i](const WaveSource& s) { EXPECT_EQ(s.Wave().GetWaveform(), i); };
    };
    // An unknown field name, including one in the wrong case, is ignored without a message, while
    // a bad number or field count is reported and changes nothing. Some values are adjusted:
    // frequency -5 becomes 5, duty cycle 250 becomes 100, and a waveform is cut to a whole number
    // and held within 0 to 8, so 2.7 gives 2 and 1e12 gives 8. Amplitude and phase keep their sign
    // and size, so -400 degrees is not wrapped.
    const Case cases[] = {
        {"WaveGen,MainWaveGen,FreqHz,abc", true, {"Cannot convert \"abc\" to a Number"}, unchanged},
        {"WaveGen,MainWaveGen,Colour,7", true, {}, unchanged},
        {"WaveGen,MainWaveGen,freqhz,7", true, {}, unchanged},
        {"WaveGen,MainWaveGen,FreqHz",
         true,
         {"Wrong number of entries in WaveGen,MainWaveGen,FreqHz" + crlf},
         unchanged},
        {"WaveGen,MainWaveGen,FreqHz,7,8",
         true,
         {"Wrong number of entries in WaveGen,MainWaveGen,FreqHz,7,8" + crlf},
         unchanged},
        {"WaveGen,MainWaveGen",
         true,
         {"Wrong number of entries in WaveGen,MainWaveGen" + crlf},
         unchanged},
        {"WaveGen,MainWaveGen,FreqHz,-5", true, {}, freq(5)},
        {"WaveGen,MainWaveGen,FreqHz,7", false, {}, freq(7)},
        {"WaveGen,MainWaveGen,DutyCycle,250",
         true,
         {},
         [](const WaveSource& s) { EXPECT_EQ(s.Wave().GetDutyCycle(), 100); }},
        {"WaveGen,MainWaveGen,Amplitude,-2",
         true,
         {},
         [](const WaveSource& s) { EXPECT_EQ(s.Wave().GetAmplitude(), -2); }},
        {"WaveGen,MainWaveGen,Offset,0.5",
         true,
         {},
         [](const WaveSource& s) { EXPECT_EQ(s.Wave().GetOffset(), 0.5); }},
        {"WaveGen,MainWaveGen,PhaseDeg,-400",
         true,
         {},
         [](const WaveSource& s) { EXPECT_EQ(s.Wave().GetPhaseDeg(), -400); }},
        {"WaveGen,MainWaveGen,Waveform,2.7", true, {}, waveform(2)},
        {"WaveGen,MainWaveGen,Waveform,-3", true, {}, waveform(0)},
        {"WaveGen,MainWaveGen,Waveform,1e12", true, {}, waveform(8)},
        {"WaveGen,MainWaveGen,Waveform,x", true, {"Cannot convert \"x\" to a Number"}, unchanged},
        // Placement is left alone, whatever the record says, unless sizes are loaded.
        {"WaveGen,MainWaveGen,Display,bogus", false, {}, unchanged},
        {"WaveGen,MainWaveGen,Display,wsMaximized,100,5,6,700", false, {}, unchanged},
        {"WaveGen,MainWaveGen,Display,wsMaximized,100,5,6,700",
         true,
         {},
         [](const WaveSource& s) {
             // All five fields are checked against different numbers, which pins down their order
             // in the record.
             EXPECT_EQ(s.Placement.State, platform::WindowState::Maximized);
             EXPECT_EQ(s.Placement.Height, 100);
             EXPECT_EQ(s.Placement.Left, 5);
             EXPECT_EQ(s.Placement.Top, 6);
             EXPECT_EQ(s.Placement.Width, 700);
         }},
        {"WaveGen,MainWaveGen,Display,wsHuge,100,5,6,700",
         true,
         {"File error:  Illegal Window State in WaveGen,MainWaveGen,Display,wsHuge,100,5,6,700" +
          crlf},
         [](const WaveSource& s) {
             // An illegal state is reported and the old one kept, but the rest of the record still
             // applies, so the width becomes 700.
             EXPECT_EQ(s.Placement.State, platform::WindowState::Normal);
             EXPECT_EQ(s.Placement.Width, 700);
         }},
        {"WaveGen,MainWaveGen,Display,wsNormal,tall,5,6,700",
         true,
         {"Cannot convert \"tall\" to an Integer"},
         [](const WaveSource& s) {
             // A height that cannot be converted costs only the height. A record with too few
             // fields, as in the next case, is refused as a whole.
             EXPECT_EQ(s.Placement.Height, 85);
             EXPECT_EQ(s.Placement.Width, 700);
         }},
        {"WaveGen,MainWaveGen,Display,wsNormal,100,5,6",
         true,
         {"File error:  wrong number entries in WaveGen,MainWaveGen,Display,wsNormal,100,5,6" +
          crlf},
         unchanged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Line);
        // A fresh sink, model and generator for each case keep messages and values from carrying
        // over to the next.
        RecordingSink sink;
        TestModel model;
        WaveSource* source = NewSource(model, nullptr);
        LoadText(*model.Bench, c.Line + crlf, c.LoadSizes);
        // The whole list is compared, so a case with no messages also proves that nothing was
        // reported.
        EXPECT_EQ(sink.Texts(), c.Messages);
        c.Check(*source);
    }
}

// A place read without a window is written back as the window would have written it.
TEST(WaveSourceRecords, PlaceReadWithoutAWindowIsWrittenBackInItsOwnForm) {
    RecordingSink sink;
    TestModel model;
    WaveSource* source = NewSource(model, nullptr);
    // The leading space and the plus sign are accepted as parts of whole numbers. They are stored
    // as numbers, not as text, so they are gone when the record is saved.
    LoadText(*model.Bench, "WaveGen,MainWaveGen,Display,wsNormal, 90,+3,4,500\r\n", true);
    EXPECT_TRUE(sink.Boxes.empty()) << sink.Last();
    // The Display record comes first in the saved text and is 49 characters long here, counting
    // its "\r\n", so the six value records are left out of the comparison.
    EXPECT_EQ(SavedText(*source).substr(0, 49),
              "WaveGen,MainWaveGen,Display,wsNormal,90,3,4,500\r\n");
}

} // namespace
