// What the generator window does with the "WaveGen" records: it keeps the "Display" record, and its
// controls follow the values the source reads from a file.

#include "core/ZvUtils.h"
#include "support/RecordingSink.h"
#include "support/TestModel.h"
#include "windows/wavegen/TZvWaveGenF.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Fields of one record line as the workbench reader gives them: split at commas, carriage
// returns dropped, no empty last field after a trailing comma.
ZvFields FieldsOf(const std::string& line) {
    ZvFields fields;
    std::string field;
    for (char c : line) {
        if (c == ',') {
            // Every comma ends a field even when it is empty, so "a,,b" gives three fields.
            fields.push_back(field);
            field.clear();
        } else if (c != '\r' && c != '\n') {
            field += c;
        }
    }
    // Only the last field is left out when empty: "a,b," gives two fields, and an empty line gives
    // none.
    if (!field.empty()) fields.push_back(field);
    return fields;
}

std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    // getline takes off just the line feed, which is put back below. The carriage return stays, so
    // each line is passed on exactly as it was saved.
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line + "\n");
    return lines;
}

// Generator windows on one model's bench; declared after the model, so they go first.
class Generators {
public:
    explicit Generators(TestModel& model) : model(model) {}
    // Creates a source on the bench and a window for it. The bench owns the source and this object
    // the window. The returned pointer stays valid when more windows are added, since the vector
    // moves only the owning pointers. A null name gives the "MainWaveGen" the records address.
    TZvWaveGenF* New(const char* name) {
        auto* source = new WaveSource(model.Bench, 50, 0, 0, 1, 50, 1, name);
        windows.push_back(std::make_unique<TZvWaveGenF>(*source, nullptr));
        return windows.back().get();
    }

private:
    TestModel& model;
    std::vector<std::unique_ptr<TZvWaveGenF>> windows;
};

TEST(WaveGenRecords, SaveWritesTheWindowsPlaceThenTheSixValues) {
    TestModel model;
    Generators gens(model);
    TZvWaveGenF* gen = gens.New("Command Source");
    // SetBounds takes left, top, width and height, while the record lists height, left, top and
    // width. That is how 10,620,636,85 turns into 85,10,620,636.
    gen->Window.SetBounds(10, 620, 636, 85);
    gen->SetWaveform(6);
    gen->SetAmplitude(100);
    gen->SetFreqHz(10);
    gen->SetOffset(-2.5);
    gen->SetPhaseDeg(45);
    gen->SetDutyCycle(30);
    std::ostringstream out;
    // The whole bench is saved, and this generator is all that writes to it, so the text can be
    // compared in full.
    model.Bench->Save(out);
    // The records keep a fixed order, whatever order the values were set in.
    EXPECT_EQ(out.str(), "WaveGen,Command Source,Display,wsNormal,85,10,620,636\r\n"
                         "WaveGen,Command Source,Waveform,6\r\n"
                         "WaveGen,Command Source,Amplitude,100\r\n"
                         "WaveGen,Command Source,FreqHz,10\r\n"
                         "WaveGen,Command Source,Offset,-2.5\r\n"
                         "WaveGen,Command Source,PhaseDeg,45\r\n"
                         "WaveGen,Command Source,DutyCycle,30\r\n");
}

TEST(WaveGenRecords, SavedRecordsLoadBackIntoTheWindow) {
    TestModel source;
    Generators sourceGens(source);
    TZvWaveGenF* a = sourceGens.New("Command Source");
    a->Window.SetBounds(7, 8, 600, 90);
    a->Window.State = platform::WindowState::Minimized;
    a->SetWaveform(7);
    // These fractions are exact in binary, so after the way through text they can be compared for
    // equality.
    a->SetAmplitude(-12.25);
    a->SetFreqHz(0.5);
    a->SetOffset(3.125);
    a->SetPhaseDeg(-90);
    a->SetDutyCycle(62.5);
    std::ostringstream out;
    // Just this source is saved, not its bench.
    a->Source.SaveRecords(out);

    // Created after the saving, so it collects what loading reports.
    RecordingSink sink;
    TestModel target;
    Generators targetGens(target);
    // Placed on the bench first, under another name. Records given to the first generator found,
    // and not to the one they name, would show up here.
    TZvWaveGenF* other = targetGens.New("Disturbance Source");
    TZvWaveGenF* b = targetGens.New("Command Source");
    for (const std::string& line : LinesOf(out.str()))
        target.Bench->LoadRecord(FieldsOf(line), line, true);

    EXPECT_TRUE(sink.Boxes.empty());
    // Values and controls are both checked, because a loaded value could reach the wave without
    // the window following it.
    EXPECT_EQ(b->GetWaveform(), 7);
    EXPECT_EQ(b->CmBWaveform.ItemIndex, 7);
    EXPECT_EQ(b->GetAmplitude(), -12.25);
    EXPECT_EQ(b->EAmplitude.Text, FormatNumber(-12.25));
    EXPECT_EQ(b->EFreqHz.Text, FormatNumber(0.5));
    EXPECT_EQ(b->EOffset.Text, FormatNumber(3.125));
    EXPECT_EQ(b->EPhaseDeg.Text, FormatNumber(-90));
    EXPECT_EQ(b->EDutyCycle.Text, FormatNumber(62.5));
    EXPECT_EQ(b->Window.State, platform::WindowState::Minimized);
    EXPECT_EQ(b->Window.Left, 7);
    EXPECT_EQ(b->Window.Top, 8);
    EXPECT_EQ(b->Window.Width, 600);
    EXPECT_EQ(b->Window.Height, 90);
    // The other generator is not addressed.
    EXPECT_EQ(other->GetWaveform(), 1);
    // 636 is the width a new window has.
    EXPECT_EQ(other->Window.Width, 636);
}

