#pragma once
// Named quantities of a model: plottable variables, integrated state variables and the one
// time variable. Each registers itself with its bench, which owns it from then on.

#include <string>
#include <vector>

class ZvBenchTop;

class ZvAbstractVar {
public:
    virtual ~ZvAbstractVar() = default;
    virtual void Reset() { Value = 0.0; }

    double Value = 0.0;
    std::string Name;
    std::string Units;

protected:
    ZvAbstractVar(std::string name, std::string units)
        : Name(std::move(name)), Units(std::move(units)) {}
};

class ZvVar : public ZvAbstractVar {
public:
    ZvVar(ZvBenchTop* bench, std::string name, std::string units, double scale, double offset,
          double displayFactor, bool showOnScope, bool internal);

    double Scale;
    double Offset;
    double DisplayFactor;
    bool ShowOnScope;
    bool Internal;
    bool IsState = false;

protected:
    // For the time variable, which registers through SetTimeVar instead of AddVar.
    ZvVar(std::string name, std::string units, double scale, double offset, double displayFactor,
          bool showOnScope, bool internal);
};

class ZvStateVar : public ZvVar {
public:
    ZvStateVar(ZvBenchTop* bench, std::string name, std::string units, double scale, double offset,
               double displayFactor, bool showOnScope, double initial, bool internal);

    // Copies Initial into Pending; the solver's reset is what restores Value.
    void Reset() override { Pending = Initial; }
    // Forces the value at the end of the current solver step.
    void SetPending(double v) {
        Pending = v;
        PendingSet = true;
    }

    double Derivative = 0.0;
    double Initial;
    double Pending = 0.0;
    bool PendingSet = false;
};

class ZvTimeVar : public ZvVar {
public:
    ZvTimeVar(ZvBenchTop* bench, std::string name, std::string units, double scale,
              double displayFactor);
};

class ZvVarVector {
public:
    void Add(ZvVar* v) { Items.push_back(v); }
    int Count() const { return static_cast<int>(Items.size()); }
    ZvVar* VarAt(int i) const;
    ZvVar* FindByName(const std::string& name) const;
    int CountVisible() const;
    auto begin() const { return Items.begin(); }
    auto end() const { return Items.end(); }

private:
    std::vector<ZvVar*> Items;
};

// "Name (Units)", or the bare name when there are no units.
std::string Label(const ZvVar& var);
std::string Label(const std::string& name, const std::string& units);
