#pragma once
// Puts an instrument's engine on a bench without its window, so the bench samples it at its
// events exactly as it samples the window that would own it. A display refresh takes what a
// scope's engine acquired as a window's would, drawing nothing.

#include "core/ZvBenchTop.h"
#include "core/ZvInstrument.h"

#include <type_traits>

template <class Engine> class EngineOnBench : public ZvInstrument {
public:
    explicit EngineOnBench(Engine& engine) : ZvInstrument("engine"), engine(engine) {}
    double NextSampleTime() override { return engine.NextSampleTime(); }
    bool Step(double t) override {
        if constexpr (std::is_void_v<decltype(engine.Step(t))>) {
            engine.Step(t);
            return true;
        } else {
            return engine.Step(t);
        }
    }
    void UpdateDisplay() override {
        if constexpr (requires { engine.Drawn(); }) engine.Drawn();
    }
    bool SweepPending() const override {
        if constexpr (requires { engine.SweepToDraw; }) return engine.SweepToDraw;
        return false;
    }
    void ResumeIfStopped() override {
        if constexpr (requires { engine.ResumeIfStopped(); }) engine.ResumeIfStopped();
    }

private:
    Engine& engine;
};
