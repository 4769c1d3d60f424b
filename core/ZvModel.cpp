#include "core/ZvModel.h"

#include "platform/MessageBoxes.h"

#include <exception>
#include <ostream>

const char* const ZvApplicationTitle = "Zelvo--Lamxbook, 2nd Edition";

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
    double t = Bench->NextEventTime();
    Solver->RunUntil(t);
    return Bench->SampleInstruments();
}

void ZvModel::ResetVariables() {
    Bench->ResetVars();
    Solver->Reset();
    StateEquations(-1.0);
}

void ZvModel::Save(std::ostream& file) {
    file << "Application," << ZvApplicationTitle << "\r\n";
    file << "Model," << Title << "\r\n";
    Bench->Save(file);
}
