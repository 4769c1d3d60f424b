#pragma once
// The base of every built-in model and the catalogue of the fifteen the user can choose.

#include "core/ZvBenchTop.h"
#include "core/ZvSolver.h"

#include <iosfwd>
#include <string>
#include <vector>

// One part of a model's loop as a block diagram draws it: a block, a state, an equation or a
// generator, with the names of the parts whose outputs it reads.
struct ZvDiagramPart {
    std::string Name;
    // "state", "equation", "generator", "excitation" or a block kind ("lowpass1", "pi", ...).
    std::string Kind;
    // What the part computes, as the model's author wrote it (a formula or a block's parameters).
    std::string Text;
    // Names of other parts in the same diagram; constants are left out.
    std::vector<std::string> Inputs;
};

// Written into every workbench file and checked when one is loaded.
extern const char* const ZvApplicationTitle;

// Asked when a run blows up.
extern const char* const OverflowQuestion;
// The same report without the question, for tools that cannot ask.
extern const char* const OverflowMessage;

class ZvModel {
public:
    explicit ZvModel(std::string title);
    virtual void ButtonAction() {}
    virtual ~ZvModel();
    ZvModel(const ZvModel&) = delete;
    ZvModel& operator=(const ZvModel&) = delete;
    virtual void StartInstruments() { Bench->StartInstruments(); }
    virtual double GetTime() { return Bench->Time; }
    virtual void StateEquations(double t) = 0;

    // One event of the run loop: run to the next instrument event and sample. False asks the
    // run loop to stop. An event takes at most MaxStepsPerEvent steps.
    bool Advance();
    static constexpr int MaxStepsPerEvent = 1 << 16;
    // The last Advance left a variable infinite or NaN. Algebraic variables count as well as
    // states: a recorded NaN must stop the run, not be reported as a result.
    bool Overflowed() const { return Solver && (!Solver->StatesFinite() || !Bench->VarsFinite()); }
    // The latest time a step still moves the clock forward exactly: beyond it an added step is
    // lost to rounding and simulated time stands still.
    double ClockReach() const;
    bool AnyScopeSweepPending() const { return Bench->AnyScopeSweepPending(); }
    void ResetVariables();
    void RestoreDefaults() { Bench->RestoreDefaults(); }
    void Save(std::ostream& file);
    void LoadRecord(const ZvFields& fields, const std::string& line, bool loadSizes) {
        Bench->LoadRecord(fields, line, loadSizes);
    }

    std::string ButtonCaption;
    std::string FileName;
    std::string BitmapFile;
    std::string TextFile;
    // The model's description in its own words, where it carries one (a model file); the
    // catalogue's are in TextFile.
    std::string Description;
    // The model file the model was read from, as an absolute path; empty for a catalogue model.
    std::string SourceFile;
    // A model file's loop, in the order its file defines it; empty for a catalogue model, whose
    // picture is BitmapFile.
    std::vector<ZvDiagramPart> Diagram;
    std::string Title;
    ZvBenchTop* Bench = nullptr;
    ZvSolver* Solver = nullptr;
};

// The catalogue; defined beside the model classes it creates.
constexpr int ModelCount = 15;
std::string ModelTitle(int index);
// A new model of the class at index, its instruments on its bench and no window, or null after
// the Fatal Error box.
ZvModel* LoadModel(int index);
int FindModel(const std::string& title);
void FillModelList(std::vector<std::string>& list);
