/*
 * Runs the main window: it owns the current model, advances it in short idle slices, and loads and
 * saves its workbench. A model is replaced in a fixed order: the new one is chosen or read,
 * QueryDiscardChanges asks and drops the old one, and SetModel builds windows, undo mirror and
 * adjust dialogs for the new one. The Down state of SBRun is the run flag: the buttons set it,
 * AppIdle reads it before each event and clears it on errors, and Timer1 draws what the run has
 * produced. Most handlers accept having no model and then do nothing.
 */
#include "app/TZvControlPanelF.h"

#include "app/ZvDataFiles.h"
#include "core/ZvUtils.h"
#include "instruments/scope/ScopeAcquisition.h"
#include "windows/WindowArrangement.h"
#include "windows/meter/TZvMeterF.h"

#include "platform/MessageBoxes.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <new>
#include <system_error>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {
const char* const CloseQuestion = "Parameter values have changed since the last File Save.\rThose "
                                  "values will be lost.  Press OK to close.";

// Six significant digits, with an exponent for very small or large times: 0.1234567 gives
// "0.123457" and 0.000012345678 gives "1.23457e-05". The result does not depend on the locale, and
// no double needs more than the 32 characters at this precision.
std::string TimeText(double t) {
    char text[32];
    auto result = std::to_chars(text, text + sizeof text, t, std::chars_format::general, 6);
    return std::string(text, result.ptr);
}

// Menu headings pass no handler, so their OnClick stays empty.
void InitItem(platform::MenuItem& item, const char* caption, platform::Event onClick = nullptr,
              const char* shortCut = "") {
    item.Caption = caption;
    item.ShortCut = shortCut;
    item.OnClick = std::move(onClick);
}
} // namespace

