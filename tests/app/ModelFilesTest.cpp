// Model files on the desktop: the records that name them in a workbench, the model list's
// entries from the model folders, File > Open Model and the description window.

#include "PanelFixture.h"

#include "app/ZvWorkbenchFile.h"
#include "core/ZvUtils.h"
#include "modelfile/ZvModelFile.h"

#include <cstdlib>
#include <optional>
#include <regex>
#include <sstream>

using namespace apptest;

namespace {
// The catalogue model a new panel starts with. Tests compare against it to show that a refused or
// cancelled load left the model alone.
const std::string Title0 = "2-1 PI+ Controller";
// Compared whole with the text of the box, so a change of wording or spacing in the program must
// be made here too.
const std::string AnotherModel = "This file is for another model.  Press OK to change models.";
const std::string Example = ZELVO_EXAMPLE_MODELS "/9-1-analog-filters.zvm";

std::string UnknownModel(const std::string& title) {
    return "This Zelvo file is for the model \"" + title +
           "\" and is not part of this version of Zelvo.";
}

// The example model file under another title.
std::string ModelText(const std::string& title) {
    // The multiline flag lets ^ and $ match at each line, so the title line is found anywhere in
    // the file. The new title goes into a replacement pattern and a quoted string, so it must not
    // hold a dollar sign or a double quote.
    static const std::regex line("^title = \".*\"$", std::regex::multiline);
    return std::regex_replace(ReadFile(Example), line, "title = \"" + title + "\"");
}

// Splits at the line feed and cuts at the carriage return, so "a\r\nb" gives a and b. Without a
// carriage return, find gives npos and substr keeps the whole line.
std::vector<std::string> Lines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::istringstream text(bytes);
    for (std::string l; std::getline(text, l);)
        lines.push_back(l.substr(0, l.find('\r')));
    return lines;
}

// The environment variable set for the test's lifetime, then put back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : Name(name) {
        // The old value is copied before setenv runs, because setenv may invalidate the pointer
        // getenv returned.
        if (const char* old = std::getenv(name)) Old = old;
        setenv(name, value.c_str(), 1);
    }
    // An unset variable is removed again instead of being left empty; the optional keeps those two
    // states apart.
    ~ScopedEnv() {
        if (Old)
            setenv(Name, Old->c_str(), 1);
        else
            unsetenv(Name);
    }

private:
    // Only the pointer is kept, so the name must outlive the object, as a string literal does.
    const char* Name;
    std::optional<std::string> Old;
};

// Gives each test its own user and installed model folders, so the models of whoever runs the
// tests do not show up in the list. The base fixture is built before the environment variable is
// set, so tests that depend on the folders build a new panel with StartReading.
class ModelFiles : public PanelFixture {
protected:
    ModelFiles() {
        fs::create_directories(userModels);
        fs::create_directories(installedModels);
    }
    // Destroys the old panel before making the new one; assigning alone would have both alive for
    // a moment. Tests write the files they want listed before calling this.
    void StartReading() {
        panel.reset();
        panel = std::make_unique<TZvControlPanelF>(maker.Factory(), nullptr, ReadModelFile);
        panel->FormCreate();
    }
    std::string Write(const fs::path& folder, const std::string& name, const std::string& title) {
        const std::string path = (folder / name).string();
        WriteFile(path, ModelText(title));
        return path;
    }
    // Reports the reader's first error, or the path if it gave none, but still returns null.
    // Callers must assert on the result before using it.
    std::unique_ptr<ZvModel> Read(const std::string& path) {
        std::vector<std::string> errors;
        std::unique_ptr<ZvModel> model = ReadModelFile(path, errors);
        EXPECT_NE(model, nullptr) << (errors.empty() ? path : errors[0]);
        return model;
    }
    // The min keeps the start within the list: if it holds fewer than ModelCount entries, the
    // result is empty instead of a range starting past the end.
    std::vector<std::string> ListedAfterCatalogue() const {
        const std::vector<std::string>& items = panel->ModelCmB.Items;
        return {items.begin() + std::min<std::size_t>(ModelCount, items.size()), items.end()};
    }

