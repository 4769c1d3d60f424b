// What one session of the workbench leaves for the next: the window places, the last folder
// and the recent workbenches, kept by the host and never in a workbench file; and the file
// given on the command line.

#include "PanelFixture.h"

#include "app/ZvPreferences.h"
#include "app/ZvWorkbenchFile.h"

using namespace apptest;

namespace {

// The host outlives each panel that Start() builds, so what one session hands to the host is what
// the next reads back. The helpers below prepare workbench files and read window places and menu
// captions for comparison.
class RememberedSession : public PanelFixture {
protected:
    // A workbench file for catalogue model index with Kp at kp, in a folder of its own.
    std::string WriteBench(const std::string& folderName, int index, const char* kp) {
        // Each file is named bench.zvf, so two of them differ only in their folder and the tests
        // have to compare full paths.
        fs::create_directories(folder.Path / folderName);
        const std::string path = (folder.Path / folderName / "bench.zvf").string();
        // The title in the header ties the file to a model. Index 0 is the model a new session
        // opens on, so such a file loads without a question, while index 5 brings up the
        // change-of-model box.
        WriteFile(path, Header(ModelTitle(index)) + "Constant,Kp," + kp + "\r\n");
        return path;
    }
    ZvRect Place(const platform::Form& w) const { return {w.Left, w.Top, w.Width, w.Height}; }
    // Hidden items are skipped, so the result shows what a user would see in the menu, with the
    // captions numbered from 1.
    std::vector<std::string> Captions() const {
        std::vector<std::string> shown;
        for (const platform::MenuItem& item : panel->MIRecentFiles)
            if (item.Visible) shown.push_back(item.Caption);
        return shown;
    }
};

// Runs with the current folder set to folder, as a command typed there.
class InFolder {
public:
    // The old folder is saved in the initializer, before the body changes it, and the destructor
    // goes back to it however the scope is left.
    explicit InFolder(const fs::path& folder) : previous(fs::current_path()) {
        fs::current_path(folder);
    }
    ~InFolder() { fs::current_path(previous); }

private:
    fs::path previous;
};

// The boxes are compared by their whole text, so the carriage return and the double spaces have to
// match exactly.
const char* const Discard = "Parameter values have changed since the last File Save.\rThose "
                            "values will be lost.  Press OK to continue.";

} // namespace

// init.zvf sets Kp to 7 and the start file sets it to 9. Reading 9 afterwards proves that the
// start file was applied last.
TEST_F(RememberedSession, StartFileLoadsAfterInitZvfAsFileLoadDoes) {
    WriteFile(folder.File("init.zvf"), Header(ModelTitle(0)) + "Constant,Kp,7\r\n");
    const std::string path = WriteBench("work", 0, "9");
    {
        // The inner braces restore the current folder before the checks run, so the full path in
        // FileName must have been worked out while Start() was running.
        InFolder typedIn(folder.Path / "work");
        Start(nullptr, "bench.zvf");
    }
    EXPECT_TRUE(sink.Boxes.empty());
    EXPECT_EQ(Model().Kp->Value, 9);
    EXPECT_EQ(Model().FileName, path) << "a relative name is taken from the current folder";
    EXPECT_EQ(panel->Window.Caption, "Zelvo--Lamxbook, 2nd Edition (" + path + ")");
    EXPECT_TRUE(panel->CurrentModel()->Bench->ParametersSaved);
    // The list holds the start file alone: init.zvf was loaded too but does not count as a recent
    // workbench.
    EXPECT_EQ(panel->RecentFiles(), std::vector<std::string>{path});
    EXPECT_EQ(panel->ODMain.InitialDir, (folder.Path / "work").string());

    // Another model's file asks first, as File > Load does.
    const std::string other = WriteBench("other", 5, "4");
    // The new session opens on model 0 and the file belongs to model 5, so one Ok is scripted for
    // the single box that follows.
    sink.Answers = {ZvAnswer::Ok};
    Start(nullptr, other);
    EXPECT_EQ(sink.Texts(), std::vector<std::string>{
                                "This file is for another model.  Press OK to change models."});
    EXPECT_EQ(panel->CurrentModel()->Title, ModelTitle(5));
    EXPECT_EQ(Model().Kp->Value, 4);

    // A file that cannot be opened leaves the session on model 0 and is not added to the list,
    // which still holds the two files of the earlier sessions, newest first.
    sink.Clear();
    const std::string missing = folder.File("gone.zvf");
    Start(nullptr, missing);
    EXPECT_EQ(sink.Texts(), std::vector<std::string>{"Cannot open " + missing});
    EXPECT_EQ(panel->CurrentModel()->Title, ModelTitle(0));
    EXPECT_EQ(panel->RecentFiles(), (std::vector<std::string>{other, path}));
}