TZvControlPanelF::TZvControlPanelF(ZvModelFactory modelFactory, MeterFactory meterFactory,
                                   ZvModelFileReader modelFileReader)
    : CreateModel(std::move(modelFactory)), CreateMeter(std::move(meterFactory)),
      ReadModel(std::move(modelFileReader)) {
    // The clock is a replaceable member. The default is steady, so a change of the system time
    // cannot stretch or cut short an idle slice.
    IdleClock = [] {
        return std::chrono::duration_cast<std::chrono::microseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
    SBRun.Caption = "Run";
    RunGroup.Add(SBRun);
    SBRun.OnClick = [this] { SBRunClick(); };
    SBStop.Caption = "Stop";
    RunGroup.Add(SBStop);
    // The panel starts stopped, and AppIdle advances nothing until Run is pressed.
    SBStop.Down = true;
    SBStop.OnClick = [this] { SBStopClick(); };
    Label1.Caption = "Time = ";
    LTime.Caption = "0.00";
    ModelCmB.Hint = "Select Model";
    ModelCmB.OnChange = [this] { ModelCmBClick(); };
    ModelCmB.OnEnter = [this] { ModelCmBEnter(); };
    Window.OnCloseQuery = [this] { return FormCloseQuery(); };
    SpeedButton1.Hint = "Load file";
    SpeedButton1.OnClick = [this] { MILoadClick(); };
    SBSave.Visible = false;
    SBSave.Enabled = false;
    SBSave.OnClick = [this] { MISaveClick(); };
    SBUndo.Hint = "Undo";
    SBUndo.Enabled = false;
    SBUndo.OnClick = [this] { MIUndoClick(); };
    SBRedo.Hint = "Redo";
    SBRedo.Enabled = false;
    SBRedo.OnClick = [this] { MIRedoClick(); };
    SBShowModelBMP.Hint = "Model picture";
    SBShowModelBMP.OnClick = [this] { SBShowModelBMPClick(); };
    BShowModelTXT.Caption = "About this model...";
    BShowModelTXT.Visible = false;
    BShowModelTXT.OnClick = [this] { BShowModelTXTClick(); };
    ModelButton1.Visible = false;
    ModelButton1.OnClick = [this] { ModelButton1Click(); };
    Timer1.Interval = 100;
    Timer1.OnTimer = [this] { Timer1Timer(); };
    TSplash.Interval = 4000;
    TSplash.OnTimer = [this] { TSplashTimer(); };
    for (platform::FileDialog* d : {&ODMain, &SDMain}) {
        d->Description = "Zelvo File";
        d->Pattern = "*.zvf";
        d->DefaultExt = "zvf";
    }
    ODModel.Description = "Zelvo model files";
    ODModel.Pattern = "*.zvm";
    ODModel.DefaultExt = "zvm";

    InitItem(MIFile, "&File");
    InitItem(
        MILoad, "&Load...", [this] { MILoadClick(); }, "Ctrl+O");
    InitItem(MIOpenModel, "Open &Model...", [this] { MIOpenModelClick(); });
    // Without a reader for model files the item is disabled, and MIOpenModelClick checks the same
    // condition again.
    MIOpenModel.Enabled = static_cast<bool>(ReadModel);
    InitItem(MIRestoreDefaults, "Restore Default Constants", [this] { MIRestoreDefaultsClick(); });
    InitItem(MIResetVariables, "Reset Variables", [this] { MIResetVariablesClick(); });
    InitItem(
        MISave, "&Save", [this] { MISaveClick(); }, "Ctrl+S");
    InitItem(MISaveAs, "Save &As...", [this] { MISaveAsClick(); });
    InitItem(MIResizeWhenLoading, "Resize when loading", [this] { MIResizeWhenLoadingClick(); });
    InitItem(MIRecent, "Recent Workbenches");
    MIRecent.Enabled = false;
    for (int k = 0; k < MaxRecentFiles; ++k) {
        // k is captured by value, so each item keeps its own index into Recent after the loop has
        // ended.
        InitItem(MIRecentFiles[k], "", [this, k] { OpenRecent(k); });
        MIRecentFiles[k].Visible = false;
    }
    InitItem(MIUndoMenu, "&Undo");
    InitItem(
        MIUndo, "Undo", [this] { MIUndoClick(); }, "Ctrl+Z");
    MIUndo.Enabled = false;
    InitItem(
        MIRedo, "Redo", [this] { MIRedoClick(); }, "Ctrl+Y");
    MIRedo.Enabled = false;
    InitItem(MIMeter, "&Meter");
    InitItem(
        MIAddMeter, "Add Meter", [this] { MIAddMeterClick(); }, "F5");
    // The meter class is supplied from outside; without it there is nothing to add.
    MIAddMeter.Enabled = static_cast<bool>(CreateMeter);
    InitItem(MIWindow, "&Window");
    InitItem(MIFillScreen, "Fill Screen", [this] { MIFillScreenClick(); });
    InitItem(MIForCapture, "For Capture", [this] { MIForCaptureClick(); });
    InitItem(MIForWideCapture, "For Wide Capture", [this] { MIForWideCaptureClick(); });
    InitItem(MIAxisLabels, "Axis Labels", [this] { MIAxisLabelsClick(); });
    MIAxisLabels.Checked = true;
    InitItem(
        MIQuit, "&Quit", [this] { MIQuitClick(); }, "Ctrl+Q");
    InitItem(MIHelp, "&Help");
    InitItem(MIManual, "&Manual", [this] { MIManualClick(); });
    InitItem(About1, "&About...", [this] { About1Click(); });
}

TZvControlPanelF::~TZvControlPanelF() {
    DropModel();
}

// The windows were built on the model's bench, so they must go before the model that owns it.
// Calling this with no model is harmless.
void TZvControlPanelF::DropModel() {
    Windows.reset();
    delete Model;
    Model = nullptr;
}

// The order matters: the preferences SetModel uses are read before it, the stored layout is
// applied after it, and init.zvf comes last so that it works on a finished panel.
void TZvControlPanelF::FormCreate() {
    Window.Caption = ZvApplicationTitle;
    Window.Notify();
    try {
        ModelDisplay = std::make_unique<TZvModelDisplayF>();
        ModelDisplayText = std::make_unique<TZvModelDisplayTextF>();
        Manual = std::make_unique<TZvModelDisplayTextF>();
        Splash = std::make_unique<TZvSplashF>();
    } catch (const std::bad_alloc&) {
        // After a failed allocation nothing further is set up, and no model is created.
        ShowFatal("Fault in TZvControlPanelF :: FormCreate");
        return;
    }
    platform::AnnounceForm(*ModelDisplay);
    platform::AnnounceForm(*ModelDisplayText);
    platform::AnnounceForm(*Manual);
    platform::AnnounceForm(*Splash);
    Splash->Window.Show();

    // Read before SetModel, which passes this check mark on to the new windows.
    MIAxisLabels.SetChecked(
        prefs::AxisLabelsOn(platform::CurrentHost().ReadSetting(prefs::AxisLabelsKey)));
    std::vector<std::string> titles;
    // The catalogue titles go in first, because ListModelFiles leaves out any file whose title is
    // already in the list.
    FillModelList(titles);
    ListModelFiles(titles);
    ModelCmB.SetItems(std::move(titles));
    SetModel(CreateModel(0));
    // SetModel has just arranged the windows to fill the screen; stored places now replace that
    // arrangement where they are usable.
    RestoreLayout();
    ODMain.InitialDir = ExecutableFolder();
    // The program's own folder is no place for the user's workbenches.
    const std::string documents = UserDocumentsFolder();
    SDMain.InitialDir = documents.empty() ? ExecutableFolder() : documents;
    const std::string userModels = UserModelFolder();
    std::error_code folderError;
    // The user's model folder is offered only if it exists, otherwise the model folder beside the
    // program.
    ODModel.InitialDir = !userModels.empty() && fs::is_directory(userModels, folderError)
                             ? userModels
                             : DataFile(ExecutableFolder(), ModelFolderName);
    platform::Host& host = platform::CurrentHost();
    const std::string lastFolder = host.ReadSetting(prefs::LastFolderKey);
    std::error_code ec;
    // A remembered folder that has since been removed is passed over, and the defaults set above
    // remain.
    if (!lastFolder.empty() && fs::is_directory(lastFolder, ec))
        ODMain.InitialDir = SDMain.InitialDir = lastFolder;
    Recent = prefs::SplitLines(host.ReadSetting(prefs::RecentKey));
    // The stored list may be longer than the menu, so the surplus at its end is cut off.
    if (Recent.size() > prefs::MaxRecentFiles) Recent.resize(prefs::MaxRecentFiles);
    MirrorRecent();

    // An init.zvf in the program's folder is loaded without entering the list of recent files.
    std::string init = InFolder("init.zvf");
    if (fs::exists(init, ec)) LoadFromFile(init);
}

// Called with the path given at start; an empty path changes nothing. If the path cannot be made
// absolute it is used as given.
void TZvControlPanelF::OpenAtStart(const std::string& path) {
    if (path.empty()) return;
    std::error_code ec;
    // The caption and the recent list name the file wherever the program runs next.
    const fs::path absolute = fs::absolute(path, ec);
    const std::string chosen = ec ? path : absolute.string();
    // A model file opens as File > Open Model does; anything else is a workbench.
    if (ReadModel && chosen.ends_with(".zvm")) {
        OpenModelFile(chosen);
        return;
    }
    if (Load(chosen)) RememberFile(chosen);
}

// Returning false keeps the window open. The question comes up only with unsaved parameters, and
// the layout is stored only once closing is certain.
bool TZvControlPanelF::FormCloseQuery() {
    if (Model && !Model->Bench->ParametersSaved && AskWarning(CloseQuestion) != ZvAnswer::Ok)
        return false;
    RememberLayout();
    return true;
}

// Sets the text as well as the index, so the title of a model that is not in the list can still be
// shown.
void TZvControlPanelF::ShowTitle(const std::string& title) {
    ModelCmB.ItemIndex = ModelCmB.IndexOf(title);
    ModelCmB.Text = title;
    ModelCmB.Notify();
}

// Takes ownership of the model, which may be null. The previous model must already have been
// dropped, since the pointer is simply overwritten here.
void TZvControlPanelF::SetModel(ZvModel* model) {
    Windows.reset();
    Model = model;
    if (Model) {
        // Labels and places are settled between building the windows and showing them, so they
        // first appear in their final state.
        Windows = std::make_unique<ZvBenchWindows>(*Model->Bench, &Window);
        ShowAxisLabels();
        Windows->Announce();
        FillScreen();
        Windows->Show();
    }
    // A model file without a picture of its own shows its loop as a diagram.
    SBShowModelBMP.SetEnabled(Model && (!Model->BitmapFile.empty() || !Model->Diagram.empty()));
    BShowModelTXT.SetVisible(Model && (!Model->TextFile.empty() || !Model->Description.empty()));
    // The extra button exists only for models that give it a caption; an empty caption hides it.
    ModelButton1.SetCaption(Model ? Model->ButtonCaption : std::string());
    ModelButton1.SetVisible(!ModelButton1.Caption.empty());

    // The new model has its own history, so captions and states left from the previous one are
    // cleared before its observer is attached.
    MIUndo.SetCaption("Undo");
    MIUndo.SetEnabled(false);
    SBUndo.SetEnabled(false);
    MIRedo.SetCaption("Redo");
    MIRedo.SetEnabled(false);
    SBRedo.SetEnabled(false);
    if (Model) {
        Model->Bench->Undo->Observer = [this](const ZvUndo& h) { MirrorUndo(h); };
        // Forms the bench already has are kept. New ones get their Created callback before they
        // are handed over, so no dialog can be opened unannounced.
        if (!Model->Bench->ConstForms) {
            auto forms = std::make_unique<TZvAdjustForms>(&Window);
            forms->Created = [](TZvAdjustF& d) { platform::AnnounceForm(d); };
            Model->Bench->ConstForms = std::move(forms);
        }
    }

    // The picture on display belongs to the previous model.
    if (ModelDisplay) ModelDisplay->Window.Hide();
    ShowTitle(Model ? Model->Title : "NULL");
    // A new model waits for Run, even if the previous one was running.
    PressStop();
}

namespace {
// "Undo KVP =     0.068" reads as "Undo KVP = 0.068": the value's padding is for columns.
std::string MenuCaption(const std::string& caption) {
    std::string text;
    // A space is dropped only when the text kept so far already ends in one. Of the five spaces
    // after the equals sign in the example the first is kept and the next four are skipped.
    for (char c : caption)
        if (c != ' ' || text.empty() || text.back() != ' ') text += c;
    return text;
}
} // namespace

// The menu items and the tool buttons are set from the same history state, so they cannot disagree
// about what is possible.
void TZvControlPanelF::MirrorUndo(const ZvUndo& history) {
    MIUndo.SetCaption(MenuCaption(history.UndoCaption));
    MIUndo.SetEnabled(history.UndoEnabled);
    SBUndo.SetEnabled(history.UndoEnabled);
    MIRedo.SetCaption(MenuCaption(history.RedoCaption));
    MIRedo.SetEnabled(history.RedoEnabled);
    SBRedo.SetEnabled(history.RedoEnabled);
}

// True means there is no model any more, and the caller must install a new one. False leaves the
// present model in place.
bool TZvControlPanelF::QueryDiscardChanges() {
    if (!Model) return true;
    // DiscardAgreed is set while OpenRecent loads, because the user has already answered this
    // question there.
    if (!Model->Bench->ParametersSaved && !DiscardAgreed &&
        AskWarning(DiscardChangesQuestion) != ZvAnswer::Ok) {
        // The user may have picked another title in the box, so the title of the model that stays
        // is put back.
        ShowTitle(Model->Title);
        return false;
    }
    // The layout is stored under the model's title and read from its windows, so this must come
    // before DropModel.
    RememberLayout();
    DropModel();
    return true;
}

// Indexes below ModelCount mean catalogue models; the rest count on into FileEntries. With a
// ModelCount of 5, index 7 is file entry 2.
bool TZvControlPanelF::ChangeModel(int index) {
    if (index < ModelCount) {
        if (!QueryDiscardChanges()) return false;
        // The catalogue model is created only after the old one is gone, so the two do not exist
        // side by side.
        SetModel(CreateModel(index));
        return true;
    }
    const std::size_t entry = static_cast<std::size_t>(index - ModelCount);
    if (entry >= FileEntries.size()) return false;
    // Read before the question: a file that no longer reads leaves the model as it is.
    std::unique_ptr<ZvModel> model = ReadReported(FileEntries[entry].Path);
    if (!model) {
        ShowTitle(Model ? Model->Title : "NULL");
        return false;
    }
    return ReplaceModel(std::move(model));
}

// Without a reader the result is null and errors stays empty; ReadReported then falls back to its
// general message.
std::unique_ptr<ZvModel> TZvControlPanelF::ReadFileModel(const std::string& path,
                                                         std::vector<std::string>& errors) {
    return ReadModel ? ReadModel(path, errors) : nullptr;
}

// If the user declines, the new model is destroyed with the parameter and the old one carries on.
bool TZvControlPanelF::ReplaceModel(std::unique_ptr<ZvModel> model) {
    if (!model || !QueryDiscardChanges()) return false;
    SetModel(model.release());
    return true;
}

// Joins all reasons into one message with a line for each, so a file with several errors brings up
// a single box.
std::unique_ptr<ZvModel> TZvControlPanelF::ReadReported(const std::string& path) {
    std::vector<std::string> errors;
    std::unique_ptr<ZvModel> model = ReadFileModel(path, errors);
    if (model) return model;
    std::string text;
    for (const std::string& e : errors)
        text += (text.empty() ? "" : "\n") + e;
    ShowError(text.empty() ? "Cannot open " + path : text);
    return nullptr;
}

// Entry k must keep its place, because ModelCmBClick turns it into index ModelCount + k. The
// user's folder is searched first, so a user file wins over a file with the same title beside the
// program.
void TZvControlPanelF::ListModelFiles(std::vector<std::string>& titles) {
    FileEntries.clear();
    if (!ReadModel) return;
    for (const std::string& folder :
         {UserModelFolder(), DataFile(ExecutableFolder(), ModelFolderName)}) {
        std::error_code ec;
        if (folder.empty() || !fs::is_directory(folder, ec)) continue;
        std::vector<ModelFileEntry> found;
        // The error-code forms keep an unreadable folder from throwing; a failure ends the scan of
        // that folder and what was found so far is kept.
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            const fs::path& path = it->path();
            std::error_code typeError;
            if (path.extension() != ".zvm" || !it->is_regular_file(typeError)) continue;
            std::vector<std::string> errors;
            // A file that does not read is left out: start-up is no time for its reasons.
            if (std::unique_ptr<ZvModel> model = ReadModel(path.string(), errors))
                found.push_back({model->Title, path.string()});
        }
        // Directory order is unspecified. Sorting by title, then by path, gives a stable list and
        // also fixes which of two files with equal titles is kept.
        std::sort(found.begin(), found.end(), [](const ModelFileEntry& a, const ModelFileEntry& b) {
            return a.Title != b.Title ? a.Title < b.Title : a.Path < b.Path;
        });
        for (ModelFileEntry& e : found) {
            // Models are chosen by title, so a second entry with the same title could never be
            // reached.
            if (std::find(titles.begin(), titles.end(), e.Title) != titles.end()) continue;
            titles.push_back(e.Title);
            FileEntries.push_back(std::move(e));
        }
    }
}

