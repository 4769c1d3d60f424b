#pragma once

// A stage object: evaluated by the bench at every solver stage, after the model's equations.
class ZvLibraryClass {
public:
    virtual void Calc(double) {}
    virtual ~ZvLibraryClass() = default;
};
