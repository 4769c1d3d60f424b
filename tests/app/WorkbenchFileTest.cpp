/*
 * Checks how workbench files are read and written, from single records up to whole loads and
 * saves. The ReadRecord tests feed byte strings or custom stream buffers straight to the reader
 * and compare the split fields, the raw line and the status. The fixture tests then drive the same
 * format through the panel's menus, with scripted dialog paths and answers, and through the tool
 * functions that need no window. Their expectations meet in the message sink, the model's values,
 * its file name and the saved flag, so rows that share one test start a new window and clear the
 * sink first.
 */
#include "PanelFixture.h"

#include "app/ZvWorkbenchFile.h"

#include <algorithm>
#include <random>
#include <sstream>
#include <stdexcept>

using namespace apptest;

namespace {
// The 0 and 3 in these names are the indexes the model factory is asked for: switching from the
// first title to the second is expected to record {0, 3}.
const std::string Title0 = "2-1 PI+ Controller";
const std::string Title3 = "5-1 Aliasing";
const std::string AnotherModel = "This file is for another model.  Press OK to change models.";

// One record in both forms the reader gives: the split fields, and the raw text with its line end,
// which the error messages quote.
struct Record {
    std::vector<std::string> fields;
    std::string line;
};

// Collects records until the reader reports anything but Read or returns a record without fields.
// A line such as ",,," still has (empty) fields, so it would not stop the loop, whereas an empty
// line does.
std::vector<Record> ReadAll(const std::string& bytes) {
    std::istringstream file(bytes);
    std::vector<Record> records;
    // The bound ends the loop even if the reader stops advancing; the inputs here hold far fewer
    // than 100 records.
    for (int guard = 0; guard < 100; ++guard) {
        Record r;
        if (ReadRecord(file, r.fields, r.line) != ZvReadStatus::Read || r.fields.empty()) break;
        records.push_back(r);
    }
    return records;
}

// Hands out its bytes, then fails the way a device does.
class FailingBuffer : public std::streambuf {
public:
    // The get area points into the member, because the parameter has been moved from by the time
    // the body runs. Bytes must not be changed afterwards, or the stream would read through stale
    // pointers.
    explicit FailingBuffer(std::string bytes) : Bytes(std::move(bytes)) {
        setg(Bytes.data(), Bytes.data(), Bytes.data() + Bytes.size());
    }

protected:
    // Reached once all bytes are consumed. An istream catches what its buffer throws and sets
    // badbit, so the reader sees a broken stream and not a plain end of file.
    int_type underflow() override { throw std::runtime_error("device fault"); }

private:
    std::string Bytes;
};

// Produces count copies of one byte, then a line feed, from a small fixed window: a line of any
// length without storing it.
class EndlessLine : public std::streambuf {
public:
    EndlessLine(char byte, std::size_t count) : Window(4096, byte), Left(count) {}
    // Counts the bytes handed out, in whole windows, so a test can tell how far the reader went
    // before it gave up.
    std::size_t Produced = 0;

protected:
    // Refills by handing out the same window again. With a count of 5000 the calls yield 4096
    // bytes, then 904, then the single line feed, then end of file.
    int_type underflow() override {
        if (Left == 0 && Ended) return traits_type::eof();
        std::size_t n = std::min(Left, Window.size());
        // The run of bytes is used up: the window shrinks to one line feed, and Ended makes the
        // next call report end of file.
        if (n == 0) {
            Window.assign(1, '\n');
            n = 1;
            Ended = true;
        }
        // The min keeps the unsigned count from wrapping in the line feed step, where Left is 0
        // but n is 1.
        Left -= std::min(Left, n);
        Produced += n;
        setg(Window.data(), Window.data(), Window.data() + n);
        // The conversion matters for bytes above 127: a negative char returned directly could be
        // taken for end of file.
        return traits_type::to_int_type(Window[0]);
    }

private:
    std::string Window;
    std::size_t Left;
    bool Ended = false;
};

using WorkbenchFile = PanelFixture;
} // namespace

TEST(ReadRecord, Framing) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::vector<std::string>> records;
    };
    // Splitting stops after a field that is exactly "Application" or "Model", wherever it stands:
    // "x,Model,1,2" gives "x", "Model" and "1,2". Carriage returns are dropped before fields are
    // compared, so "a\r,\rb\r\r\n" gives just "a" and "b". A comma opens a field only if something
    // follows it, which is why "a,b," has two fields and "a,,b" has three.
    const std::vector<Case> cases = {
        {"title keeps its comma",
         "Application,Zelvo--Lamxbook, 2nd Edition\r\n",
         {{"Application", "Zelvo--Lamxbook, 2nd Edition"}}},
        {"model keeps its commas", "Model,a,b\n", {{"Model", "a,b"}}},
        {"a later Model field also stops splitting", "x,Model,1,2\n", {{"x", "Model", "1,2"}}},
        {"leading blanks kept", "Constant,Kp,     1.5\r\n", {{"Constant", "Kp", "     1.5"}}},
        {"two commas make an empty field", "a,,b\n", {{"a", "", "b"}}},
        {"a trailing comma adds no field", "a,b,\n", {{"a", "b"}}},
        {"carriage returns vanish anywhere", "a\r,\rb\r\r\n", {{"a", "b"}}},
        {"case matters", "application,x,y\n", {{"application", "x", "y"}}},
        {"empty line ends the file", "a\n\nb\n", {{"a"}}},
        {"last line without line feed keeps its field", "a\nb,c", {{"a"}, {"b", "c"}}},
        {"nothing at all", "", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::vector<std::string>> got;
        for (const Record& r : ReadAll(c.bytes))
            got.push_back(r.fields);
        EXPECT_EQ(got, c.records) << c.name;
    }
}