    TempFolder data;
    // Declared after data because it uses that path. Members are destroyed in reverse, so the
    // variable is put back before the folder object goes.
    ScopedEnv xdg{"XDG_DATA_HOME", data.Path.string()};
    fs::path userModels = data.Path / "zelvo" / "models";
    // The build tree's: beside the executable.
    fs::path installedModels = folder.Path / "models";
};
} // namespace

TEST_F(ModelFiles, AWorkbenchNamesItsModelFileRightAfterTheTitle) {
    // A comma in the folder must survive the record's framing.
    fs::create_directories(folder.Path / "a,b");
    const std::string modelPath = Write(folder.Path / "a,b", "loop.zvm", "Loop");
    std::unique_ptr<ZvModel> model = Read(modelPath);
    ASSERT_NE(model, nullptr);
    const std::string path = folder.File("loop.zvf");
    ASSERT_TRUE(SaveWorkbenchFile(*model, path));
    const std::vector<std::string> lines = Lines(ReadFile(path));
    // Guards the indexing below and requires at least one bench record after the three header
    // lines.
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[1], "Model,Loop");
    EXPECT_EQ(lines[2], "ModelFile," + modelPath);

    // The rest is the bench's, exactly as a model without a file writes it.
    std::vector<std::string> errors;
    std::unique_ptr<ZvModel> fromText = ReadModelText(ModelText("Loop"), "text", errors);
    ASSERT_NE(fromText, nullptr);
    const std::string textPath = folder.File("text.zvf");
    ASSERT_TRUE(SaveWorkbenchFile(*fromText, textPath));
    std::vector<std::string> expected = lines;
    expected.erase(expected.begin() + 2);
    EXPECT_EQ(Lines(ReadFile(textPath)), expected) << "no file, no ModelFile record";

    // A model read by a relative path names the absolute path a later session can still open.
    const fs::path cwd = fs::current_path();
    // The working directory is put back before the assertion, so a failed read does not leave
    // later tests in this folder. Saving after the change back also shows that the absolute path
    // was settled while reading: resolved now, "a,b/loop.zvm" would point elsewhere.
    fs::current_path(folder.Path);
    std::unique_ptr<ZvModel> relative = Read("a,b/loop.zvm");
    fs::current_path(cwd);
    ASSERT_NE(relative, nullptr);
    ASSERT_TRUE(SaveWorkbenchFile(*relative, path));
    EXPECT_EQ(Lines(ReadFile(path))[2], "ModelFile," + modelPath);
}