TEST_F(RememberedSession, RecentWorkbenchesAndLastFolderFollowLoadsAndSaves) {
    Start();
    EXPECT_FALSE(panel->MIRecent.Enabled);
    EXPECT_EQ(panel->MIRecent.Caption, "Recent Workbenches");
    EXPECT_TRUE(Captions().empty());
    EXPECT_EQ(panel->ODMain.InitialDir, folder.Path.string()) << "first session: as specified";

    // The load comes from folder one and the save goes to folder two, so the dialogs' folder shows
    // which action was the latest. Both the open and the save dialog follow it.
    const std::string loaded = WriteBench("one", 0, "2");
    host.OpenDialogs = {loaded};
    panel->MILoad.UserClick();
    fs::create_directories(folder.Path / "two");
    const std::string saved = (folder.Path / "two" / "saved.zvf").string();
    host.SaveDialogs = {saved};
    panel->MISaveAs.UserClick();
    ASSERT_TRUE(sink.Boxes.empty());
    EXPECT_TRUE(panel->MIRecent.Enabled);
    EXPECT_EQ(Captions(), (std::vector<std::string>{"&1 " + saved, "&2 " + loaded}));
    EXPECT_EQ(panel->ODMain.InitialDir, (folder.Path / "two").string());
    EXPECT_EQ(panel->SDMain.InitialDir, (folder.Path / "two").string());

    // Saving again puts the file back on top without a second entry.
    host.OpenDialogs = {loaded};
    // Loading moves the file from second to first place, and saving it straight after finds it
    // there already, so the list still has two entries.
    panel->MILoad.UserClick();
    panel->MISave.UserClick();
    EXPECT_EQ(panel->RecentFiles(), (std::vector<std::string>{loaded, saved}));

    // The new panel has loaded nothing itself. Its captions and folder can only come from the
    // host's settings.
    Start();
    EXPECT_EQ(Captions(), (std::vector<std::string>{"&1 " + loaded, "&2 " + saved}));
    EXPECT_EQ(panel->ODMain.InitialDir, (folder.Path / "one").string());
    EXPECT_EQ(ReadFile(saved).find(loaded), std::string::npos) << "kept by the host only";

    // A remembered folder that is gone falls back to the executable's folder.
    fs::remove_all(folder.Path / "one");
    // The last folder used was one, since the file loaded and saved there came last. With it
    // deleted, the dialog starts in the host's folder again.
    Start();
    EXPECT_EQ(panel->ODMain.InitialDir, folder.Path.string());
}