// A field is cut to 511 characters, but the rest of it is still consumed up to the comma, so "y"
// stays the second field. The raw line is not cut: 600 letters plus ",y\r\n" make 604 bytes.
TEST(ReadRecord, LineKeepsEveryByteAndLongFieldsAreCut) {
    std::vector<Record> records = ReadAll("Constant,Kp,1\r\n" + std::string(600, 'x') + ",y\r\n");
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].line, "Constant,Kp,1\r\n");
    EXPECT_EQ(records[1].fields, (std::vector<std::string>{std::string(511, 'x'), "y"}));
    EXPECT_EQ(records[1].line.size(), 604u);
}

// A 100 MB line is refused once it is longer than any record, holding no more than that.
TEST(ReadRecord, OverlongLinesAreRefusedInBoundedMemory) {
    // Each byte strains a different store: 'x' lengthens one field, ',' adds empty fields, '\r'
    // reaches only the raw line, and '\0' must not pass for the end of the text.
    for (char byte : {'x', ',', '\r', '\0'}) {
        RecordingSink sink;
        EndlessLine source(byte, 100u << 20);
        std::istream file(&source);
        ZvFields fields;
        std::string line;
        EXPECT_EQ(ReadRecord(file, fields, line), ZvReadStatus::Error) << int(byte);
        EXPECT_EQ(sink.Texts(), std::vector<std::string>{LineTooLong}) << int(byte);
        // Capacity is checked because it shows the memory really held; the factor of two leaves
        // room for a string that grows by doubling.
        EXPECT_LE(line.capacity(), 2 * MaxLineLength) << int(byte);
        EXPECT_LT(source.Produced, 2 * MaxLineLength) << "the reader went on reading";
        for (const std::string& f : fields)
            EXPECT_LE(f.capacity(), 2 * MaxFieldLength);
    }
}

// Up to the limit a line reads as before, its raw text whole and its fields cut.
TEST(ReadRecord, LinesUpToTheLimitKeepTheirFraming) {
    // The four bytes of ",y\r\n" bring the line to exactly MaxLineLength, so the limit includes
    // the line end and is itself still allowed. The record after it shows that reading resumes at
    // the right byte.
    const std::string longest = std::string(MaxLineLength - 4, 'x') + ",y\r\n";
    std::vector<Record> records = ReadAll(longest + "Constant,Kp,1\r\n");
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].fields, (std::vector<std::string>{std::string(511, 'x'), "y"}));
    EXPECT_EQ(records[0].line, longest);
    EXPECT_EQ(records[1].fields, (std::vector<std::string>{"Constant", "Kp", "1"}));

    RecordingSink sink;
    // One byte over: MaxLineLength - 1 commas plus "x\n" make MaxLineLength + 1 bytes.
    std::istringstream file(std::string(MaxLineLength - 1, ',') + "x\n");
    ZvFields fields;
    std::string line;
    EXPECT_EQ(ReadRecord(file, fields, line), ZvReadStatus::Error);
    EXPECT_EQ(sink.Texts(), std::vector<std::string>{LineTooLong});
}

// The first record is complete before the fault and must come back whole. The second has only "c"
// when the buffer throws, so it is reported as an error and not returned as a short record.
TEST(ReadRecord, ReadFailureIsReported) {
    RecordingSink sink;
    FailingBuffer buffer("a,b\r\nc");
    std::istream file(&buffer);
    ZvFields fields;
    std::string line;
    EXPECT_EQ(ReadRecord(file, fields, line), ZvReadStatus::Read);
    EXPECT_EQ(fields, (ZvFields{"a", "b"}));
    EXPECT_EQ(ReadRecord(file, fields, line), ZvReadStatus::Error);
    EXPECT_EQ(sink.Texts(), std::vector<std::string>{"Error reading file."});
}

// A fault differs from a file that merely lacks its last line feed. There the last record counts,
// but here "Constant,Ki,2" may be only the start of a longer number such as 25, so Ki keeps the 50
// set by hand. The load still returns true and marks the parameters as saved.
TEST_F(WorkbenchFile, ReadFailureKeepsWhatWasReadAndCompletesTheLoad) {
    Start();
    Model().Ki->SetValue(50);
    FailingBuffer buffer(Header(Title0) + "Constant,Kp,7\r\nConstant,Ki,2");
    std::istream file(&buffer);
    EXPECT_TRUE(panel->ReadRecords(file, false));
    EXPECT_EQ(sink.Texts(), std::vector<std::string>{"Error reading file."});
    EXPECT_EQ(Model().Kp->Value, 7);
    EXPECT_EQ(Model().Ki->Value, 50) << "the unfinished record is not applied";
    EXPECT_TRUE(Bench().ParametersSaved);
}

