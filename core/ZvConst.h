#pragma once
// An adjustable model constant: numeric with limits, or one text out of a fixed list. Every
// change through the recorded setters goes into the bench's undo history.

#include "core/ZvUndo.h"
#include "core/ZvVar.h"

#include <string>
#include <type_traits>
#include <vector>

class ZvConst : public ZvAbstractVar, public ZvUndoable {
public:
    ZvConst(ZvBenchTop* bench, std::string name, std::string units, double defaultValue,
            double limitA, double limitB);
    // Integer literals must not pick the list constructor (a literal 0 is a null item table).
    template <class D, class A, class B>
    requires(std::is_arithmetic_v<D>&& std::is_arithmetic_v<A>&& std::is_arithmetic_v<B>)
        ZvConst(ZvBenchTop* bench, std::string name, std::string units, D defaultValue, A limitA,
                B limitB)
        : ZvConst(bench, std::move(name), std::move(units), static_cast<double>(defaultValue),
                  static_cast<double>(limitA), static_cast<double>(limitB)) {}
    ZvConst(ZvBenchTop* bench, std::string name, std::string units, const char* const* items,
            int count, int defaultIndex);

    void SetValue(double v);
    void SetValueQuiet(double v);
    void SetIndex(int i);
    void SetIndexQuiet(int i);
    void SetFromText(const std::string& text);
    void RestoreDefault();
    void StepUp();
    void StepDown();
    void NudgeUp();
    void NudgeDown();
    void DinkyNudgeUp();
    void DinkyNudgeDown();
    void ChangeSign();
    void SetNearZero();
    bool IsAtMax() const;
    bool IsAtMin() const;
    // Read at every solver stage: clears the flag only when it is set, so the common case
    // is a load, not a store.
    bool TakeChanged() {
        if (!Changed) return false;
        Changed = false;
        return true;
    }

    void Undo(const ZvUndoStruct& record) override;
    void Redo(const ZvUndoStruct& record) override;

    double Min = 0.0;
    double Max = 0.0;
    bool IsList = false;
    const char* const* Items = nullptr;
    int ItemCount = 0;
    int Index = 0;
    bool IsNumeric = false;
    bool Changed = false;
    int DefaultIndex = 0;
    double DefaultValue = 0.0;
    ZvBenchTop* Bench;
    std::string ValueText;

private:
    // Applies a stepped value: the zero case jumps to fraction of the limit in the direction.
    void StepNumeric(double (*positive)(double), double (*negative)(double), double fraction,
                     bool up);
    void Replay(const ZvUndoStruct& record, int slot);
};

class ZvConstVector {
public:
    void Add(ZvConst* c) { Items.push_back(c); }
    int Count() const { return static_cast<int>(Items.size()); }
    ZvConst* ConstAt(int i) const;
    ZvConst* FindByName(const std::string& name) const;
    auto begin() const { return Items.begin(); }
    auto end() const { return Items.end(); }

private:
    std::vector<ZvConst*> Items;
};
