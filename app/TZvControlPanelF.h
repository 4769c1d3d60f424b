#pragma once
// The main window: holds the current model, runs it from idle time, switches models, and
// reaches the file, undo, meter, window and help commands. Pixels and event delivery belong
// to the toolkit; everything else is here.

#include "app/TZvAdjustF.h"
#include "app/ZvPreferences.h"
#include "app/ZvSmallWindows.h"
#include "app/ZvWorkbenchFile.h"
#include "core/ZvModel.h"
#include "instruments/meter/MeterMeasurement.h"
#include "platform/Controls.h"
#include "platform/Form.h"
#include "platform/Host.h"
#include "windows/ZvBenchWindows.h"

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>

class TZvControlPanelF : public ZvRecordTarget {
public:
    // Creates a meter named name on the bench of windows, with its window open on its set-up
    // page; null when none can be created.
    using MeterFactory =
        std::function<ZvInstrumentWindow*(ZvBenchWindows& windows, const std::string& name)>;

    static constexpr int MaxMeters = MeterMeasurement::MaxMetersPerBench;
    // How long one idle call runs events: long enough to keep the machine busy, short enough
    // that input and the 100 ms display timer are served on time.
    static constexpr int IdleBudgetMicroseconds = 8000;
    static constexpr int MaxRecentFiles = static_cast<int>(prefs::MaxRecentFiles);

    // Model files are listed and opened only with a modelFileReader.
    explicit TZvControlPanelF(ZvModelFactory modelFactory = LoadModel,
                              MeterFactory meterFactory = nullptr,
                              ZvModelFileReader modelFileReader = nullptr);
    ~TZvControlPanelF() override;
    TZvControlPanelF(const TZvControlPanelF&) = delete;
    TZvControlPanelF& operator=(const TZvControlPanelF&) = delete;

    void FormCreate();
    // The file named on the command line, once the window is up: loaded as File > Load loads
    // a chosen file.
    void OpenAtStart(const std::string& path);
    // False keeps the application open.
    bool FormCloseQuery();

    void SetModel(ZvModel* model);
    bool QueryDiscardChanges();
    void FillScreen();
    std::string ExecutableFolder() const;

    // One unit of idle work, due whenever the event loop falls idle; true asks for another
    // call at once, false for one after the next event.
    bool AppIdle();
    void Timer1Timer();
    void TSplashTimer();
    void SBRunClick();
    void SBStopClick();
    void ModelCmBClick();
    // Enter in the model list; the key is consumed.
    void ModelCmBEnter();

    void LoadFromFile(const std::string& path);
    bool ReadRecords(std::istream& file, bool loadSizes);

    void MILoadClick();
    // File > Open Model: a model file the user chooses replaces the model as the model list
    // does; a wrong file is reported in one box and changes nothing.
    void MIOpenModelClick();
    bool OpenModelFile(const std::string& path);
    void MIRestoreDefaultsClick();
    void MIResetVariablesClick();
    void MISaveClick();
    void MISaveAsClick();
    void MIResizeWhenLoadingClick();
    // File > Recent Workbenches, entry index: asks first when constants have changed, since
    // the file replaces them.
    void OpenRecent(int index);
    void MIUndoClick();
    void MIRedoClick();
    void MIAddMeterClick();
    void MIFillScreenClick() { FillScreen(); }
    void MIForCaptureClick();
    void MIForWideCaptureClick();
    void MIAxisLabelsClick();
    // File > Quit: closes the main window as its close button does.
    void MIQuitClick();
    void MIManualClick();
    void About1Click();
    void SBShowModelBMPClick();
    void BShowModelTXTClick();
    void ModelButton1Click();

    // Newest first.
    const std::vector<std::string>& RecentFiles() const { return Recent; }

    ZvModel* CurrentModel() override { return Model; }
    // The current model's windows; null without a model.
    ZvBenchWindows* CurrentWindows() { return Windows.get(); }
    // Index ModelCount + k is the k-th model file of the model list.
    bool ChangeModel(int index) override;
    std::unique_ptr<ZvModel> ReadFileModel(const std::string& path,
                                           std::vector<std::string>& errors) override;
    bool ReplaceModel(std::unique_ptr<ZvModel> model) override;