// Only a bad Application or Model record ends a load early and makes ReadRecords return false.
// Faulty Constant records are reported and skipped, and the records after them still apply, as the
// Kp of 20 after two wrong counts shows.
TEST_F(WorkbenchFile, RecordMessagesAndWhetherTheLoadCompletes) {
    const std::string app = std::string("Application,") + ZvApplicationTitle + "\r\n";
    struct Case {
        const char* name;
        std::string bytes;
        bool completed;
        std::vector<std::string> messages;
        double kp;
    };
    // Each row starts from Kp = 1.5, so that value means nothing was applied. Numbers outside the
    // range 0 to 100 are clamped without a message: -5 gives 0 and 1e308 gives 100. 1e999 does not
    // fit a double, so it is refused as no number and leaves 1.5. The quoted lines keep their own
    // line ends, "\r\n" or "\n".
    const std::vector<Case> cases = {
        {"other application",
         "Application,Zelvo--Other Book, 1st Edition\r\nConstant,Kp,9\r\n",
         false,
         {"This Zelvo file is for another application."},
         1.5},
        {"application without title",
         "Application\r\nConstant,Kp,9\r\n",
         false,
         {"File error:  wrong number entries in Application\r\n"},
         1.5},
        {"application with empty title",
         "Application,\r\n",
         false,
         {"File error:  wrong number entries in Application,\r\n"},
         1.5},
        {"model without title",
         "Constant,Kp,3\r\nModel\n",
         false,
         {"File error:  wrong number entries in Model\n"},
         3},
        {"model outside the catalogue",
         app + "Model,99-9 Nothing, really\r\nConstant,Kp,9\r\n",
         false,
         {"This Zelvo file is for the model \"99-9 Nothing, really\" and is not part of this "
          "version of Zelvo."},
         1.5},
        {"constant records with the wrong count are skipped",
         Header(Title0) + "Constant,Kp\r\nConstant,Kp,3,4\r\nConstant,Kp,20\r\n",
         true,
         {"File error:  wrong number entries in Constant,Kp\r\n",
          "File error:  wrong number entries in Constant,Kp,3,4\r\n"},
         20},
        {"unknown constant",
         "Constant,Kd,1\r\nConstant,Kp,2\r\n",
         true,
         {"File error: Constant not found in this line:\rConstant,Kd,1\r\n"},
         2},
        {"not a number", "Constant,Kp,abc\r\n", true, {"Cannot convert \"abc\" to a Number"}, 1.5},
        {"not an item",
         "Constant,Mode,Resolver\r\n",
         true,
         {"\"Resolver\" is not a valid selection for \"Mode\". \n(Note:  you can double-click "
          "on the grid at the \nright of \"Mode\" and use adjust buttons.)"},
         1.5},
        {"beyond double range",
         "Constant,Kp,1e999\r\n",
         true,
         {"Cannot convert \"1e999\" to a Number"},
         1.5},
        {"clamped to the limits", "Constant,Kp,-5\r\n", true, {}, 0},
        {"clamped to the upper limit", "Constant,Kp,1e308\r\n", true, {}, 100},
        {"unknown records are ignored silently",
         "Foo,bar\r\nSweptDSA,x,1\r\nScope,NoSuchScope,9\r\nScope\r\nXfer\r\nMeter\r\n,,,\r\n"
         "Meter,M1,x\r\nConstant,Kp,4\r\n",
         true,
         {},
         4},
    };
    for (const Case& c : cases) {
        Start();
        // The sink gathers messages across rows, and each comparison expects only those of the
        // current one.
        sink.Clear();
        std::istringstream file(c.bytes);
        EXPECT_EQ(panel->ReadRecords(file, false), c.completed) << c.name;
        EXPECT_EQ(sink.Texts(), c.messages) << c.name;
        EXPECT_EQ(Model().Kp->Value, c.kp) << c.name;
        EXPECT_EQ(Model().Scope->Loads, 0) << c.name;
        // A load that stops early leaves the flag alone unless it had already changed something.
        // Only the "model without title" row does that: Kp became 3 before the stop, so the
        // parameters must count as unsaved.
        EXPECT_EQ(Bench().ParametersSaved, c.completed || c.kp == 1.5) << c.name;
        EXPECT_EQ(panel->CurrentModel()->Title, Title0) << c.name;
    }
}

// Numbers are written right-aligned in eight characters, so 2.5 gets five leading blanks and 10
// gets six. The reader keeps those blanks in the field, and the conversion to a number has to
// accept them.
TEST_F(WorkbenchFile, SavedFileLoadsBackIntoAFreshWindow) {
    Start();
    Model().Kp->SetValue(2.5);
    Model().Mode->SetIndex(1);
    Model().Scope->Setting = "zoomed";
    const std::string path = folder.File("bench.zvf");
    host.SaveDialogs = {path};
    panel->MISave.UserClick();

    EXPECT_EQ(host.DialogPresets, std::vector<std::string>{"*.zvf"}) << "never saved: Save As";
    EXPECT_EQ(ReadFile(path), "Application,Zelvo--Lamxbook, 2nd Edition\r\n"
                              "Model,2-1 PI+ Controller\r\n"
                              "Constant,Kp,     2.5\r\n"
                              "Constant,Ki,      10\r\n"
                              "Constant,Mode,Encoder\r\n"
                              "Scope,MainScope,zoomed\r\n");
    EXPECT_EQ(Model().FileName, path);
    EXPECT_EQ(panel->Window.Caption, "Zelvo--Lamxbook, 2nd Edition (" + path + ")");
    EXPECT_TRUE(Bench().ParametersSaved);
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"bench.zvf"});

    // A second window starts with default values, so whatever is found after the load must have
    // come from the file.
    Start();
    // Switching this option on is what should reach the scope as LoadSizes.
    panel->MIResizeWhenLoading.UserClick();
    host.OpenDialogs = {path};
    panel->MILoad.UserClick();
    EXPECT_TRUE(sink.Boxes.empty());
    EXPECT_EQ(Model().Kp->Value, 2.5) << "the leading blanks read back";
    EXPECT_EQ(Model().Mode->Index, 1);
    EXPECT_EQ(Model().Scope->Setting, "zoomed");
    EXPECT_TRUE(Model().Scope->LoadSizes);
    EXPECT_TRUE(Bench().ParametersSaved);
    EXPECT_EQ(Model().FileName, path);
    EXPECT_EQ(host.DialogPresets.back(), "*.zvf");
}