// The panel spans the top, the model's windows reach down to 82% of the screen and the wave
// generators take the last 18%. On a screen 1000 high with a panel of 60, Arrange gets top 60 and
// height 760, and the generators start at 820 with height 180.
void TZvControlPanelF::FillScreen() {
    const platform::Host& host = platform::CurrentHost();
    const int W = host.ScreenWidth();
    const int H = host.ScreenHeight();
    const int h = Window.Height;
    Window.SetBounds(0, 0, W, h);
    if (!Model) return;
    Windows->Arrange(0, h, W, static_cast<int>(0.82 * H - h));
    Windows->CascadeWaveGens(0, static_cast<int>(0.82 * H), W, static_cast<int>(0.18 * H));
}

// Strips trailing separators but leaves a root alone: "/opt/app/" becomes "/opt/app", while "/"
// stays, since it has no relative part to remove them from.
std::string TZvControlPanelF::ExecutableFolder() const {
    std::string folder = platform::CurrentHost().ExecutableFolder();
    while (folder.size() > 1 && fs::path(folder).has_relative_path() &&
           (folder.back() == '/' || folder.back() == fs::path::preferred_separator))
        folder.pop_back();
    return folder;
}

std::string TZvControlPanelF::InFolder(const std::string& name) const {
    return DataFile(ExecutableFolder(), name);
}