TEST_F(ModelFiles, ToolsReadTheModelFileAWorkbenchNames) {
    fs::create_directories(folder.Path / "a,b");
    const std::string modelPath = Write(folder.Path / "a,b", "loop.zvm", "Loop");
    std::unique_ptr<ZvModel> saved = Read(modelPath);
    ASSERT_NE(saved, nullptr);
    ZvConst* freq = saved->Bench->Consts.FindByName("1-Pole Freq");
    ASSERT_NE(freq, nullptr);
    // A value set only in the workbench: finding 123 after a load proves that the records were
    // applied on top of the model file.
    freq->SetValue(123);
    const std::string path = folder.File("loop.zvf");
    ASSERT_TRUE(SaveWorkbenchFile(*saved, path));
    auto freqOf = [](ZvModel& m) { return m.Bench->Consts.FindByName("1-Pole Freq")->Value; };

    ModelMaker tool;
    std::unique_ptr<ZvModel> model;
    // Starts with no model at all, so even Refuse loads: there is no other model to conflict with.
    EXPECT_TRUE(
        LoadWorkbenchFile(model, path, false, tool.Factory(), ZvOtherModel::Refuse, ReadModelFile));
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->Title, "Loop");
    EXPECT_EQ(model->SourceFile, modelPath);
    EXPECT_EQ(freqOf(*model), 123);
    EXPECT_TRUE(sink.Boxes.empty());

    // Already that model: applied, nothing read or asked.
    model->Bench->Consts.FindByName("1-Pole Freq")->SetValue(7);
    model->Bench->ParametersSaved = true;
    ZvModel* before = model.get();
    // No reader is passed, so the load can only succeed by keeping the model it has. The same
    // pointer and the value going from 7 back to 123 show that the records were applied in place.
    EXPECT_TRUE(LoadWorkbenchFile(model, path, false, tool.Factory(), ZvOtherModel::Refuse));
    EXPECT_EQ(model.get(), before);
    EXPECT_EQ(freqOf(*model), 123);

    // Another model: asked first as for another catalogue model, or refused.
    model.reset(new AppModel(Title0));
    sink.Answers = {ZvAnswer::Cancel};
    EXPECT_FALSE(
        LoadWorkbenchFile(model, path, false, tool.Factory(), ZvOtherModel::Ask, ReadModelFile));
    // The sink was not cleared since the load before, so this also shows that loading into the
    // same model put up no box.
    EXPECT_EQ(sink.Texts(), std::vector<std::string>{AnotherModel});
    EXPECT_EQ(model->Title, Title0);
    sink.Clear();
    EXPECT_TRUE(
        LoadWorkbenchFile(model, path, false, tool.Factory(), ZvOtherModel::Ask, ReadModelFile));
    EXPECT_EQ(sink.Texts(), std::vector<std::string>{AnotherModel});
    EXPECT_EQ(model->Title, "Loop");
    EXPECT_EQ(freqOf(*model), 123);

    model.reset(new AppModel(Title0));
    sink.Clear();
    // Refuse asks no question: it puts up one message naming both models and returns false.
    EXPECT_FALSE(
        LoadWorkbenchFile(model, path, false, tool.Factory(), ZvOtherModel::Refuse, ReadModelFile));
    EXPECT_EQ(sink.Texts(), std::vector<std::string>{"Not loaded: " + path +
                                                     " is a workbench file for the model "
                                                     "\"Loop\", not for \"" +
                                                     Title0 + "\"."});
    // The tool's factory was not asked for a catalogue model by any of these loads; the file model
    // came from the reader.
    EXPECT_TRUE(tool.Indexes.empty());
}

TEST_F(ModelFiles, WithoutAUsableModelFileTheModelIsUnknown) {
    const std::string modelPath = Write(folder.Path, "loop.zvm", "Loop");
    const std::string bench = "Constant,1-Pole Freq,5\r\n";
    // Each case breaks one condition: the record is absent, no reader is given, the path leads to
    // no file, or the file's title, Loop, differs from the workbench's, Other. All four must end
    // in the same message.
    const struct {
        const char* name;
        std::string bytes;
        bool reader;
    } cases[] = {
        {"no record", Header("Loop") + bench, true},
        {"no reader", Header("Loop") + "ModelFile," + modelPath + "\r\n" + bench, false},
        {"missing file", Header("Loop") + "ModelFile," + folder.File("none.zvm") + "\r\n", true},
        {"another title", Header("Other") + "ModelFile," + modelPath + "\r\n" + bench, true},
    };
    for (const auto& c : cases) {
        const std::string path = folder.File("wb.zvf");
        WriteFile(path, c.bytes);
        std::unique_ptr<ZvModel> model(new AppModel(Title0));
        sink.Clear();
        // The reader is wrapped explicitly because a plain function and nullptr in the conditional
        // would give a function pointer, not the reader type.
        EXPECT_FALSE(LoadWorkbenchFile(model, path, false, LoadModel, ZvOtherModel::Ask,
                                       c.reader ? ZvModelFileReader(ReadModelFile) : nullptr))
            << c.name;
        // The message names the title in the workbench, so the last case expects Other although
        // the model file says Loop.
        const std::string title = std::string(c.name) == "another title" ? "Other" : "Loop";
        EXPECT_EQ(sink.Texts(), std::vector<std::string>{UnknownModel(title)}) << c.name;
        EXPECT_EQ(model->Title, Title0) << c.name;
    }
}