// An empty optional stands for a dialog closed without a choice. Neither command may then show a
// message, write a file or set a file name.
TEST_F(WorkbenchFile, CancelledDialogsChangeNothing) {
    Start();
    host.OpenDialogs = {std::nullopt};
    host.SaveDialogs = {std::nullopt};
    panel->MILoad.UserClick();
    panel->MISaveAs.UserClick();
    EXPECT_TRUE(sink.Boxes.empty());
    EXPECT_TRUE(folder.Names().empty());
    EXPECT_TRUE(Model().FileName.empty());
}

// Loading ends at the first empty line, and a note is due only if records follow it. The load
// still counts as completed: it sets the file name and the saved flag.
TEST_F(WorkbenchFile, EmptyLineEndsTheLoadThereWithANoteOfWhatWasLeft) {
    const std::string path = folder.File("short.zvf");
    const std::string head = Header(Title0) + "Constant,Kp,2\r\n";
    struct Case {
        const char* name;
        std::string bytes;
        std::size_t line;    // of the empty line; 0 when no note is due
        std::size_t records; // after it
    };
    const std::vector<Case> cases = {
        {"one record after", head + "\r\nConstant,Ki,30\r\n", 4, 1},
        {"records and empty lines after, the last unfinished",
         head + "\n\r\nConstant,Ki,30\r\n\r\nScope,MainScope,x\r\nfoo", 4, 3},
        {"an empty line first", "\r\n" + head, 1, 3},
        {"only empty lines after", head + "\r\n\r\n\n", 0, 0},
        {"a file that ends with its last record", head, 0, 0},
    };
    for (const Case& c : cases) {
        Start();
        sink.Clear();
        WriteFile(path, c.bytes);
        panel->LoadFromFile(path);
        const std::vector<std::string> notes =
            c.line ? std::vector<std::string>{StoppedLoadNote(path, c.line, c.records)}
                   : std::vector<std::string>{};
        EXPECT_EQ(sink.Texts(), notes) << c.name;
        // With the empty line first nothing is applied, so Kp keeps its default of 1.5; in the
        // other rows the record in head has set it to 2.
        EXPECT_EQ(Model().Kp->Value, c.line == 1 ? 1.5 : 2) << c.name;
        EXPECT_EQ(Model().Ki->Value, 10) << c.name;
        EXPECT_EQ(Model().Scope->Loads, 0) << c.name;
        EXPECT_TRUE(Bench().ParametersSaved) << c.name;
        EXPECT_EQ(Model().FileName, path) << c.name << ": the load counts as completed";

        // The same bytes go through the tool function, which must give the same note both in the
        // report and in the sink, and still return true.
        ModelMaker tool;
        std::unique_ptr<ZvModel> model(new AppModel(Title0));
        ZvLoadReport report;
        sink.Clear();
        EXPECT_TRUE(LoadWorkbenchFile(model, path, false, tool.Factory(), ZvOtherModel::Ask,
                                      nullptr, &report))
            << c.name << ": a note is no error";
        EXPECT_EQ(report.StopNote, notes.empty() ? std::string() : notes[0]) << c.name;
        EXPECT_EQ(sink.Texts(), notes) << c.name;
    }
    // A single record takes the singular wording, "the record after it was".
    EXPECT_EQ(StoppedLoadNote("f.zvf", 9, 1),
              "The load of f.zvf stopped at the empty line 9: the record after it was not "
              "applied.");
}

// A file without one known record is refused as a whole, even if it splits neatly at commas as the
// run output does. The refusal must leave no trace in the file name, the caption, the recent list
// or the saved flag.
TEST_F(WorkbenchFile, AFileWithNoWorkbenchRecordIsRefusedByName) {
    std::string random;
    // The fixed seed gives the same 4000 bytes on each run, so a failure can be repeated.
    std::mt19937 bytes(7);
    for (int i = 0; i < 4000; ++i)
        random += static_cast<char>(bytes() % 256);
    const std::pair<const char*, std::string> files[] = {
        {"text", "hello world\n"},      {"empty", ""},
        {"random bytes", random},       {"run output", "time,vF,iC\n0,0,0\n0.001,0.25,-1e-3\n"},
        {"only empty lines", "\r\n\n"},
    };
    for (const auto& [name, bytes] : files) {
        Start();
        // An unsaved change makes the flag false beforehand; a refused load that wrongly marked
        // the parameters as saved would show up below.
        Model().Kp->SetValue(4);
        const std::string path = folder.File("not-a-bench.txt");
        WriteFile(path, bytes);
        sink.Clear();
        host.OpenDialogs = {path};
        panel->MILoad.UserClick();
        EXPECT_EQ(sink.Texts(), std::vector<std::string>{NotAWorkbenchMessage(path)}) << name;
        EXPECT_TRUE(Model().FileName.empty()) << name;
        EXPECT_EQ(panel->Window.Caption.find(path), std::string::npos) << name;
        EXPECT_TRUE(panel->RecentFiles().empty()) << name;
        EXPECT_FALSE(Bench().ParametersSaved) << name << ": nothing was loaded";

        // Save now goes to Save As: the refused file is never written over.
        host.SaveDialogs = {std::nullopt};
        panel->MISave.UserClick();
        EXPECT_EQ(ReadFile(path), bytes) << name;

        ModelMaker tool;
        // Starting without a model checks that the refusal comes with the same message when there
        // is nothing to load into.
        std::unique_ptr<ZvModel> none;
        sink.Clear();
        EXPECT_FALSE(LoadWorkbenchFile(none, path, false, tool.Factory())) << name;
        EXPECT_EQ(sink.Texts(), std::vector<std::string>{NotAWorkbenchMessage(path)}) << name;
    }
}