TEST(WaveGenRecords, LoadRecordCases) {
    struct Case {
        const char* Line;
        // Passed on as the flag that lets Display records move the window.
        bool LoadSizes;
        // All messages the line may cause, in order; an empty list demands silence.
        std::vector<std::string> Messages;
        std::function<void(const TZvWaveGenF&)> Check;
    };
    // The lines are loaded with their line end, and messages that quote a line carry it along.
    const std::string crlf = "\r\n";
    // Compares with what a new window shows, so a record that should have no effect must leave
    // both values and placement alone.
    auto unchanged = [](const TZvWaveGenF& g) {
        EXPECT_EQ(g.EFreqHz.Text, "      50");
        EXPECT_EQ(g.CmBWaveform.ItemIndex, 1);
        EXPECT_EQ(g.Window.Width, 636);
        EXPECT_EQ(g.Window.Height, 85);
        EXPECT_EQ(g.Window.State, platform::WindowState::Normal);
    };
    // Unreadable text is reported, but an unknown key such as Colour is passed over silently. A
    // frequency of -5 is taken as 5. The waveform 1e12 is far beyond a 32-bit integer and must
    // still end at the last entry, DC.
    const Case cases[] = {
        {"WaveGen,MainWaveGen,FreqHz,abc", true, {"Cannot convert \"abc\" to a Number"}, unchanged},
        {"WaveGen,MainWaveGen,Colour,7", true, {}, unchanged},
        {"WaveGen,MainWaveGen,FreqHz,-5",
         true,
         {},
         [](const TZvWaveGenF& g) { EXPECT_EQ(g.EFreqHz.Text, "       5"); }},
        {"WaveGen,MainWaveGen,DutyCycle,250",
         true,
         {},
         [](const TZvWaveGenF& g) {
             // Values from a file meet the same limits as typed ones.
             EXPECT_EQ(g.GetDutyCycle(), 100);
             EXPECT_EQ(g.EDutyCycle.Text, "     100");
         }},
        {"WaveGen,MainWaveGen,Waveform,1e12",
         true,
         {},
         [](const TZvWaveGenF& g) { EXPECT_EQ(g.CmBWaveform.Text, "DC (None)"); }},
        // Placement is left alone, whatever the record says, unless sizes are loaded.
        {"WaveGen,MainWaveGen,Display,wsMaximized,100,5,6,700", false, {}, unchanged},
        {"WaveGen,MainWaveGen,Display,wsMaximized,100,5,6,700",
         true,
         {},
         [](const TZvWaveGenF& g) {
             EXPECT_EQ(g.Window.State, platform::WindowState::Maximized);
             EXPECT_EQ(g.Window.Height, 100);
             EXPECT_EQ(g.Window.Left, 5);
             EXPECT_EQ(g.Window.Top, 6);
             EXPECT_EQ(g.Window.Width, 700);
         }},
        {"WaveGen,MainWaveGen,Display,wsHuge,100,5,6,700",
         true,
         {"File error:  Illegal Window State in WaveGen,MainWaveGen,Display,wsHuge,100,5,6,700" +
          crlf},
         [](const TZvWaveGenF& g) {
             // A bad state is reported and left as it was, yet the bounds of the same record are
             // applied. A record with too few entries, as in the next case, changes nothing.
             EXPECT_EQ(g.Window.State, platform::WindowState::Normal);
             EXPECT_EQ(g.Window.Width, 700);
         }},
        {"WaveGen,MainWaveGen,Display,wsNormal,100,5,6",
         true,
         {"File error:  wrong number entries in WaveGen,MainWaveGen,Display,wsNormal,100,5,6" +
          crlf},
         unchanged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Line);
        // Sink, model and window are new for each case, so messages and values cannot carry over.
        RecordingSink sink;
        TestModel model;
        Generators gens(model);
        TZvWaveGenF* gen = gens.New(nullptr);
        const std::string line = c.Line + crlf;
        model.Bench->LoadRecord(FieldsOf(line), line, c.LoadSizes);
        EXPECT_EQ(sink.Texts(), c.Messages);
        c.Check(*gen);
    }
}

// One value's record shows in its own box; the others keep what is typed into them.
TEST(WaveGenRecords, ValueRecordShowsInItsOwnBox) {
    TestModel model;
    Generators gens(model);
    TZvWaveGenF* gen = gens.New(nullptr);
    // Typed but not left, so the text is still pending and the offset itself remains 0.
    gen->EOffset.UserType("0.7");
    const std::string line = "WaveGen,MainWaveGen,Amplitude,4\r\n";
    // Refreshing every box after a record would replace the pending "0.7" with the offset's
    // current value.
    model.Bench->LoadRecord(FieldsOf(line), line, false);
    EXPECT_EQ(gen->EAmplitude.Text, "       4");
    EXPECT_EQ(gen->EOffset.Text, "0.7");
    EXPECT_EQ(gen->GetOffset(), 0);
}

} // namespace