// User files come before installed ones, and a title already listed is not added again: the second
// Alpha and the file with a catalogue title are dropped. Zeta is written first to show that the
// order is not that of creation. The broken file and the .txt file are left out as well.
TEST_F(ModelFiles, TheModelListAddsEachFoldersFilesByTitle) {
    Write(userModels, "z.zvm", "Zeta");
    const std::string alpha = Write(userModels, "a.zvm", "Alpha");
    WriteFile((userModels / "broken.zvm").string(), "title = \n");
    WriteFile((userModels / "notes.txt").string(), ModelText("Notes"));
    const std::string beta = Write(installedModels, "b.zvm", "Beta");
    Write(installedModels, "again.zvm", "Alpha");
    Write(installedModels, "catalogue.zvm", Title0);
    StartReading();

    EXPECT_TRUE(sink.Boxes.empty()) << "a file that does not read is left out quietly";
    EXPECT_EQ(ListedAfterCatalogue(), (std::vector<std::string>{"Alpha", "Zeta", "Beta"}));
    ASSERT_EQ(panel->ModelFiles().size(), 3u);
    EXPECT_EQ(panel->ModelFiles()[0].Path, alpha);
    EXPECT_EQ(panel->ModelFiles()[2].Path, beta);

    // File entries follow the catalogue, so ModelCount + 2 is the third of them, Beta, matching
    // ModelFiles()[2].
    panel->ModelCmB.UserSelect(ModelCount + 2);
    ASSERT_NE(panel->CurrentModel(), nullptr);
    EXPECT_EQ(panel->CurrentModel()->Title, "Beta");
    EXPECT_EQ(panel->CurrentModel()->SourceFile, beta);
    EXPECT_EQ(panel->ModelCmB.Text, "Beta");
    EXPECT_FALSE(panel->CurrentWindows()->Scopes.empty());
    EXPECT_EQ(maker.Indexes, std::vector<int>{0}) << "the factory makes catalogue models only";

    // A file that no longer reads is reported when chosen, and the model stays.
    WriteFile(alpha, "title = \n");
    // The entry was listed while alpha still read, so the box shows that choosing it reads the
    // file again.
    panel->ModelCmB.UserSelect(ModelCount);
    EXPECT_EQ(sink.Boxes.size(), 1u);
    EXPECT_EQ(panel->CurrentModel()->Title, "Beta");
    EXPECT_EQ(panel->ModelCmB.Text, "Beta");
}

TEST_F(ModelFiles, AnInstalledWorkbenchListsTheInstalledModels) {
    // Removes the folder beside the executable, leaving the share folder as the one place where
    // installed models can be found.
    fs::remove_all(installedModels);
    const fs::path installed = folder.Path / "share" / "zelvo" / "models";
    fs::create_directories(installed);
    fs::create_directories(folder.Path / "bin");
    // Must be set before StartReading, since the new panel works out the installed folder from it.
    // With bin as the program's folder, the models are found in its sibling share/zelvo/models.
    host.Folder = (folder.Path / "bin").string();
    const std::string path = Write(installed, "i.zvm", "Installed");
    StartReading();
    ASSERT_EQ(panel->ModelFiles().size(), 1u);
    // Normalised first, since a path reached from bin may still contain a step up through "..".
    EXPECT_EQ(fs::path(panel->ModelFiles()[0].Path).lexically_normal(), fs::path(path));
    EXPECT_EQ(ListedAfterCatalogue(), std::vector<std::string>{"Installed"});
}

// A readable file is in place, so the short list and the disabled menu item come from the missing
// reader, not from an empty folder.
TEST_F(ModelFiles, WithoutAReaderTheListIsTheCatalogue) {
    Write(userModels, "a.zvm", "Alpha");
    Start();
    EXPECT_EQ(panel->ModelCmB.Items.size(), static_cast<std::size_t>(ModelCount));
    EXPECT_FALSE(panel->MIOpenModel.Enabled);
}