// The first load fills in the file name, caption and recent entry; the failed reload must take all
// three back. If the file name stayed, Save would overwrite a file that is now something else.
TEST_F(WorkbenchFile, ARecentFileThatIsNoLongerAWorkbenchLeavesTheList) {
    const std::string path = folder.File("was.zvf");
    WriteFile(path, Header(Title0) + "Constant,Kp,7\r\n");
    host.OpenDialogs = {path};
    Start();
    panel->MILoad.UserClick();
    ASSERT_EQ(panel->RecentFiles(), std::vector<std::string>{path});
    WriteFile(path, "hello world\n");
    panel->MIRecentFiles[0].UserClick();
    EXPECT_EQ(sink.Texts(), std::vector<std::string>{NotAWorkbenchMessage(path)});
    EXPECT_TRUE(panel->RecentFiles().empty());
    EXPECT_TRUE(Model().FileName.empty()) << "Save must ask where to write";
    EXPECT_EQ(panel->Window.Caption, ZvApplicationTitle);
}

// Four constants are read but only three undo steps arise, because Ki is first set to the 10 it
// already has. Undo runs backwards: Mode, then Ki from 20 to 10, then Kp from 2 to 1.5. The file's
// "encoder" matches the item regardless of case, and the caption shows the item's own spelling.
TEST_F(WorkbenchFile, ThreeLoadedConstantsAreUndoneOneByOne) {
    Start();
    const std::string path = folder.File("three.zvf");
    WriteFile(path, Header(Title0) + "Constant,Kp,2\r\nConstant,Ki,      10\r\nConstant,Ki,20\r\n"
                                     "Constant,Mode,encoder\r\n");
    panel->LoadFromFile(path);
    EXPECT_TRUE(Bench().ParametersSaved);
    EXPECT_EQ(panel->MIUndo.Caption, "Undo Mode = Encoder");

    panel->MIUndo.UserClick();
    EXPECT_EQ(Model().Mode->Index, 0);
    // The values now differ from the file, so an undo right after a load counts as an unsaved
    // change.
    EXPECT_FALSE(Bench().ParametersSaved);
    panel->MIUndo.UserClick();
    EXPECT_EQ(Model().Ki->Value, 10);
    EXPECT_EQ(Model().Kp->Value, 2);
    panel->MIUndo.UserClick();
    EXPECT_EQ(Model().Kp->Value, 1.5);
    EXPECT_FALSE(panel->MIUndo.Enabled) << "an unchanged value records nothing";
    EXPECT_TRUE(sink.Boxes.empty());
}

TEST_F(WorkbenchFile, FileForAnotherModelSwitchesAfterTheQuestions) {
    Start();
    // This change is what brings up the second question; the first one is about the model itself.
    Model().Kp->SetValue(3);
    const std::string path = folder.File("other.zvf");
    WriteFile(path, Header(Title3) + "Constant,Kp,9\r\nScope,MainScope,wide\r\n");
    sink.Answers = {ZvAnswer::Ok, ZvAnswer::Ok};
    panel->LoadFromFile(path);

    EXPECT_EQ(sink.Texts(), (std::vector<std::string>{AnotherModel, DiscardChangesQuestion}));
    EXPECT_EQ(sink.Boxes[0].Title, "Warning");
    // Index 0 comes from the window's start and 3 from the load, so the new model is created
    // exactly once.
    EXPECT_EQ(maker.Indexes, (std::vector<int>{0, 3}));
    EXPECT_EQ(panel->CurrentModel()->Title, Title3);
    EXPECT_EQ(panel->ModelCmB.Text, Title3);
    // From here Model() is the new model. The records after the Model line must have gone to it
    // and not to the one it replaced.
    EXPECT_EQ(Model().Kp->Value, 9);
    EXPECT_EQ(Model().Scope->Setting, "wide");
    EXPECT_TRUE(Bench().ParametersSaved);
    EXPECT_EQ(Model().FileName, path);
    EXPECT_EQ(panel->Window.Caption, "Zelvo--Lamxbook, 2nd Edition (" + path + ")");
}

