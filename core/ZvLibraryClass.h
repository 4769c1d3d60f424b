#pragma once

// A stage object: evaluated by the bench at every solver stage, after the model's equations.
class ZvLibraryClass {
public:
    virtual void Calc(double) {}
    // A sample clock's period; 0 for anything that is not one. Never called in a stage.
    virtual double SamplePeriod() const { return 0; }
    virtual ~ZvLibraryClass() = default;
};