TEST_F(ModelFiles, OpenModelReplacesTheModelOrReportsEveryFault) {
    StartReading();
    const std::string good = Write(folder.Path, "loop.zvm", "Loop");
    const std::string wrong = folder.File("wrong.zvm");
    WriteFile(wrong, "title = 3\nstep = \"x\"\nunknown = 1\n");
    std::vector<std::string> errors;
    // Reads the wrong file directly to collect the expected messages, so the box can be checked
    // for each of them without repeating their wording here.
    ASSERT_EQ(ReadModelFile(wrong, errors), nullptr);
    ASSERT_GE(errors.size(), 2u) << "the wrong file must have several faults";

    ZvModel* first = panel->CurrentModel();
    host.OpenDialogs = {wrong};
    panel->MIOpenModel.UserClick();
    ASSERT_EQ(sink.Boxes.size(), 1u);
    for (const std::string& e : errors)
        EXPECT_NE(sink.Boxes[0].Text.find(e), std::string::npos) << e;
    EXPECT_EQ(panel->CurrentModel(), first);
    EXPECT_EQ(host.DialogPresets, std::vector<std::string>{"*.zvm"});
    EXPECT_EQ(panel->ODModel.Pattern, "*.zvm");

    // Unsaved changes are asked about first, as the model list asks.
    sink.Clear();
    // Changing a constant makes the model unsaved. Cancel must then keep both the model object and
    // the title in the list, even though a good file was picked.
    Model().Kp->SetValue(3);
    sink.Answers = {ZvAnswer::Cancel};
    host.OpenDialogs = {good};
    panel->MIOpenModel.UserClick();
    EXPECT_EQ(sink.Texts(), std::vector<std::string>{DiscardChangesQuestion});
    EXPECT_EQ(panel->CurrentModel(), first);
    EXPECT_EQ(panel->ModelCmB.Text, Title0);

    sink.Clear();
    host.OpenDialogs = {good};
    // The change to Kp is still unsaved, but no Cancel is queued this time, so the model is
    // replaced. The new one must arrive stopped and with its scope showing.
    panel->MIOpenModel.UserClick();
    ASSERT_EQ(panel->CurrentModel()->Title, "Loop");
    EXPECT_EQ(panel->ModelCmB.Text, "Loop");
    EXPECT_TRUE(ScopeWindow().Visible);
    EXPECT_TRUE(panel->SBStop.Down);

    // Enter on its title, which the list does not hold, keeps it without a warning.
    sink.Clear();
    panel->ModelCmBEnter();
    EXPECT_TRUE(sink.Boxes.empty());
    EXPECT_EQ(panel->CurrentModel()->Title, "Loop");
}

TEST_F(ModelFiles, AFileModelDescribesItselfAndShowsItsDiagram) {
    StartReading();
    EXPECT_TRUE(panel->SBShowModelBMP.Enabled);
    ASSERT_TRUE(panel->OpenModelFile(Write(folder.Path, "loop.zvm", "Loop")));
    // A file without a picture of its own has its loop drawn as a block diagram.
    ASSERT_FALSE(panel->CurrentModel()->Diagram.empty());
    ASSERT_TRUE(panel->SBShowModelBMP.Enabled);
    panel->SBShowModelBMP.UserClick();
    EXPECT_TRUE(sink.Boxes.empty());
    EXPECT_TRUE(panel->ModelDisplay->Window.Visible);
    EXPECT_TRUE(panel->ModelDisplay->PBDiagram.Visible);
    ASSERT_TRUE(panel->BShowModelTXT.Visible);
    panel->BShowModelTXT.UserClick();
    EXPECT_TRUE(sink.Boxes.empty());
    EXPECT_TRUE(panel->ModelDisplayText->Window.Visible);
    // The description is split the same way as the expected lines, so line endings do not matter.
    // The phrase checked next comes from the example file, where ModelText changes only the title.
    EXPECT_EQ(panel->ModelDisplayText->MModelTXT.Lines, Lines(panel->CurrentModel()->Description));
    EXPECT_NE(panel->CurrentModel()->Description.find("three analog filters"), std::string::npos);
}