TEST_F(WorkbenchFile, DeclinedModelChangeStopsTheLoadAndKeepsTheModel) {
    struct Case {
        bool changed;
        std::deque<ZvAnswer> answers;
        std::size_t questions;
    };
    // The rows refuse at the first question, without and with a change made by hand, and then at
    // the second question after agreeing to the first.
    for (const Case& c : {Case{false, {ZvAnswer::Cancel}, 1}, Case{true, {ZvAnswer::Cancel}, 1},
                          Case{true, {ZvAnswer::Ok, ZvAnswer::Cancel}, 2}}) {
        Start();
        sink.Clear();
        ZvModel* before = panel->CurrentModel();
        if (c.changed) Model().Ki->SetValue(40);
        const std::string path = folder.File("other.zvf");
        // The constant ahead of the header is applied before the model is known to differ. It is
        // not rolled back, so Kp stays 4 and the flag is false even in the row without a manual
        // change.
        WriteFile(path, "Constant,Kp,4\r\n" + Header(Title3) + "Constant,Kp,9\r\n");
        sink.Answers = c.answers;
        panel->LoadFromFile(path);
        EXPECT_EQ(sink.Boxes.size(), c.questions);
        EXPECT_EQ(panel->CurrentModel(), before);
        EXPECT_EQ(panel->ModelCmB.Text, Title0);
        EXPECT_EQ(Model().Kp->Value, 4) << "records before the refusal stay applied";
        EXPECT_FALSE(Bench().ParametersSaved);
        EXPECT_TRUE(Model().FileName.empty());
        EXPECT_EQ(panel->Window.Caption, ZvApplicationTitle);
    }
}

TEST_F(WorkbenchFile, SaveAsOntoAnExistingFileAsksFirst) {
    Start();
    const std::string path = folder.File("taken.zvf");
    WriteFile(path, "old contents\r\n");
    // One path for each of the two clicks: the first overwrite is declined, the second accepted.
    host.SaveDialogs = {path, path};
    sink.Answers = {ZvAnswer::Cancel};
    panel->MISaveAs.UserClick();
    ASSERT_EQ(sink.Boxes.size(), 1u);
    EXPECT_EQ(sink.Boxes[0].Title, "File Exists");
    EXPECT_EQ(sink.Boxes[0].Text, path + " already exists. Overwrite?");
    EXPECT_EQ(sink.Boxes[0].Buttons, ZvButtons::OkCancel);
    EXPECT_EQ(ReadFile(path), "old contents\r\n");
    EXPECT_TRUE(Model().FileName.empty());

    sink.Answers = {ZvAnswer::Ok};
    panel->MISaveAs.UserClick();
    // A result of 0 from rfind with start position 0 means that the text begins with the word, so
    // the old contents are gone.
    EXPECT_EQ(ReadFile(path).rfind("Application,", 0), 0u);
    EXPECT_EQ(Model().FileName, path);

    sink.Clear();
    Model().Kp->SetValue(8);
    panel->MISave.UserClick();
    EXPECT_TRUE(sink.Boxes.empty()) << "Save replaces its own file without a question";
    EXPECT_NE(ReadFile(path).find("Constant,Kp,       8\r\n"), std::string::npos);
}

// The scope fails while the file is being written, after the target was found to be usable. The
// old contents must survive that, so the target may be replaced only once the new text is
// complete.
TEST_F(WorkbenchFile, FailedWriteLeavesTheOldFileAndTheUnsavedFlag) {
    Start();
    const std::string path = folder.File("keep.zvf");
    WriteFile(path, "old contents\r\n");
    // Setting the name directly lets Save write to the existing file without going through a
    // dialog.
    Model().FileName = path;
    Model().Kp->SetValue(6);
    Model().Scope->FailWhileSaving = true;
    panel->MISave.UserClick();
    EXPECT_EQ(sink.Texts(), std::vector<std::string>{"Cannot open " + path});
    EXPECT_EQ(ReadFile(path), "old contents\r\n");
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"keep.zvf"}) << "no temporary file left";
    EXPECT_FALSE(Bench().ParametersSaved) << "closing must still ask";
}

TEST_F(WorkbenchFile, SaveWhereNoFileCanBeWrittenIsReported) {
    Start();
    fs::create_directory(folder.Path / "taken.zvf");
    WriteFile(folder.File("plain"), "x");
    // Three ways a target can be unusable: it is a directory, its folder does not exist, or its
    // parent is a plain file.
    const std::string cases[] = {folder.File("taken.zvf"), folder.File("no-such-folder/a.zvf"),
                                 folder.File("plain") + "/a.zvf"};
    for (const std::string& path : cases) {
        sink.Clear();
        host.SaveDialogs = {path};
        // The answer serves an overwrite question, which may come before the failure; for that
        // reason only the last message is compared.
        sink.Answers = {ZvAnswer::Ok};
        panel->MISaveAs.UserClick();
        EXPECT_EQ(sink.Last(), "Cannot open " + path);
        EXPECT_TRUE(Model().FileName.empty()) << path;
    }
    EXPECT_TRUE(fs::is_directory(folder.Path / "taken.zvf"));
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"plain", "taken.zvf"}));
    EXPECT_EQ(panel->Window.Caption, ZvApplicationTitle);
}

TEST_F(WorkbenchFile, FilesThatCannotBeOpenedAreReported) {
    Start();
    // The second path is the folder itself: it exists but cannot be read as a file, and gets the
    // same message as a missing one.
    for (const std::string& path : {folder.File("missing.zvf"), folder.Path.string()}) {
        sink.Clear();
        panel->LoadFromFile(path);
        EXPECT_EQ(sink.Texts(), std::vector<std::string>{"Cannot open " + path});
        EXPECT_TRUE(Model().FileName.empty());
    }
}

