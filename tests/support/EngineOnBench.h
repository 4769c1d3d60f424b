#pragma once
// Puts an instrument's engine on a bench without its window, so the bench samples it at its
// events exactly as it samples the window that would own it.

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

private:
    Engine& engine;
};