// Sets both buttons explicitly, so the run flag is right without relying on a mouse click in the
// group. It does not start the instruments; SBRunClick does that.
void TZvControlPanelF::PressRun() {
    SBRun.SetDown(true);
    SBStop.SetDown(false);
}

void TZvControlPanelF::PressStop() {
    SBStop.SetDown(true);
    SBRun.SetDown(false);
}

// Returns true when it should be called again at once, and false when the run has stopped or must
// wait for drawing.
bool TZvControlPanelF::AppIdle() {
    if (!Model) return false;
    const std::int64_t start = IdleClock();
    // At least 1, because the loop below divides by it.
    const int every = std::max(IdleClockEvery, 1);
    // Events until the budget is spent. An analyzer measuring keeps the run going past a full
    // scope screen, which waits whole for the display timer; without one the run waits for the
    // screen to be drawn.
    bool spent = false;
    for (int k = 0; !spent; ++k) {
        // The clock is read only on every last pass of a group: with a group of 16 at k = 15, 31
        // and so on. The event of that pass still runs before the loop ends, so a slice can
        // overrun its budget slightly.
        if (k % every == every - 1) spent = IdleClock() - start >= IdleBudgetMicroseconds;
        // Read again on each pass, because the flag may be cleared while events are being
        // processed.
        if (!SBRun.Down) break;
        const bool measuring = Model->Bench->AnyAnalyzerRunning();
        if (!measuring && Model->AnyScopeSweepPending()) break;
        bool goOn = false;
        // An exception from the model ends the run with a message here instead of leaving the idle
        // handler.
        try {
            goOn = Model->Advance();
        } catch (const std::exception& e) {
            ShowError("The following run-time error occurred:   " + std::string(e.what()) +
                      ".\nThe model will be automatically stopped.");
            PressStop();
            break;
        }
        if (Model->Overflowed()) {
            // OK resets the variables, any other answer leaves them for inspection; the run stops
            // either way.
            if (AskError(OverflowQuestion) == ZvAnswer::Ok) Model->ResetVariables();
            PressStop();
            break;
        }
        // The model itself can end the run by returning false from Advance.
        if (!goOn) {
            PressStop();
            break;
        }
    }
    // The time is written once per slice rather than per event, which keeps label updates out of
    // the inner loop.
    LTime.SetCaption(TimeText(Model->GetTime()));
    // A pending sweep waits for the display timer, which is an event of its own.
    return SBRun.Down && (Model->Bench->AnyAnalyzerRunning() || !Model->AnyScopeSweepPending());
}