TEST_F(ModelFiles, TheWorkbenchOfAFileModelLoadsInTheMainWindow) {
    StartReading();
    const std::string modelPath = Write(folder.Path, "loop.zvm", "Loop");
    ASSERT_TRUE(panel->OpenModelFile(modelPath));
    panel->CurrentModel()->Bench->Consts.FindByName("1-Pole Freq")->SetValue(77);
    const std::string path = folder.File("loop.zvf");
    host.SaveDialogs = {path};
    panel->MISaveAs.UserClick();
    // Uses at() so that a file with fewer than three lines fails the test with an exception
    // instead of reading past the end.
    ASSERT_EQ(Lines(ReadFile(path)).at(2), "ModelFile," + modelPath);

    // Moves to a catalogue model so that the load has to go back through the model file. The
    // single question expected below also shows that no unsaved changes were asked about.
    panel->ModelCmB.UserSelect(3);
    ASSERT_EQ(panel->CurrentModel()->Title, ModelTitle(3));
    sink.Clear();
    host.OpenDialogs = {path};
    panel->MILoad.UserClick();
    EXPECT_EQ(sink.Texts(), std::vector<std::string>{AnotherModel});
    ASSERT_EQ(panel->CurrentModel()->Title, "Loop");
    EXPECT_EQ(panel->CurrentModel()->Bench->Consts.FindByName("1-Pole Freq")->Value, 77);
    EXPECT_EQ(panel->ModelCmB.Text, "Loop");
    // FileName holds the workbench path, while the model file's own path is kept in SourceFile.
    EXPECT_EQ(panel->CurrentModel()->FileName, path);
}

TEST_F(ModelFiles, AModelFileNamedAtStartOpensAsOpenModelOpensIt) {
    const std::string good = Write(folder.Path, "start.zvm", "Started");
    panel.reset();
    panel = std::make_unique<TZvControlPanelF>(maker.Factory(), nullptr, ReadModelFile);
    panel->FormCreate();
    panel->OpenAtStart(good);
    ASSERT_EQ(panel->CurrentModel()->Title, "Started");
    // The source path must be absolute, as it is what a later save writes into the ModelFile
    // record.
    EXPECT_EQ(panel->CurrentModel()->SourceFile, fs::absolute(good).string());
    EXPECT_TRUE(panel->RecentFiles().empty()) << "a model file is no workbench";
    EXPECT_TRUE(sink.Boxes.empty()) << sink.Last();
}

// A workbench whose scope samples more often than the solver steps loads with one note, and
// the run goes on, a sample a step, instead of standing still.
TEST_F(ModelFiles, AScopeIntervalBelowAStepIsNotedAndTheRunGoesOn) {
    StartReading();
    const std::string modelPath = Write(folder.Path, "loop.zvm", "Loop");
    ASSERT_TRUE(panel->OpenModelFile(modelPath));
    const std::string path = folder.File("tiny.zvf");
    host.SaveDialogs = {path};
    panel->MISaveAs.UserClick();
    // Matches up to the carriage return but not including it, so the replaced record keeps its
    // line ending.
    static const std::regex timeChannel("Scope,MainScope,Channel,Time,[^\r]*");
    WriteFile(path, std::regex_replace(ReadFile(path), timeChannel,
                                       "Scope,MainScope,Channel,Time,0,1e-300,0,1,1e-300,0"));
    sink.Clear();
    host.OpenDialogs = {path};
    panel->MILoad.UserClick();
    const double step = panel->CurrentModel()->Solver->FixedStep();
    char text[MaxShortestChars];
    // WriteShortest returns the number of characters written, which sets the string's length.
    // Using the step's own value keeps the expected text right if the example's step changes.
    const std::string stepText(text, WriteShortest(step, text));
    ASSERT_EQ(sink.Texts().size(), 1u);
    EXPECT_NE(
        sink.Texts()[0].find("shorter than the solver step: samples are " + stepText + " s apart."),
        std::string::npos)
        << sink.Texts()[0];

    UseEventClock(*panel);
    Run();
    const double start = panel->CurrentModel()->GetTime();
    for (int i = 0; i < 4; ++i)
        panel->AppIdle();
    // Four idle calls must advance more than ten steps, so each has to run several on average. One
    // step per call would reach only 4, and a run standing still would stay at start.
    EXPECT_GT(panel->CurrentModel()->GetTime(), start + 10 * step);
}
