#include "app/TZvControlPanelF.h"

#include "platform/MessageBoxes.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <new>
#include <system_error>

namespace fs = std::filesystem;

namespace {
const char* const OverflowQuestion =
    "An overflow occurred, posibly because the state equation solver became unstable.\nThe "
    "model will be automatically stopped.  Also, it is recommended that you reset the state "
    "variables.\n\nReset Variables?";
const char* const CloseQuestion = "Parameter values have changed since the last File Save.\rThose "
                                  "values will be lost.  Press OK to close.";

std::string TimeText(double t) {
    char text[32];
    auto result = std::to_chars(text, text + sizeof text, t, std::chars_format::general, 6);
    return std::string(text, result.ptr);
}

std::int32_t LittleEndian(const unsigned char* p, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    if (bytes == 2) return static_cast<std::int16_t>(v);
    return static_cast<std::int32_t>(v);
}

// Width and height of a bitmap file, from its header; false when it is not one we can read.
bool BitmapSize(std::istream& file, int& width, int& height) {
    unsigned char header[26] = {};
    if (!file.read(reinterpret_cast<char*>(header), sizeof header)) return false;
    if (header[0] != 'B' || header[1] != 'M') return false;
    bool core = LittleEndian(header + 14, 4) == 12;
    std::int32_t w = LittleEndian(header + 18, core ? 2 : 4);
    std::int32_t h = LittleEndian(header + (core ? 20 : 22), core ? 2 : 4);
    // A negative height marks a top-down bitmap.
    if (h < 0 && h != INT32_MIN) h = -h;
    constexpr std::int32_t limit = 1 << 16;
    if (w <= 0 || h <= 0 || w > limit || h > limit) return false;
    width = w;
    height = h;
    return true;
}

void Centre(platform::Form& form, int width, int height) {
    const platform::Host& host = platform::CurrentHost();
    form.SetBounds((host.ScreenWidth() - width) / 2, (host.ScreenHeight() - height) / 2, width,
                   height);
}

void InitItem(platform::MenuItem& item, const char* caption, platform::Event onClick = nullptr,
              const char* shortCut = "") {
    item.Caption = caption;
    item.ShortCut = shortCut;
    item.OnClick = std::move(onClick);
}
} // namespace

TZvControlPanelF::TZvControlPanelF(ZvModelFactory modelFactory, MeterFactory meterFactory)
    : CreateModel(std::move(modelFactory)), CreateMeter(std::move(meterFactory)) {
    SBRun.Caption = "Run";
    SBRun.Group = 1;
    SBRun.OnClick = [this] { SBRunClick(); };
    SBStop.Caption = "Stop";
    SBStop.Group = 1;
    SBStop.Down = true;
    SBStop.OnClick = [this] { SBStopClick(); };
    Label1.Caption = "Time = ";
    LTime.Caption = "0.00";
    ModelCmB.Hint = "Select Model";
    ModelCmB.OnChange = [this] { ModelCmBClick(); };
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

    InitItem(MIFile, "File");
    InitItem(MILoad, "&Load...", [this] { MILoadClick(); });
    InitItem(MIRestoreDefaults, "Restore Default Constants", [this] { MIRestoreDefaultsClick(); });
    InitItem(MIResetVariables, "Reset Variables", [this] { MIResetVariablesClick(); });
    InitItem(MISave, "&Save", [this] { MISaveClick(); });
    InitItem(MISaveAs, "Save &As...", [this] { MISaveAsClick(); });
    InitItem(MIResizeWhenLoading, "Resize when loading", [this] { MIResizeWhenLoadingClick(); });
    InitItem(MIUndoMenu, "Undo");
    InitItem(
        MIUndo, "Undo", [this] { MIUndoClick(); }, "Ctrl+Z");
    MIUndo.Enabled = false;
    InitItem(
        MIRedo, "Redo", [this] { MIRedoClick(); }, "Ctrl+Y");
    MIRedo.Enabled = false;
    InitItem(MIMeter, "Meter");
    InitItem(
        MIAddMeter, "Add Meter", [this] { MIAddMeterClick(); }, "F5");
    // The meter class is supplied from outside; without it there is nothing to add.
    MIAddMeter.Enabled = static_cast<bool>(CreateMeter);
    InitItem(MIWindow, "Window");
    InitItem(MIFillScreen, "Fill Screen", [this] { MIFillScreenClick(); });
    InitItem(MIForCapture, "For Capture", [this] { MIForCaptureClick(); });
    InitItem(MIForWideCapture, "For Wide Capture", [this] { MIForWideCaptureClick(); });
    InitItem(MIHelp, "Help");
    InitItem(About1, "About...", [this] { About1Click(); });
}

