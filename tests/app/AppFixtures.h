#pragma once
// Small models, instruments and a scripted host for the main window's tests.

#include "app/TZvControlPanelF.h"
#include "core/ZvModel.h"
#include "platform/Host.h"
#include "support/TempFolder.h"

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace apptest {

namespace fs = std::filesystem;

// A scope that samples every Interval of simulated time. After SweepLength samples it either
// holds a pending sweep until the next refresh or, in single-sweep mode, asks the run to stop.
struct FakeScope : ZvInstrument {
    FakeScope(ZvBenchTop* bench, std::string name)
        : ZvInstrument(std::move(name), "Scope", {}), Bench(bench) {
        bench->AddScope(this);
    }
    double NextSampleTime() override { return Bench->Time + Interval; }
    bool Step(double) override {
        ++Steps;
        if (SweepLength > 0 && Steps % SweepLength == 0) {
            if (SingleSweep) return false;
            Pending = true;
        }
        return true;
    }
    bool SweepPending() const override { return Pending; }
    // Its window draws nothing, so every display refresh lets the sweep go.
    void SweepShown() override {
        ++Refreshes;
        Pending = false;
    }
    void ResumeIfStopped() override { ++Resumes; }
    void SaveRecords(std::ostream& file) override {
        file << "Scope," << Name << "," << Setting << "\r\n";
        if (FailWhileSaving) file.setstate(std::ios::badbit);
    }
    void LoadRecord(const ZvFields& fields, const std::string&, bool loadSizes) override {
        if (fields.size() == 3) Setting = fields[2];
        LoadSizes = loadSizes;
        ++Loads;
    }

    ZvBenchTop* Bench;
    double Interval = 1e-4;
    int SweepLength = 0;
    bool SingleSweep = false;
    bool Pending = false;
    bool FailWhileSaving = false;
    int Steps = 0;
    int Refreshes = 0;
    int Resumes = 0;
    int Loads = 0;
    bool LoadSizes = false;
    std::string Setting = "default";
};

struct FakeAnalyzer : ZvInstrument {
    FakeAnalyzer(ZvBenchTop* bench, std::string name) : ZvInstrument(std::move(name), "Xfer", {}) {
        bench->AddXfer(this);
    }
    bool Measuring() const override { return Running; }
    bool Running = false;
};

struct FakeWaveGen : ZvInstrument {
    FakeWaveGen(ZvBenchTop* bench, std::string name)
        : ZvInstrument(std::move(name), "WaveGen", {}) {
        bench->AddWaveGen(this);
    }
};

struct FakeMeter : ZvInstrument {
    FakeMeter(ZvBenchTop* bench, std::string name) : ZvInstrument(std::move(name), "Meter", {}) {
        bench->AddMeter(this);
    }
};

inline const char* const ModeItems[] = {"Tach", "Encoder"};

// One state variable x (dx/dt = Rate), a numeric and a list constant, and the instruments.
class AppModel : public ZvModel {
public:
    explicit AppModel(std::string title) : ZvModel(std::move(title)) {
        Solver = new RK(Bench, 1e-5, this, 4);
        new ZvTimeVar(Bench, "Time", "sec", 0.01, 1.0);
        X = new ZvStateVar(Bench, "x", "", 1, 0, 1, true, 0.5, false);
        Y = new ZvVar(Bench, "y", "", 1, 0, 1, true, false);
        Kp = new ZvConst(Bench, "Kp", "", 1.5, 0, 100);
        Ki = new ZvConst(Bench, "Ki", "", 10, 0, 1000);
        Mode = new ZvConst(Bench, "Mode", "", ModeItems, 2, 0);
        Scope = new FakeScope(Bench, "MainScope");
        Analyzer = new FakeAnalyzer(Bench, "Xfer1");
        WaveGen = new FakeWaveGen(Bench, "WaveGen1");
        BitmapFile = "model.bmp";
        TextFile = "model.txt";
    }
    ~AppModel() override {
        if (Destroyed) *Destroyed = true;
    }
    void StateEquations(double t) override {
        if (Throw) throw std::runtime_error("Floating point division by zero");
        X->Derivative = Blow ? std::numeric_limits<double>::infinity() : 1.0;
        // Not at the reset's evaluation (t < 0), so a reset clears it.
        Y->Value = BlowAlgebraic && t >= 0 ? std::numeric_limits<double>::quiet_NaN() : X->Value;
    }
    void ButtonAction() override { ++ButtonPresses; }

    ZvStateVar* X;
    ZvVar* Y;
    ZvConst* Kp;
    ZvConst* Ki;
    ZvConst* Mode;
    FakeScope* Scope;
    FakeAnalyzer* Analyzer;
    FakeWaveGen* WaveGen;
    bool Blow = false;
    bool BlowAlgebraic = false;
    bool Throw = false;
    int ButtonPresses = 0;
    bool* Destroyed = nullptr;
};

// Makes AppModels under the catalogue's titles and remembers what it was asked for.
struct ModelMaker {
    std::vector<int> Indexes;
    ZvModelFactory Factory() {
        return [this](int index) -> ZvModel* {
            Indexes.push_back(index);
            return new AppModel(ModelTitle(index));
        };
    }
};

// Answers the desktop questions from a script; installs itself for its lifetime.
class ScriptedHost : public platform::Host {
public:
    ScriptedHost() { previous = platform::SetHost(this); }
    ~ScriptedHost() override { platform::SetHost(previous); }
    ScriptedHost(const ScriptedHost&) = delete;
    ScriptedHost& operator=(const ScriptedHost&) = delete;

    int ScreenWidth() const override { return Width; }
    int ScreenHeight() const override { return Height; }
    std::string ShortDate() const override { return "29/07/00"; }
    std::string ShortTime() const override { return "14:05"; }
    std::string ExecutableFolder() const override { return Folder; }
    bool RunOpenDialog(platform::FileDialog& d) override { return Answer(d, OpenDialogs); }
    bool RunSaveDialog(platform::FileDialog& d) override { return Answer(d, SaveDialogs); }
    void ShowModal(platform::Form& form) override { ModalCaptions.push_back(form.Caption); }
    std::string ReadSetting(const std::string& key) const override {
        const auto found = Settings.find(key);
        return found == Settings.end() ? std::string() : found->second;
    }
    void WriteSetting(const std::string& key, const std::string& value) override {
        Settings[key] = value;
    }

    // The preferences kept between sessions, by key.
    std::map<std::string, std::string> Settings;
    int Width = 1280;
    int Height = 1024;
    std::string Folder;
    // Paths the user picks, in order; nullopt (or an empty script) is Cancel.
    std::deque<std::optional<std::string>> OpenDialogs;
    std::deque<std::optional<std::string>> SaveDialogs;
    // The file name fields the dialogs were opened with.
    std::vector<std::string> DialogPresets;
    std::vector<std::string> ModalCaptions;

private:
    bool Answer(platform::FileDialog& d, std::deque<std::optional<std::string>>& script) {
        DialogPresets.push_back(d.FileName);
        if (script.empty()) return false;
        std::optional<std::string> pick = script.front();
        script.pop_front();
        if (!pick) return false;
        d.FileName = *pick;
        return true;
    }
    platform::Host* previous;
};

using ::TempFolder;

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

inline std::string Header(const std::string& modelTitle) {
    return std::string("Application,") + ZvApplicationTitle + "\r\nModel," + modelTitle + "\r\n";
}

} // namespace apptest
