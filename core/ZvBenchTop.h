#pragma once
// The workbench of one model: owns its variables, constants, stage objects, instruments and
// undo history, holds simulated time, and applies operations to all of them at once. Windows
// are no business of the bench: they are attached to its instruments from above.

#include "core/ZvConst.h"
#include "core/ZvConstForms.h"
#include "core/ZvInstrument.h"
#include "core/ZvLibraryClass.h"
#include "core/ZvUndo.h"
#include "core/ZvVar.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

class ZvSolver;

// The one report of a load's refused meters, for refused of them.
std::string TooManyMetersMessage(std::size_t refused);

class ZvBenchTop {
public:
    ZvBenchTop();
    virtual ~ZvBenchTop();
    ZvBenchTop(const ZvBenchTop&) = delete;
    ZvBenchTop& operator=(const ZvBenchTop&) = delete;
    virtual ZvVar* VarAt(int i) { return Vars.VarAt(i); }

    // Registration, called by the constructors of the registered objects.
    void AddVar(ZvVar* v);
    void AddConst(ZvConst* c);
    void SetTimeVar(ZvTimeVar* tv);
    void AddSolver(ZvSolver* s);
    // Every change of StageObjects goes through here: the version tells a solver its compiled
    // stage must be checked against the list again.
    void AddStageObject(ZvLibraryClass* o) {
        StageObjects.push_back(o);
        ++StageListVersion;
    }
    void AddScope(ZvInstrument* i) { Scopes.push_back(i); }
    void AddXfer(ZvInstrument* i) { Xfers.push_back(i); }
    void AddMeter(ZvInstrument* i) { Meters.push_back(i); }
    void AddWaveGen(ZvInstrument* i) { WaveGens.push_back(i); }

    double GetTime() const { return Time; }
    void AdvanceTime(double h) { Time += h; }
    ZvTimeVar* GetTimeVar() const { return TimeVar; }
    void EvaluateStageObjects(double t) {
        for (ZvLibraryClass* o : StageObjects)
            o->Calc(t);
    }
    double NextEventTime();
    bool SampleInstruments();
    bool AnyScopeSweepPending() const;
    bool AnyAnalyzerRunning() const;
    // Where nothing draws, a completed sweep is shown at once and acquisition goes on.
    void ReleaseSweeps();
    // False when a variable holds an infinity or NaN. Every variable an instrument or the
    // command line can record is one of these, so this covers all of them; it is a short loop
    // over the registered list, cheap enough for once per event.
    bool VarsFinite() const;

    void StartInstruments();

    void ResetVars();
    void RestoreDefaults();
    // Sets c from text as ZvConst::SetFromText does (messages, undo record, ParametersSaved),
    // then shows c's resulting value in every view of it. Every change of a constant from
    // text (grid, adjust dialog, workbench file, command line) comes through here.
    void SetConstantFromText(ZvConst& c, const std::string& text);
    // Every view of c (its row in each constants grid, its adjust dialog) shows c's
    // ValueText, whatever changed it.
    void ShowConstantValue(const ZvConst& c);
    // The views of the constants other than their adjust dialogs (the scopes' constants
    // grids), installed by whoever shows them.
    std::function<void(const ZvConst&)> ShowInConstantViews;

    void Save(std::ostream& file);
    void LoadRecord(const ZvFields& fields, const std::string& line, bool loadSizes);
    void RecordsLoaded();

    ZvUndo* Undo;
    bool ParametersSaved = true;
    ZvSolver* Solver = nullptr;
    double Time = 0.0;
    // The time of the solver stage being evaluated, for what the equations read that is a
    // function of time (the analyzer's sine); Time stays the step's start meanwhile.
    double StageTime = 0.0;
    std::vector<ZvInstrument*> WaveGens;
    std::vector<ZvInstrument*> Meters;
    std::vector<ZvInstrument*> Scopes;
    std::vector<ZvInstrument*> Xfers;
    std::vector<ZvLibraryClass*> StageObjects;
    std::uint64_t StageListVersion = 0;
    ZvTimeVar* TimeVar = nullptr;
    ZvVarVector Vars;
    ZvConstVector Consts;

    // Creates the meter a "Meter" record names; set by whoever knows the meter class. Returns
    // null when no meter can be created: the bench then reports "Too many meters" once, for all
    // the meters refused, when the records are loaded.
    std::function<ZvInstrument*(ZvBenchTop& bench, const std::string& name)> CreateMeter;
    // The meters the records of the current load named but CreateMeter could not make.
    std::unordered_set<std::string> RefusedMeters;

    // The constants' adjust dialogs, installed by the application; none on a bare bench.
    std::unique_ptr<ZvConstForms> ConstForms;
};