void TZvControlPanelF::Timer1Timer() {
    if (!Model) return;
    // Putting the title back under the user's keystrokes would splice it into what they type.
    if (!ModelCmB.Editing && ModelCmB.Text != Model->Title) ShowTitle(Model->Title);
    // This is the drawing AppIdle waits for when a sweep is pending and no analyzer is running.
    Windows->Refresh();
}

void TZvControlPanelF::TSplashTimer() {
    if (Splash) Splash->Window.Hide();
}

void TZvControlPanelF::SBRunClick() {
    PressRun();
    // The run flag is already set when the instruments start.
    if (Model) Model->StartInstruments();
}

void TZvControlPanelF::SBStopClick() {
    PressStop();
}

void TZvControlPanelF::ModelCmBClick() {
    // Copied first, because the calls below may put another title into the box.
    const std::string text = ModelCmB.Text;
    int index = FindModel(text);
    // The catalogue is searched before the files, and the loop ends at the first match because
    // index is then no longer negative.
    for (std::size_t k = 0; index < 0 && k < FileEntries.size(); ++k)
        if (FileEntries[k].Title == text) index = ModelCount + static_cast<int>(k);
    // A model opened from a file the list does not hold keeps its title.
    if (index < 0 && Model && text == Model->Title) return;
    if (index < 0) {
        ShowWarning("Could not find model " + text);
        ShowTitle(Model ? Model->Title : "NULL");
        return;
    }
    // Choosing the current model again neither reloads it nor asks about unsaved values.
    if (Model && text == Model->Title) return;
    ChangeModel(index);
}

void TZvControlPanelF::ModelCmBEnter() {
    ModelCmBClick();
}

void TZvControlPanelF::ShowFileInCaption(const std::string& path) {
    Window.Caption = std::string(ZvApplicationTitle) + " (" + path + ")";
    Window.Notify();
}

void TZvControlPanelF::LoadFromFile(const std::string& path) {
    Load(path);
}