TZvControlPanelF::~TZvControlPanelF() {
    delete Model;
}

void TZvControlPanelF::FormCreate() {
    Window.Caption = ZvApplicationTitle;
    Window.Notify();
    try {
        ModelDisplay = std::make_unique<ModelPictureWindow>();
        ModelDisplayText = std::make_unique<ModelTextWindow>();
        Splash = std::make_unique<platform::Form>();
    } catch (const std::bad_alloc&) {
        ShowFatal("Fault in TZvControlPanelF :: FormCreate");
        return;
    }
    ModelDisplayText->Window.Caption = "About this model...";
    ModelDisplayText->Window.SetSize(544, 375);
    Splash->StayOnTop = true;
    Centre(*Splash, 414, 238);
    Splash->Show();

    std::vector<std::string> titles;
    FillModelList(titles);
    ModelCmB.SetItems(std::move(titles));
    SetModel(CreateModel(0, &Window));
    ODMain.InitialDir = SDMain.InitialDir = ExecutableFolder();
    std::string init = InFolder("init.zvf");
    std::error_code ec;
    if (fs::exists(init, ec)) LoadFromFile(init);
}

bool TZvControlPanelF::FormCloseQuery() {
    if (!Model || Model->Bench->ParametersSaved) return true;
    return AskWarning(CloseQuestion) == ZvAnswer::Ok;
}

void TZvControlPanelF::ShowTitle(const std::string& title) {
    ModelCmB.ItemIndex = ModelCmB.IndexOf(title);
    ModelCmB.Text = title;
    ModelCmB.Notify();
}

void TZvControlPanelF::SetModel(ZvModel* model) {
    Model = model;
    if (Model) {
        FillScreen();
        Model->ShowInstruments();
    }
    SBShowModelBMP.SetEnabled(Model && !Model->BitmapFile.empty());
    BShowModelTXT.SetVisible(Model && !Model->TextFile.empty());
    ModelButton1.SetCaption(Model ? Model->ButtonCaption : std::string());
    ModelButton1.SetVisible(!ModelButton1.Caption.empty());

    MIUndo.SetCaption("Undo");
    MIUndo.SetEnabled(false);
    SBUndo.SetEnabled(false);
    MIRedo.SetCaption("Redo");
    MIRedo.SetEnabled(false);
    SBRedo.SetEnabled(false);
    if (Model) Model->Bench->Undo->Observer = [this](const ZvUndo& h) { MirrorUndo(h); };

    if (ModelDisplay) ModelDisplay->Window.Hide();
    ShowTitle(Model ? Model->Title : "NULL");
    PressStop();
}

void TZvControlPanelF::MirrorUndo(const ZvUndo& history) {
    MIUndo.SetCaption(history.UndoCaption);
    MIUndo.SetEnabled(history.UndoEnabled);
    SBUndo.SetEnabled(history.UndoEnabled);
    MIRedo.SetCaption(history.RedoCaption);
    MIRedo.SetEnabled(history.RedoEnabled);
    SBRedo.SetEnabled(history.RedoEnabled);
}

bool TZvControlPanelF::QueryDiscardChanges() {
    if (!Model) return true;
    if (!Model->Bench->ParametersSaved && AskWarning(DiscardChangesQuestion) != ZvAnswer::Ok) {
        ShowTitle(Model->Title);
        return false;
    }
    delete Model;
    Model = nullptr;
    return true;
}