TEST_F(WorkbenchFile, BadFilesNeverBreakTheWindow) {
    const std::string longName(600, 'M');
    const std::string path = folder.File("bad.zvf");
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> messages;
    };
    // A last line without a line feed is still a record, so "Constant,K" is reported for its count
    // of two fields. Overlong text appears in messages cut to 511 characters. The explicit length
    // of 16 keeps the bytes after the NUL in the string; that NUL makes the first field differ
    // from "Constant", so no known record is found.
    const std::vector<Case> cases = {
        {"truncated value", Header(Title0) + "Constant,Kp,4", {}},
        {"truncated record",
         Header(Title0) + "Constant,K",
         {"File error:  wrong number entries in Constant,K"}},
        {"truncated header", "Applic", {NotAWorkbenchMessage(path)}},
        {"overlong value",
         "Constant,Kp," + std::string(600, '7') + "\r\n",
         {"Cannot convert \"" + std::string(511, '7') + "\" to a Number"}},
        {"overlong model name",
         std::string("Application,") + ZvApplicationTitle + "\r\nModel," + longName + "\r\n",
         {"This Zelvo file is for the model \"" + std::string(511, 'M') +
          "\" and is not part of this version of Zelvo."}},
        {"overlong instrument name", "Scope," + longName + ",1\r\n", {}},
        {"nul bytes", std::string("Constant\0,Kp,1\r\n", 16), {NotAWorkbenchMessage(path)}},
    };
    for (const Case& c : cases) {
        Start();
        sink.Clear();
        WriteFile(path, c.bytes);
        panel->LoadFromFile(path);
        EXPECT_EQ(sink.Texts(), c.messages) << c.name;
        ASSERT_NE(panel->CurrentModel(), nullptr) << c.name;
        EXPECT_EQ(panel->CurrentModel()->Title, Title0) << c.name;
    }
    EXPECT_EQ(Model().Scope->Loads, 0);
}

TEST_F(WorkbenchFile, JunkBytesAreReadWithoutHarm) {
    // Fixed junk: raw bytes, and lines cut from the file's own words.
    const char* words[] = {"Constant", "Kp",          "Mode", "Scope", "MainScope",
                           "Model",    "Application", ",",    ",",     "\r",
                           "\n",       "1e5",         "-",    " ",     "\xff\xfe"};
    // Seeds 1 to 4 give raw bytes and 5 to 8 give words. Odd seeds put a valid header in front, so
    // both kinds of junk are tried with and without one.
    for (unsigned seed = 1; seed <= 8; ++seed) {
        std::mt19937 random(seed);
        std::string bytes = seed % 2 ? Header(Title0) : std::string();
        for (int i = 0; i < 3000; ++i) {
            if (seed <= 4)
                bytes += static_cast<char>(random() % 256);
            else
                bytes += words[random() % std::size(words)];
        }
        Start();
        const std::string path = folder.File("junk.zvf");
        WriteFile(path, bytes);
        panel->LoadFromFile(path);
        ASSERT_NE(panel->CurrentModel(), nullptr) << seed;
        // Whatever number the junk may set, the limits of 0 and 100 must hold.
        EXPECT_GE(Model().Kp->Value, 0) << seed;
        EXPECT_LE(Model().Kp->Value, 100) << seed;
        // A run afterwards shows that the window still works: one idle call has to take the scope
        // through its 25 steps.
        Run();
        panel->AppIdle();
        EXPECT_EQ(Model().Scope->Steps, 25) << seed;
    }
}

TEST_F(WorkbenchFile, ToolFunctionsLoadAndSaveWithoutAWindow) {
    ModelMaker tool;
    std::unique_ptr<ZvModel> model(new AppModel(Title0));
    // Looks the model up on each call, because a load that changes models replaces the object and
    // a stored reference would dangle.
    auto m = [&]() -> AppModel& { return static_cast<AppModel&>(*model); };
    const std::string path = folder.File("tool.zvf");

    m().Kp->SetValue(12);
    ASSERT_TRUE(SaveWorkbenchFile(*model, path));
    EXPECT_TRUE(model->Bench->ParametersSaved);
    // Moves the value away from the saved 12, so that the load has to bring it back.
    m().Kp->SetValue(1);
    EXPECT_TRUE(LoadWorkbenchFile(model, path, false, tool.Factory()));
    EXPECT_EQ(m().Kp->Value, 12);
    EXPECT_TRUE(sink.Boxes.empty());

    WriteFile(path, Header(Title0) + "Constant,Kp,oops\r\n");
    // The panel treats a load with a bad constant as completed, but the tool function returns
    // false once an error was shown.
    EXPECT_FALSE(LoadWorkbenchFile(model, path, false, tool.Factory())) << "an error box fails";
    EXPECT_FALSE(LoadWorkbenchFile(model, folder.File("none.zvf"), false, tool.Factory()));
    EXPECT_EQ(sink.Last(), "Cannot open " + folder.File("none.zvf"));

    WriteFile(path, Header(Title3) + "Constant,Kp,5\r\n");
    sink.Clear();
    sink.Answers = {ZvAnswer::Cancel};
    EXPECT_FALSE(LoadWorkbenchFile(model, path, false, tool.Factory()));
    EXPECT_EQ(model->Title, Title0);
    sink.Answers = {ZvAnswer::Ok};
    EXPECT_TRUE(LoadWorkbenchFile(model, path, false, tool.Factory()));
    // Only the accepted load asked the factory for a model; the declined one stopped before that.
    EXPECT_EQ(tool.Indexes, std::vector<int>{3});
    EXPECT_EQ(model->Title, Title3);
    EXPECT_EQ(m().Kp->Value, 5);

    m().Scope->FailWhileSaving = true;
    m().Kp->SetValue(7);
    // The file still holds the text written by hand above, so any partial write by the failing
    // save would show.
    const std::string before = ReadFile(path);
    EXPECT_FALSE(SaveWorkbenchFile(*model, path));
    EXPECT_EQ(ReadFile(path), before);
    EXPECT_FALSE(model->Bench->ParametersSaved);
}

