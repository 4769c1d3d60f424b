/*
 * Builds the variables and enters each with its bench on construction. A plain variable goes in
 * through AddVar, a state variable also joins the solver's tables, and the time variable uses
 * SetTimeVar alone. Lookup works on a list of pointers in the order they were added.
 */
#include "core/ZvVar.h"

#include "core/ZvBenchTop.h"
#include "core/ZvSolver.h"
#include "platform/MessageBoxes.h"

ZvVar::ZvVar(std::string name, std::string units, double scale, double offset, double displayFactor,
             bool showOnScope, bool internal)
    : ZvAbstractVar(std::move(name), std::move(units)), Scale(scale), Offset(offset),
      DisplayFactor(displayFactor), ShowOnScope(showOnScope), Internal(internal) {}

ZvVar::ZvVar(ZvBenchTop* bench, std::string name, std::string units, double scale, double offset,
             double displayFactor, bool showOnScope, bool internal)
    : ZvVar(std::move(name), std::move(units), scale, offset, displayFactor, showOnScope,
            internal) {
    bench->AddVar(this);
}

// AddVar runs in the base constructor, when the object is still only a ZvVar: IsState is false and
// Value 0 at that moment.
ZvStateVar::ZvStateVar(ZvBenchTop* bench, std::string name, std::string units, double scale,
                       double offset, double displayFactor, bool showOnScope, double initial,
                       bool internal)
    : ZvVar(bench, std::move(name), std::move(units), scale, offset, displayFactor, showOnScope,
            internal),
      Initial(initial) {
    Value = initial;
    IsState = true;
    // The solver must exist before the first state variable; without one the variable is known to
    // the bench but not integrated.
    ZvSolver* solver = bench->Solver;
    if (!solver) {
        ShowFatal("Solver not initializated when statevar added");
        return;
    }
    solver->AddStateVar(this);
}

ZvTimeVar::ZvTimeVar(ZvBenchTop* bench, std::string name, std::string units, double scale,
                     double displayFactor)
    : ZvVar(std::move(name), std::move(units), scale, 0.0, displayFactor, false, false) {
    bench->SetTimeVar(this);
}

ZvVar* ZvVarVector::VarAt(int i) const {
    if (i < 0 || i >= Count()) {
        ShowError("Internal Error ZvVarVector.VarAt failed");
        return nullptr;
    }
    return Items[i];
}

// With duplicate names the first added wins; an unknown name gives null without a message.
ZvVar* ZvVarVector::FindByName(const std::string& name) const {
    for (ZvVar* v : Items)
        if (v->Name == name) return v;
    return nullptr;
}

// Not a bound for VarAt, whose index counts internal variables too.
int ZvVarVector::CountVisible() const {
    int n = 0;
    for (ZvVar* v : Items)
        if (!v->Internal) ++n;
    return n;
}

std::string Label(const ZvVar& var) {
    return Label(var.Name, var.Units);
}

std::string Label(const std::string& name, const std::string& units) {
    return units.empty() ? name : name + " (" + units + ")";
}