namespace {
// Gathers the reports of a load to show them as one box; questions still go to the user.
class GatheringSink : public platform::MessageSink {
public:
    // Installs itself and keeps the previous sink, which the destructor puts back. Such objects
    // must therefore end in the reverse order of their creation.
    GatheringSink() : next(platform::SetMessageSink(this)) {}
    ~GatheringSink() override { platform::SetMessageSink(next); }
    GatheringSink(const GatheringSink&) = delete;
    GatheringSink& operator=(const GatheringSink&) = delete;
    ZvAnswer Show(const std::string& title, const std::string& text, ZvButtons buttons) override {
        // Questions and fatal errors need the user now, so the gathered reports are shown first to
        // keep the order of events.
        if (buttons != ZvButtons::Ok || title == "Fatal Error") {
            Flush();
            return next->Show(title, text, buttons);
        }
        // The first title stands unless an error follows: a note and then an error are shown
        // together under "Error".
        if (Title.empty() || title == "Error") Title = title;
        Texts.push_back(text);
        return ZvAnswer::Ok;
    }
    void Terminate() override { next->Terminate(); }
    // One box with every report so far, titled by the gravest.
    void Flush() {
        if (Texts.empty()) return;
        std::string text;
        for (const std::string& t : Texts)
            text += (text.empty() ? "" : "\n") + t;
        Texts.clear();
        next->Show(Title, text, ZvButtons::Ok);
        Title.clear();
    }

private:
    platform::MessageSink* next;
    std::string Title;
    std::vector<std::string> Texts;
};
} // namespace

namespace {
std::string ShortestText(double v) {
    char text[MaxShortestChars];
    return std::string(text, WriteShortest(v, text));
}

// A file's scope may sample more often than the solver steps; the scope then samples once a
// step, and the user is told, as zelvo-cli tells of the rows it writes.
void NoteIntervalsBelowAStep(const ZvModel& model) {
    // Without a solver the step counts as 0, and no positive interval is below it, so no note
    // appears. With a step of 0.001, an interval of 0.0005 is reported with samples 0.001 s apart.
    const double step = model.Solver ? model.Solver->FixedStep() : 0.0;
    for (ZvInstrument* i : model.Bench->Scopes)
        if (auto* scope = dynamic_cast<ScopeAcquisition*>(i);
            scope && scope->SampleInterval > 0 && scope->SampleInterval < step)
            ShowNote("The scope's sample interval " + ShortestText(scope->SampleInterval) +
                     " s is shorter than the solver step: samples are " + ShortestText(step) +
                     " s apart.");
}
} // namespace

// The report is optional for the caller, but the code below needs one, so a local one stands in.
bool TZvControlPanelF::Load(const std::string& path, ZvLoadReport* report) {
    ZvLoadReport own;
    if (!report) report = &own;
    bool loaded = false;
    {
        GatheringSink reports;
        // Loading may replace the model through this panel, so Model must be read afresh after
        // this call.
        loaded = LoadWorkbench(path, MIResizeWhenLoading.Checked, *this, report);
        if (loaded && Model) NoteIntervalsBelowAStep(*Model);
        // Needed before the block ends: the destructor only restores the previous sink and would
        // discard reports not yet shown.
        reports.Flush();
    }
    if (!loaded || !Model) {
        // The current file turned into something else: Save must not write over it.
        if (report->NotAWorkbench && Model && Model->FileName == path) {
            Model->FileName.clear();
            Window.Caption = ZvApplicationTitle;
            Window.Notify();
        }
        return false;
    }
    // The name is set only after a successful load, on whatever model is then current, so Save
    // writes to the file just read.
    Model->FileName = path;
    ShowFileInCaption(path);
    return true;
}

bool TZvControlPanelF::ReadRecords(std::istream& file, bool loadSizes) {
    // The leading :: reaches the free function; inside the class the plain name would find this
    // method.
    return ::ReadRecords(file, loadSizes, *this);
}

void TZvControlPanelF::MILoadClick() {
    ODMain.FileName = "*.zvf";
    if (!platform::CurrentHost().RunOpenDialog(ODMain)) return;
    const std::string path = ODMain.FileName;
    // Only a file that loaded enters the recent list.
    if (Load(path)) RememberFile(path);
}

void TZvControlPanelF::MIOpenModelClick() {
    if (!ReadModel) return;
    ODModel.FileName = "*.zvm";
    if (!platform::CurrentHost().RunOpenDialog(ODModel)) return;
    OpenModelFile(ODModel.FileName);
}

// The file is read before anything is asked, so an unreadable one costs the user no question. The
// dialog's folder follows every file that reads, even if the user then keeps the old model.
bool TZvControlPanelF::OpenModelFile(const std::string& path) {
    std::unique_ptr<ZvModel> model = ReadReported(path);
    if (!model) return false;
    if (const std::string folder = fs::path(path).parent_path().string(); !folder.empty())
        ODModel.InitialDir = folder;
    return ReplaceModel(std::move(model));
}

void TZvControlPanelF::MIRestoreDefaultsClick() {
    if (Model) Model->RestoreDefaults();
}

void TZvControlPanelF::MIResetVariablesClick() {
    if (Model) Model->ResetVariables();
}

// Requires a model; both callers check for one first.
bool TZvControlPanelF::SaveTo(const std::string& path) {
    if (SaveWorkbenchFile(*Model, path)) return true;
    ShowError("Cannot open " + path);
    return false;
}

void TZvControlPanelF::MISaveClick() {
    if (!Model) return;
    // A workbench that has never been stored has no name yet, so Save becomes Save As.
    if (Model->FileName.empty()) {
        MISaveAsClick();
        return;
    }
    if (SaveTo(Model->FileName)) RememberFile(Model->FileName);
}