// Saving through a link must change the file it points to and leave the link in place. Simply
// renaming a new file over the given path would turn the link into a plain file, and could lose
// the 0640 permissions as well.
TEST_F(WorkbenchFile, SaveKeepsTheFilesPermissionsAndLinks) {
    Start();
    const std::string path = folder.File("shared.zvf");
    WriteFile(path, "old contents\r\n");
    fs::permissions(path, fs::perms(0640));
    fs::create_symlink("shared.zvf", folder.File("link.zvf"));
    for (const std::string& target : {path, folder.File("link.zvf")}) {
        sink.Clear();
        Model().FileName = target;
        // Different values for the two passes prove that the second save reached the shared file
        // too, and was not satisfied by the text from the first.
        Model().Kp->SetValue(target == path ? 3 : 4);
        panel->MISave.UserClick();
        EXPECT_TRUE(sink.Boxes.empty()) << target;
        EXPECT_EQ(fs::status(path).permissions(), fs::perms(0640)) << target;
        EXPECT_NE(ReadFile(path).find(target == path ? "Constant,Kp,       3\r\n"
                                                     : "Constant,Kp,       4\r\n"),
                  std::string::npos)
            << target;
    }
    EXPECT_TRUE(fs::is_symlink(folder.File("link.zvf")));
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"link.zvf", "shared.zvf"}));
}

// The reason is handed back through the string and no box is shown. On Linux /dev/full can be
// opened but fails on writing, so that row covers an error that only appears once data goes out.
TEST_F(WorkbenchFile, ToolSaveGivesTheSystemsReason) {
    std::unique_ptr<ZvModel> model(new AppModel(Title0));
    fs::create_directory(folder.Path / "taken.zvf");
    const struct {
        std::string path;
        const char* reason;
    } cases[] = {{folder.File("none/a.zvf"), "No such file or directory"},
                 {folder.File("taken.zvf"), "Is a directory"},
                 {"/dev/full", "No space left on device"}};
    for (const auto& c : cases) {
        std::string reason;
        EXPECT_FALSE(SaveWorkbenchFile(*model, c.path, &reason)) << c.path;
        EXPECT_EQ(reason, c.reason) << c.path;
    }
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"taken.zvf"});
    EXPECT_TRUE(sink.Boxes.empty()) << "the caller words the message";
}

// Even in Refuse mode an empty model pointer accepts any model the file names, since there is
// nothing to disagree with. A file that names none cannot create one: the load fails and the
// pointer stays null.
TEST_F(WorkbenchFile, AToolWithNoModelYetTakesTheModelTheFileNames) {
    ModelMaker tool;
    std::unique_ptr<ZvModel> model;
    const std::string path = folder.File("any.zvf");
    WriteFile(path, Header(Title3) + "Constant,Kp,5\r\n");
    EXPECT_TRUE(LoadWorkbenchFile(model, path, false, tool.Factory(), ZvOtherModel::Refuse));
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->Title, Title3);
    EXPECT_EQ(static_cast<AppModel&>(*model).Kp->Value, 5);
    EXPECT_TRUE(sink.Boxes.empty());

    // Without the reset the second file would load into the model created above and would not need
    // a name.
    model.reset();
    WriteFile(path, "Constant,Kp,5\r\n");
    EXPECT_FALSE(LoadWorkbenchFile(model, path, false, tool.Factory(), ZvOtherModel::Refuse));
    EXPECT_EQ(model, nullptr);
    EXPECT_EQ(sink.Texts(), std::vector<std::string>{"Not loaded: " + path + " names no model."});
}

// With Refuse the mismatch is reported in one message that names both models, and no question is
// asked. The factory is not called, and the constant after the header is not applied to the old
// model.
TEST_F(WorkbenchFile, ToolsThatCannotAskRefuseAFileForAnotherModel) {
    ModelMaker tool;
    std::unique_ptr<ZvModel> model(new AppModel(Title0));
    const std::string path = folder.File("other.zvf");
    WriteFile(path, Header(Title3) + "Constant,Kp,5\r\n");
    EXPECT_FALSE(LoadWorkbenchFile(model, path, false, tool.Factory(), ZvOtherModel::Refuse));
    EXPECT_EQ(sink.Texts(), std::vector<std::string>{"Not loaded: " + path +
                                                     " is a workbench file for the model \"" +
                                                     Title3 + "\", not for \"" + Title0 + "\"."});
    EXPECT_EQ(model->Title, Title0);
    EXPECT_TRUE(tool.Indexes.empty());
    EXPECT_NE(static_cast<AppModel&>(*model).Kp->Value, 5);
}
