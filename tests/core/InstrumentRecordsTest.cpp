// An instrument's records split by owner: the engine writes its own and, in their places, its
// window's, which without a window are kept as read or else take their defaults.

#include "core/ZvInstrument.h"
#include "support/RecordingSink.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {
// An engine with one setting of its own between two window records, "Display" and one "Dialog"
// record per dialog (told apart by their fourth field).
struct TwoOwners : ZvInstrument {
    // Braces fill the placement in member order, state first, but the record puts the last number,
    // the 4, right after the state: "wsNormal,4,1,2,3".
    TwoOwners() : ZvInstrument("G", "Gen", {platform::WindowState::Normal, 1, 2, 3, 4}) {}
    // The order of these calls is the order of the saved text. Gain sits between the window's two
    // groups, so a test can see that window records keep their places around the engine's own.
    void SaveRecords(std::ostream& file) override {
        WriteWindowRecords(file, "Display", DisplayFields(Placement));
        WriteRecord(file, "Gain", std::to_string(Gain));
        WriteWindowRecords(file, "Dialog", "");
    }
    // f[2] names the record. A Gain record is parsed here and then passed to EngineRecordLoaded,
    // so that an attached window hears of it. The 4 given to LoadWindowRecord makes the first four
    // fields the identity of a record: "Dialog,A" and "Dialog,B" are kept apart, while a second
    // "Dialog,A" replaces the first.
    void LoadRecord(const ZvFields& f, const std::string& line, bool loadSizes) override {
        if (f[2] == "Gain") {
            Gain = std::stoi(f[3]);
            EngineRecordLoaded(f);
        } else if (f[2] == "Display") {
            LoadPlacement(f, line, loadSizes);
        } else {
            LoadWindowRecord(f, line, 4);
        }
    }
    std::string Saved() {
        std::ostringstream file;
        SaveRecords(file);
        return file.str();
    }
    int Gain = 1;
};

struct LoggingWindow : ZvWindowRecords {
    void WriteRecords(const std::string& key, std::ostream& file) override {
        file << "window " << key << "\r\n";
    }
    void LoadRecord(const ZvFields& fields, const std::string&) override {
        Loaded.push_back(fields[2]);
    }
    void EngineRecordLoaded(const ZvFields& fields) override {
        // Empty fields stand for the end of loading, which RecordsLoaded reports, and are logged
        // as "all".
        Told.push_back(fields.empty() ? "all" : fields[2]);
    }
    std::vector<std::string> Loaded, Told;
};
} // namespace

TEST(InstrumentRecords, WithoutAWindowDefaultsThenWhatWasRead) {
    TwoOwners g;
    EXPECT_EQ(g.Saved(), "Gen,G,Display,wsNormal,4,1,2,3\r\nGen,G,Gain,1\r\n");
    // With loadSizes false the read placement is dropped, so the default one is still saved below.
    g.LoadRecord({"Gen", "G", "Display", "wsMaximized", "9", "9", "9", "9"}, "", false);
    g.LoadRecord({"Gen", "G", "Dialog", "A", "10", "20"}, "", false);
    g.LoadRecord({"Gen", "G", "Dialog", "B", "30", "40"}, "", false);
    // The second A record takes over the first one's place, so A is saved before B with the newer
    // 11,21.
    g.LoadRecord({"Gen", "G", "Dialog", "A", "11", "21"}, "", false);
    g.LoadRecord({"Gen", "G", "Gain", "5"}, "", false);
    EXPECT_EQ(g.Saved(), "Gen,G,Display,wsNormal,4,1,2,3\r\n"
                         "Gen,G,Gain,5\r\n"
                         "Gen,G,Dialog,A,11,21\r\nGen,G,Dialog,B,30,40\r\n");
    // A place read without a window is the place a window would start at, in its own form.
    g.LoadRecord({"Gen", "G", "Display", "wsMaximized", "09", "8", "7", "6"}, "", true);
    // The 34 characters are the first record up to its "\r". Its "09" comes back as 9 because the
    // numbers are parsed, not kept as text.
    EXPECT_EQ(g.Saved().substr(0, 34), "Gen,G,Display,wsMaximized,9,8,7,6\r");
    EXPECT_EQ(g.Placement.Width, 6);
}

TEST(InstrumentRecords, AnAttachedWindowWritesAndReadsItsOwn) {
    TwoOwners g;
    LoggingWindow w;
    g.AttachWindow(&w);
    g.LoadRecord({"Gen", "G", "Dialog", "A", "1", "2"}, "", false);
    g.LoadRecord({"Gen", "G", "Display", "wsNormal", "1", "1", "1", "1"}, "", true);
    g.LoadRecord({"Gen", "G", "Gain", "3"}, "", false);
    g.RecordsLoaded();
    EXPECT_EQ(w.Loaded, (std::vector<std::string>{"Dialog", "Display"}));
    EXPECT_EQ(w.Told, (std::vector<std::string>{"Gain", "all"}));
    EXPECT_EQ(g.Saved(), "window Display\r\nGen,G,Gain,3\r\nwindow Dialog\r\n");
    // The window took the Dialog record and the placement, so nothing of them stayed in the
    // engine: once detached it saves its default placement and no Dialog line.
    g.AttachWindow(nullptr);
    EXPECT_EQ(g.Saved(), "Gen,G,Display,wsNormal,4,1,2,3\r\nGen,G,Gain,3\r\n");
}

TEST(InstrumentRecords, DisplayFieldsReadBackAndRefuseWrongRecords) {
    RecordingSink sink;
    ZvPlacement p{platform::WindowState::Minimized, 10, 20, 30, 40};
    EXPECT_EQ(DisplayFields(p), "wsMinimized,40,10,20,30");
    ZvPlacement q;
    EXPECT_TRUE(
        LoadDisplayFields({"K", "N", "Display", "wsMinimized", "40", "10", "20", "30"}, "l", q));
    EXPECT_EQ(DisplayFields(q), DisplayFields(p));
    EXPECT_FALSE(LoadDisplayFields({"K", "N", "Display", "wsNormal"}, "short", q));
    // An unknown state still counts as loaded: the message appears, the four numbers are taken and
    // the state stays Minimized from the earlier read.
    EXPECT_TRUE(LoadDisplayFields({"K", "N", "Display", "wsHuge", "1", "2", "3", "4"}, "odd", q));
    EXPECT_EQ(sink.Texts(), (std::vector<std::string>{"File error:  wrong number entries in short",
                                                      "File error:  Illegal Window State in odd"}));
    EXPECT_EQ(DisplayFields(q), "wsMinimized,1,2,3,4") << "an unknown state keeps the old one";
}
