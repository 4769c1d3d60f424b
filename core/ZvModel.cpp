#include "core/ZvModel.h"

#include "platform/MessageBoxes.h"

#include <cmath>
#include <exception>
#include <limits>
#include <ostream>

const char* const ZvApplicationTitle = "Zelvo--Lamxbook, 2nd Edition";

#define ZV_OVERFLOW_TEXT                                                                           \
    "An overflow occurred, posibly because the state equation solver became unstable.\nThe "       \
    "model will be automatically stopped.  Also, it is recommended that you reset the state "      \
    "variables."
const char* const OverflowQuestion = ZV_OVERFLOW_TEXT "\n\nReset Variables?";
const char* const OverflowMessage = ZV_OVERFLOW_TEXT;
#undef ZV_OVERFLOW_TEXT

ZvModel::ZvModel(std::string title) : Title(std::move(title)) {
    try {
        Bench = new ZvBenchTop;
    } catch (const std::exception&) {
        ShowFatal("Fault in ZvModel :: ZvModel");
    }
}

ZvModel::~ZvModel() {
    delete Bench;
    delete Solver;
}

bool ZvModel::Advance() {
    // However far off the next wanted sample is (a huge interval from a damaged file, or
    // nothing wanting one), the run loop gets its next turn soon. A long wait takes several
    // events of the same steps: instruments called before they are due take nothing, so the
    // results are those of one long event.
    const double next = Bench->NextEventTime();
    const double step = Solver->FixedStep();
    const double bound = Bench->Time + MaxStepsPerEvent * step;
    Solver->RunUntil(step > 0 && bound < next ? bound : next);
    return Bench->SampleInstruments();
}

double ZvModel::ClockReach() const {
    const double step = Solver ? Solver->FixedStep() : 0.0;
    return step > 0 ? std::ldexp(step, 52) : std::numeric_limits<double>::infinity();
}

void ZvModel::ResetVariables() {
    Bench->ResetVars();
    Solver->Reset();
    StateEquations(-1.0);
}

void ZvModel::Save(std::ostream& file) {
    file << "Application," << ZvApplicationTitle << "\r\n";
    file << "Model," << Title << "\r\n";
    // A model read from a file names it right after its title, so that a load can read it
    // again; a catalogue model's file has no such record.
    if (!SourceFile.empty()) file << "ModelFile," << SourceFile << "\r\n";
    Bench->Save(file);
}