    // A model file of the model list.
    struct ModelFileEntry {
        std::string Title;
        std::string Path;
    };
    // The entries after the catalogue's, in the list's order.
    const std::vector<ModelFileEntry>& ModelFiles() const { return FileEntries; }

    // The idle call's clock in microseconds, read every IdleClockEvery events: a single event
    // can be one solver step. Tests give a clock of their own.
    std::function<std::int64_t()> IdleClock;
    int IdleClockEvery = 16;

    platform::Form Window;

    platform::Button SBRun;
    platform::Button SBStop;
    platform::ButtonGroup RunGroup{1};
    platform::Label Label1;
    platform::Label LTime;
    platform::ComboBox ModelCmB;
    platform::Button SpeedButton1;
    platform::Button SBSave;
    platform::Button SBUndo;
    platform::Button SBRedo;
    platform::Button SBShowModelBMP;
    platform::Button BShowModelTXT;
    platform::Button ModelButton1;
    platform::Timer Timer1;
    platform::Timer TSplash;
    platform::FileDialog ODMain;
    platform::FileDialog SDMain;
    platform::FileDialog ODModel;

    platform::MenuItem MIFile;
    platform::MenuItem MILoad;
    platform::MenuItem MIOpenModel;
    platform::MenuItem MIRestoreDefaults;
    platform::MenuItem MIResetVariables;
    platform::MenuItem MISave;
    platform::MenuItem MISaveAs;
    platform::MenuItem MIResizeWhenLoading;
    // A submenu: its entries are visible while they hold a file.
    platform::MenuItem MIRecent;
    platform::MenuItem MIRecentFiles[MaxRecentFiles];
    platform::MenuItem MIUndoMenu;
    platform::MenuItem MIUndo;
    platform::MenuItem MIRedo;
    platform::MenuItem MIMeter;
    platform::MenuItem MIAddMeter;
    platform::MenuItem MIWindow;
    platform::MenuItem MIFillScreen;
    platform::MenuItem MIForCapture;
    platform::MenuItem MIForWideCapture;
    // Checked: the scopes and analyzers number their axes. Kept in the user's settings.
    platform::MenuItem MIAxisLabels;
    platform::MenuItem MIQuit;
    platform::MenuItem MIHelp;
    // The README, in a text window.
    platform::MenuItem MIManual;
    platform::MenuItem About1;

    // The small windows the main window fills and shows.
    std::unique_ptr<TZvModelDisplayF> ModelDisplay;
    std::unique_ptr<TZvModelDisplayTextF> ModelDisplayText;
    std::unique_ptr<TZvSplashF> Splash;
    std::unique_ptr<TZvModelDisplayTextF> Manual;
    // Closes the main window; the toolkit sets it.
    std::function<void()> Quit;

private:
    // Every scope and analyzer of the model as MIAxisLabels says.
    void ShowAxisLabels();
    void PressRun();
    void PressStop();
    void MirrorUndo(const ZvUndo& history);
    void ShowTitle(const std::string& title);
    bool SaveTo(const std::string& path);
    void ShowFileInCaption(const std::string& path);
    std::string InFolder(const std::string& name) const;
    bool Load(const std::string& path, ZvLoadReport* report = nullptr);
    // A file the user loaded or saved: first in the recent list, its folder the dialogs' next.
    void RememberFile(const std::string& path);
    void MirrorRecent();
    void RememberLayout();
    void RestoreLayout();

    // Deletes the model, its windows first.
    void DropModel();
    // The model files of the user's and the installed model folders, after the titles.
    void ListModelFiles(std::vector<std::string>& titles);
    // A model file read, or null after one box with every reason.
    std::unique_ptr<ZvModel> ReadReported(const std::string& path);

    ZvModel* Model = nullptr;
    std::unique_ptr<ZvBenchWindows> Windows;
    ZvModelFactory CreateModel;
    MeterFactory CreateMeter;
    ZvModelFileReader ReadModel;
    std::vector<ModelFileEntry> FileEntries;
    std::vector<std::string> Recent;
    // The user already agreed to lose the unsaved changes for the load under way.
    bool DiscardAgreed = false;
};