void TZvControlPanelF::MISaveAsClick() {
    if (!Model) return;
    SDMain.FileName = "*.zvf";
    if (!platform::CurrentHost().RunSaveDialog(SDMain)) return;
    const std::string path = SDMain.FileName;
    std::error_code ec;
    if (fs::exists(path, ec) &&
        platform::CurrentMessageSink().Show("File Exists", path + " already exists. Overwrite?",
                                            ZvButtons::OkCancel) != ZvAnswer::Ok)
        return;
    // Name, caption and recent list change only after the file is written. A failed Save As leaves
    // the next Save pointed at the earlier file.
    if (!SaveTo(path)) return;
    Model->FileName = path;
    ShowFileInCaption(path);
    RememberFile(path);
}

void TZvControlPanelF::MIAxisLabelsClick() {
    MIAxisLabels.SetChecked(!MIAxisLabels.Checked);
    // Stored at once, so the choice holds for the next start and FormCreate reads it back.
    platform::CurrentHost().WriteSetting(prefs::AxisLabelsKey,
                                         prefs::AxisLabelsSetting(MIAxisLabels.Checked));
    ShowAxisLabels();
}

void TZvControlPanelF::ShowAxisLabels() {
    if (Windows) Windows->ShowAxisLabels(MIAxisLabels.Checked);
}

void TZvControlPanelF::MIResizeWhenLoadingClick() {
    MIResizeWhenLoading.SetChecked(!MIResizeWhenLoading.Checked);
}

// Asks before loading and then suppresses the second question, so the user answers once.
void TZvControlPanelF::OpenRecent(int index) {
    if (index < 0 || index >= static_cast<int>(Recent.size())) return;
    // A copy, because remembering or erasing the file below changes the list it comes from.
    const std::string path = Recent[index];
    if (Model && !Model->Bench->ParametersSaved &&
        AskWarning(DiscardChangesQuestion) != ZvAnswer::Ok)
        return;
    DiscardAgreed = true;
    ZvLoadReport report;
    const bool loaded = Load(path, &report);
    // Cleared straight after the load, so that later model changes ask again.
    DiscardAgreed = false;
    std::error_code ec;
    if (loaded) {
        RememberFile(path);
    } else if (report.NotAWorkbench || !fs::exists(path, ec)) {
        // The entry goes only when the file is missing or is no workbench. After any other failed
        // load it stays and can be tried again.
        std::erase(Recent, path);
        platform::CurrentHost().WriteSetting(prefs::RecentKey, prefs::JoinLines(Recent));
        MirrorRecent();
    }
}

// Updates list, menu and settings together, then makes the file's folder the start for both the
// load and the save dialog. A bare file name has no folder and leaves the dialogs as they are.
void TZvControlPanelF::RememberFile(const std::string& path) {
    platform::Host& host = platform::CurrentHost();
    prefs::AddRecentFile(Recent, path);
    host.WriteSetting(prefs::RecentKey, prefs::JoinLines(Recent));
    MirrorRecent();
    const std::string folder = fs::path(path).parent_path().string();
    if (folder.empty()) return;
    ODMain.InitialDir = SDMain.InitialDir = folder;
    host.WriteSetting(prefs::LastFolderKey, folder);
}

// Rewrites every item, since one change can shift all positions; items past the end of the list
// are emptied and hidden.
void TZvControlPanelF::MirrorRecent() {
    for (int k = 0; k < MaxRecentFiles; ++k) {
        const bool used = k < static_cast<int>(Recent.size());
        MIRecentFiles[k].SetCaption(used ? prefs::RecentCaption(k, Recent[k]) : std::string());
        MIRecentFiles[k].SetVisible(used);
    }
    MIRecent.SetEnabled(!Recent.empty());
}

namespace {
ZvRect BoundsOf(const platform::Form& w) {
    return ZvRect{w.Left, w.Top, w.Width, w.Height};
}
} // namespace

// The main window has one place for all models, while instrument windows are keyed by model title,
// kind and name. Each model thus keeps its own arrangement.
void TZvControlPanelF::RememberLayout() {
    platform::Host& host = platform::CurrentHost();
    // A minimised or maximised window has no place of its own worth keeping.
    auto keep = [&host](const std::string& key, const platform::Form& w) {
        if (w.State == platform::WindowState::Normal && w.Width > 0 && w.Height > 0)
            host.WriteSetting(key, prefs::BoundsText(BoundsOf(w)));
    };
    keep(prefs::MainWindowKey, Window);
    if (!Model) return;
    // Meters are left out: they are made later, each under a name of its own, so no place of
    // theirs is ever put back.
    Windows->ForEachModelWindow([&](const char* kind, ZvInstrumentWindow& w) {
        keep(prefs::WindowKey(Model->Title, kind, w.Name), w.Window);
    });
}