TEST_F(RememberedSession, OpeningARecentWorkbenchAsksFirstWhenConstantsChanged) {
    const std::string same = WriteBench("same", 0, "7");
    const std::string other = WriteBench("other", 5, "4");
    // The list is put into the host's settings before Start(), because the panel reads it while
    // starting. The first line becomes the first menu item.
    host.Settings[prefs::RecentKey] = prefs::JoinLines({same, other});
    Start();
    ASSERT_EQ(panel->RecentFiles().size(), 2u);

    panel->MIRecentFiles[0].UserClick();
    EXPECT_TRUE(sink.Boxes.empty()) << "nothing unsaved, nothing asked";
    EXPECT_EQ(Model().Kp->Value, 7);

    // Changing Kp from 7 to 3 leaves something unsaved. Cancel must keep both the value 3 and the
    // unsaved mark, or the next load would drop the change without asking.
    Model().Kp->SetValue(3);
    sink.Answers = {ZvAnswer::Cancel};
    panel->MIRecentFiles[0].UserClick();
    EXPECT_EQ(sink.Texts(), std::vector<std::string>{Discard});
    EXPECT_EQ(Model().Kp->Value, 3);
    EXPECT_FALSE(panel->CurrentModel()->Bench->ParametersSaved);

    // No answer is scripted this time and the load goes ahead, which the return of Kp from 3 to 7
    // shows.
    sink.Clear();
    panel->MIRecentFiles[0].UserClick();
    EXPECT_EQ(sink.Texts(), std::vector<std::string>{Discard});
    EXPECT_EQ(Model().Kp->Value, 7);

    // Another model's file: the change of model is asked, the discard only once.
    sink.Clear();
    // The order of the boxes matters: first the discard, then the change of model. Once the load
    // succeeds, the file moves to the top, so item 0 is now the file of model 5 and item 1 that of
    // model 0.
    Model().Kp->SetValue(3);
    panel->MIRecentFiles[1].UserClick();
    EXPECT_EQ(sink.Texts(),
              (std::vector<std::string>{
                  Discard, "This file is for another model.  Press OK to change models."}));
    EXPECT_EQ(panel->CurrentModel()->Title, ModelTitle(5));
    EXPECT_EQ(Model().Kp->Value, 4);
    EXPECT_EQ(panel->RecentFiles(), (std::vector<std::string>{other, same}));

    // Declining the change of model keeps the changes, and they are asked about next time.
    sink.Clear();
    Model().Kp->SetValue(3);
    // The answers are used in turn: Ok to the discard, Cancel to the change of model, then Cancel
    // to the second discard box, which choosing model 2 brings up. That second box proves that the
    // first Ok did not mark the constants as saved.
    sink.Answers = {ZvAnswer::Ok, ZvAnswer::Cancel, ZvAnswer::Cancel};
    panel->MIRecentFiles[1].UserClick();
    EXPECT_EQ(panel->CurrentModel()->Title, ModelTitle(5));
    EXPECT_EQ(Model().Kp->Value, 3);
    panel->ModelCmB.UserSelect(2);
    EXPECT_EQ(
        sink.Texts(),
        (std::vector<std::string>{
            Discard, "This file is for another model.  Press OK to change models.", Discard}));
    EXPECT_EQ(panel->CurrentModel()->Title, ModelTitle(5));
}

// The missing file stands first, so dropping it also renumbers the remaining entry from 2 to 1.
// The host's setting is checked without a new session, which means it is rewritten at once.
TEST_F(RememberedSession, MissingRecentWorkbenchIsReportedAndDropped) {
    const std::string kept = WriteBench("kept", 0, "7");
    const std::string gone = folder.File("gone.zvf");
    host.Settings[prefs::RecentKey] = prefs::JoinLines({gone, kept});
    Start();
    panel->MIRecentFiles[0].UserClick();
    EXPECT_EQ(sink.Texts(), std::vector<std::string>{"Cannot open " + gone});
    EXPECT_EQ(Captions(), std::vector<std::string>{"&1 " + kept});
    EXPECT_EQ(host.Settings[prefs::RecentKey], kept);
}