bool TZvControlPanelF::ChangeModel(int index) {
    if (!QueryDiscardChanges()) return false;
    SetModel(CreateModel(index, &Window));
    return true;
}

void TZvControlPanelF::FillScreen() {
    const platform::Host& host = platform::CurrentHost();
    const int W = host.ScreenWidth();
    const int H = host.ScreenHeight();
    const int h = Window.Height;
    Window.SetBounds(0, 0, W, h);
    if (!Model) return;
    Model->ArrangeWindows(0, h, W, static_cast<int>(0.82 * H - h));
    Model->CascadeWaveGens(0, static_cast<int>(0.82 * H), W, static_cast<int>(0.18 * H));
}

std::string TZvControlPanelF::ExecutableFolder() const {
    std::string folder = platform::CurrentHost().ExecutableFolder();
    while (folder.size() > 1 && fs::path(folder).has_relative_path() &&
           (folder.back() == '/' || folder.back() == fs::path::preferred_separator))
        folder.pop_back();
    return folder;
}

std::string TZvControlPanelF::InFolder(const std::string& name) const {
    return (fs::path(ExecutableFolder()) / name).string();
}

void TZvControlPanelF::PressRun() {
    SBRun.SetDown(true);
    SBStop.SetDown(false);
}

void TZvControlPanelF::PressStop() {
    SBStop.SetDown(true);
    SBRun.SetDown(false);
}

bool TZvControlPanelF::AppIdle() {
    if (!Model) return false;
    for (int k = 0; k < EventsPerIdleCall; ++k) {
        if (!SBRun.Down) {
            if (Model->Bench->AnyAnalyzerRunning()) break;
            continue;
        }
        if (Model->AnyScopeSweepPending()) break;
        bool goOn = false;
        try {
            goOn = Model->Advance();
        } catch (const std::exception& e) {
            ShowError("The following run-time error occurred:   " + std::string(e.what()) +
                      ".\nThe model will be automatically stopped.");
            PressStop();
            continue;
        }
        if (Model->Overflowed()) {
            if (AskError(OverflowQuestion) == ZvAnswer::Ok) Model->ResetVariables();
            PressStop();
            continue;
        }
        if (!goOn) {
            PressStop();
            break;
        }
    }
    LTime.SetCaption(TimeText(Model->GetTime()));
    // A pending sweep waits for the display timer, which is an event of its own.
    return SBRun.Down && !Model->AnyScopeSweepPending();
}

void TZvControlPanelF::Timer1Timer() {
    if (!Model) return;
    if (ModelCmB.Text != Model->Title) ShowTitle(Model->Title);
    Model->RefreshInstruments();
}

void TZvControlPanelF::TSplashTimer() {
    if (Splash) Splash->Hide();
}

void TZvControlPanelF::SBRunClick() {
    PressRun();
    if (Model) Model->StartInstruments();
}

void TZvControlPanelF::SBStopClick() {
    PressStop();
}

void TZvControlPanelF::ModelCmBClick() {
    const std::string text = ModelCmB.Text;
    int index = FindModel(text);
    if (index < 0) {
        ShowWarning("Could not find model " + text);
        ShowTitle(Model ? Model->Title : "NULL");
        return;
    }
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
    if (!LoadWorkbench(path, MIResizeWhenLoading.Checked, *this) || !Model) return;
    Model->FileName = path;
    ShowFileInCaption(path);
}

bool TZvControlPanelF::ReadRecords(std::istream& file, bool loadSizes) {
    return ::ReadRecords(file, loadSizes, *this);
}

void TZvControlPanelF::MILoadClick() {
    ODMain.FileName = "*.zvf";
    if (platform::CurrentHost().RunOpenDialog(ODMain)) LoadFromFile(ODMain.FileName);
}

void TZvControlPanelF::MIRestoreDefaultsClick() {
    if (Model) Model->RestoreDefaults();
}

void TZvControlPanelF::MIResetVariablesClick() {
    if (Model) Model->ResetVariables();
}

bool TZvControlPanelF::SaveTo(const std::string& path) {
    if (SaveWorkbenchFile(*Model, path)) return true;
    ShowError("Cannot open " + path);
    return false;
}