// The counterpart of RememberLayout, using the same keys. A stored place that does not parse or
// does not start on the present screen is ignored, and the window stays where it was arranged.
void TZvControlPanelF::RestoreLayout() {
    const platform::Host& host = platform::CurrentHost();
    const int W = host.ScreenWidth();
    const int H = host.ScreenHeight();
    auto restore = [&](const std::string& key, platform::Form& w, bool ownHeight) {
        ZvRect r;
        if (prefs::ParseBounds(host.ReadSetting(key), r) && prefs::StartsOnScreen(r, W, H))
            w.SetBounds(r.Left, r.Top, r.Width, ownHeight ? w.Height : r.Height);
    };
    // The main window keeps the height of its one row of controls: the arrangement of every
    // model chosen later starts below it.
    restore(prefs::MainWindowKey, Window, true);
    if (!Model) return;
    Windows->ForEachModelWindow([&](const char* kind, ZvInstrumentWindow& w) {
        // Instrument windows take back their stored height too, unlike the main window.
        restore(prefs::WindowKey(Model->Title, kind, w.Name), w.Window, false);
    });
}

// The enabled state is checked here as well, because the menu item and the tool button share this
// handler.
void TZvControlPanelF::MIUndoClick() {
    if (Model && MIUndo.Enabled) Model->Bench->Undo->Undo();
}

void TZvControlPanelF::MIRedoClick() {
    if (Model && MIRedo.Enabled) Model->Bench->Undo->Redo();
}

void TZvControlPanelF::MIAddMeterClick() {
    if (!Model) return;
    // The limit is checked before the factory is called, so a full bench gets a message and no
    // half-made meter.
    if (MeterBenchFull(*Model->Bench)) {
        ShowError("Too many meters");
        return;
    }
    if (!CreateMeter) return;
    const platform::Host& host = platform::CurrentHost();
    // The name is built from the current date and time, both in the host's short form.
    CreateMeter(*Windows, MainMenuMeterName(host.ShortDate(), host.ShortTime()));
}

void TZvControlPanelF::MIForCaptureClick() {
    if (!Model) return;
    Windows->SetXferSizes(256, 256);
    Windows->SetScopeSizes(256, 256);
}

void TZvControlPanelF::MIForWideCaptureClick() {
    if (!Model) return;
    Windows->SetXferSizes(400, 256);
    Windows->SetScopeSizes(400, 256);
}

void TZvControlPanelF::MIQuitClick() {
    // Leaving is up to whoever supplied Quit; without it the item does nothing.
    if (Quit) Quit();
}

void TZvControlPanelF::MIManualClick() {
    if (!Manual) return;
    const std::string path = ManualFile(ExecutableFolder());
    if (path.empty() || !Manual->LoadText(path)) {
        // If no manual was found there is no path to name, so the message names README.md in the
        // program's folder.
        ShowError("Cannot open " + (path.empty() ? InFolder("README.md") : path));
        return;
    }
    platform::Form& window = Manual->Window;
    window.Caption = std::string(ZvApplicationTitle) + " Manual (" + path + ")";
    PlaceBeside(window, Manual->Placed, Window);
    window.Show();
}

void TZvControlPanelF::About1Click() {
    std::unique_ptr<TZvAboutBoxF> box;
    try {
        // The box lives only for this call, so ShowModal has to last until the user closes it.
        box = std::make_unique<TZvAboutBoxF>();
    } catch (const std::bad_alloc&) {
        ShowFatal("Fault in TZvControlPanelF :: About1Click");
        return;
    }
    platform::AnnounceForm(*box);
    platform::CurrentHost().ShowModal(box->Window);
}

// A picture file takes precedence over a diagram, and one that fails to load is reported rather
// than replaced by the diagram.
void TZvControlPanelF::SBShowModelBMPClick() {
    if (!Model || !ModelDisplay) return;
    if (!Model->BitmapFile.empty()) {
        // A model file's picture lies beside the file, a catalogue model's in the data folder.
        const fs::path picture(Model->BitmapFile);
        const std::string path =
            Model->SourceFile.empty()
                ? InFolder(Model->BitmapFile)
                : (fs::path(Model->SourceFile).parent_path() / picture).lexically_normal().string();
        if (!ModelDisplay->LoadPicture(path)) {
            ShowError("Cannot open " + path);
            return;
        }
    } else if (!Model->Diagram.empty()) {
        ModelDisplay->ShowDiagram(Model->Diagram);
    } else {
        return;
    }
    platform::Form& window = ModelDisplay->Window;
    window.Caption = "Model for  \"" + Model->Title + "\"";
    PlaceBeside(window, ModelDisplay->Placed, Window);
    window.Show();
}

// A text file takes precedence over the description held in the model. Its path is always resolved
// against the program's folder, even for a model read from a file.
void TZvControlPanelF::BShowModelTXTClick() {
    if (!Model || !ModelDisplayText) return;
    if (!Model->TextFile.empty()) {
        const std::string path = InFolder(Model->TextFile);
        if (!ModelDisplayText->LoadText(path)) {
            ShowError("Cannot open " + path);
            return;
        }
    } else if (!Model->Description.empty()) {
        ModelDisplayText->SetText(Model->Description);
    } else {
        return;
    }
    platform::Form& window = ModelDisplayText->Window;
    window.Caption = "More about Model \"" + Model->Title + "\"";
    PlaceBeside(window, ModelDisplayText->Placed, Window);
    window.Show();
}

void TZvControlPanelF::ModelButton1Click() {
    if (Model) Model->ButtonAction();
}