TEST_F(RememberedSession, WindowPlacesReturnAtStartButChoosingAModelArrangesAsAlways) {
    Start();
    // Model 3 is visited first to record how its scope is arranged by default. The places of model
    // 0 are then taken after a return to it, before anything is moved by hand.
    panel->ModelCmB.UserSelect(3);
    const ZvRect arrangedScope3 = Place(ScopeWindow());
    panel->ModelCmB.UserSelect(0);
    const ZvRect arrangedMain = Place(panel->Window);
    const ZvRect arrangedScope = Place(ScopeWindow());
    const ZvRect arrangedXfer = Place(AnalyzerWindow());

    panel->Window.UserSetBounds(100, 50, 900, 120);
    ScopeWindow().UserSetBounds(300, 200, 500, 400);
    // Closing is the step that hands the moved places to the host, so it has to come before the
    // next Start().
    ASSERT_TRUE(panel->FormCloseQuery());

    Start();
    // The user's height of 120 is dropped, while left, top and width come back as 100, 50 and 900.
    EXPECT_EQ(Place(panel->Window), (ZvRect{100, 50, 900, arrangedMain.Height}))
        << "the height stays the window's own";
    EXPECT_EQ(Place(ScopeWindow()), (ZvRect{300, 200, 500, 400}));
    EXPECT_EQ(Place(AnalyzerWindow()), arrangedXfer);

    // Choosing a model also undoes the remembered place of the main window, not just those of the
    // model's own windows.
    panel->ModelCmB.UserSelect(3);
    EXPECT_EQ(Place(panel->Window), arrangedMain);
    EXPECT_EQ(Place(ScopeWindow()), arrangedScope3);
    panel->ModelCmB.UserSelect(0);
    EXPECT_EQ(Place(ScopeWindow()), arrangedScope) << "a chosen model is arranged";

    // The model left last time comes back as it was left; Fill Screen arranges it again.
    ScopeWindow().UserSetBounds(310, 210, 510, 410);
    // There is no FormCloseQuery() between the move and the new session, so the scope's place has
    // to reach the host without it.
    panel->ModelCmB.UserSelect(2);
    Start();
    EXPECT_EQ(Place(ScopeWindow()), (ZvRect{310, 210, 510, 410}));
    panel->MIFillScreen.UserClick();
    EXPECT_EQ(Place(panel->Window), arrangedMain);
    EXPECT_EQ(Place(ScopeWindow()), arrangedScope);
}

TEST_F(RememberedSession, ClosingKeepsTheMainWindowAndTheModelsOwnWindowsOnly) {
    Start([](ZvBenchWindows& windows, const std::string& name) {
        return windows.AttachMeter(*new FakeMeter(&windows.Bench(), name));
    });
    panel->MIAddMeter.UserClick();
    ASSERT_EQ(Bench().Meters.size(), 1u);
    // The minimised analyzer and the added meter are the two windows that must leave no key
    // behind. The whole list of keys is compared below, so an extra one fails the test.
    AnalyzerWindow().UserSetState(platform::WindowState::Minimized);
    panel->Window.UserSetBounds(0, 0, 1280, 60);
    ASSERT_TRUE(panel->FormCloseQuery());
    std::vector<std::string> keys;
    for (const auto& [key, value] : host.Settings)
        keys.push_back(key);
    const std::string title = ModelTitle(0);
    EXPECT_EQ(keys,
              (std::vector<std::string>{"Layout/" + title + "/Scope/MainScope",
                                        "Layout/" + title + "/WaveGen/WaveGen1", "Layout/Main"}))
        << "a meter's name is new every time, a minimised window has no place to keep";
    EXPECT_EQ(host.Settings["Layout/" + title + "/Scope/MainScope"],
              prefs::BoundsText(Place(ScopeWindow())));
}

TEST_F(RememberedSession, PlacesOffTheScreenOrGarbledAreIgnored) {
    Start();
    const ZvRect arrangedMain = Place(panel->Window);
    const ZvRect arrangedScope = Place(ScopeWindow());
    const std::string scopeKey = prefs::WindowKey(ModelTitle(0), "Scope", "MainScope");
    ASSERT_TRUE(host.Settings.empty()) << "nothing is written before the session ends";

    struct Case {
        const char* Main;
        const char* Scope;
    };
    // The screen is 1280 by 1024. A left of 1280 or a top of 1024 is just past its edge, and -5
    // starts left of it. The others fail to parse: no numbers, a width of zero, and three numbers
    // instead of four. In each case the default arrangement must stand.
    for (const Case& c : {Case{"1280,0,600,100", "0,1024,300,200"}, Case{"x", "10,10,0,200"},
                          Case{"-5,0,600,100", "10,10,300"}}) {
        host.Settings[prefs::MainWindowKey] = c.Main;
        host.Settings[scopeKey] = c.Scope;
        Start();
        EXPECT_EQ(Place(panel->Window), arrangedMain) << c.Main;
        EXPECT_EQ(Place(ScopeWindow()), arrangedScope) << c.Scope;
    }
}