void TZvControlPanelF::MISaveClick() {
    if (!Model) return;
    if (Model->FileName.empty()) {
        MISaveAsClick();
        return;
    }
    SaveTo(Model->FileName);
}

void TZvControlPanelF::MISaveAsClick() {
    if (!Model) return;
    SDMain.FileName = "*.zvf";
    if (!platform::CurrentHost().RunSaveDialog(SDMain)) return;
    const std::string path = SDMain.FileName;
    std::error_code ec;
    if (fs::exists(path, ec) &&
        platform::CurrentMessageSink().Show("File Exsits", path + " already exists. Overwrite?",
                                            ZvButtons::OkCancel) != ZvAnswer::Ok)
        return;
    if (!SaveTo(path)) return;
    Model->FileName = path;
    ShowFileInCaption(path);
}

void TZvControlPanelF::MIResizeWhenLoadingClick() {
    MIResizeWhenLoading.SetChecked(!MIResizeWhenLoading.Checked);
}

void TZvControlPanelF::MIUndoClick() {
    if (Model && MIUndo.Enabled) Model->Bench->Undo->Undo();
}

void TZvControlPanelF::MIRedoClick() {
    if (Model && MIRedo.Enabled) Model->Bench->Undo->Redo();
}

void TZvControlPanelF::MIAddMeterClick() {
    if (!Model) return;
    std::vector<ZvInstrument*>& meters = Model->Bench->Meters;
    if (meters.size() >= MaxMeters) {
        ShowError("Too many meters");
        return;
    }
    if (!CreateMeter) return;
    const platform::Host& host = platform::CurrentHost();
    const std::string name = "Meter from Main Menu " + host.ShortDate() + " " + host.ShortTime();
    ZvInstrument* meter = CreateMeter(*Model->Bench, name, &Window);
    // The bench owns every instrument, whoever made it.
    if (meter && std::find(meters.begin(), meters.end(), meter) == meters.end())
        Model->Bench->AddMeter(meter);
}

void TZvControlPanelF::MIForCaptureClick() {
    if (!Model) return;
    Model->SetXferSizes(256, 256);
    Model->SetScopeSizes(256, 256);
}

void TZvControlPanelF::MIForWideCaptureClick() {
    if (!Model) return;
    Model->SetXferSizes(400, 256);
    Model->SetScopeSizes(400, 256);
}

void TZvControlPanelF::About1Click() {
    std::unique_ptr<AboutBox> box;
    try {
        box = std::make_unique<AboutBox>();
    } catch (const std::bad_alloc&) {
        ShowFatal("Fault in TZvControlPanelF :: About1Click");
        return;
    }
    box->Window.Caption = "About";
    box->Version.Caption = "Version: Jul 29 2000";
    Centre(box->Window, 415, 237);
    platform::CurrentHost().ShowModal(box->Window);
}

void TZvControlPanelF::SBShowModelBMPClick() {
    if (!Model || Model->BitmapFile.empty() || !ModelDisplay) return;
    const std::string path = InFolder(Model->BitmapFile);
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        ShowError("Cannot open " + path);
        return;
    }
    platform::Form& window = ModelDisplay->Window;
    ModelDisplay->IModelBMP.Load(path);
    int width = 0;
    int height = 0;
    if (BitmapSize(file, width, height)) window.SetSize(width, height + window.FrameHeight);
    window.Caption = "Model for  \"" + Model->Title + "\"";
    window.Show();
}

void TZvControlPanelF::BShowModelTXTClick() {
    if (!Model || Model->TextFile.empty() || !ModelDisplayText) return;
    const std::string path = InFolder(Model->TextFile);
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        ShowError("Cannot open " + path);
        return;
    }
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) {
        line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
        lines.push_back(std::move(line));
    }
    ModelDisplayText->MModelTXT.SetLines(std::move(lines));
    ModelDisplayText->Window.Caption = "More about Model \"" + Model->Title + "\"";
    ModelDisplayText->Window.Show();
}

void TZvControlPanelF::ModelButton1Click() {
    if (Model) Model->ButtonAction();
}
