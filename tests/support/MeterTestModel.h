#pragma once
// A small model whose variables follow signals computed in its equations; "Meter" records put
// meters on its bench.

#include "core/ZvBenchTop.h"
#include "core/ZvVar.h"
#include "instruments/meter/MeterMeasurement.h"
#include "support/RecordingSink.h"
#include "support/TestModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <string>

constexpr double Rpm = 9.549296748407162;
constexpr double TwoPi = 6.2831852;

// offset + amplitude * sin(2 pi f t + phase)
inline std::function<double(double)> Sine(double amplitude, double freq, double phase = 0,
                                          double offset = 0) {
    return [=](double t) { return offset + amplitude * std::sin(TwoPi * freq * t + phase); };
}

inline std::function<double(double)> Constant(double v) {
    return [v](double) { return v; };
}

class MeterTestModel : public TestModel {
public:
    MeterTestModel() {
        Cmd = new ZvVar(Bench, "Cmd", "RPM", 100, 0, Rpm, true, false);
        Vel = new ZvVar(Bench, "Vel", "RPM", 100, 0, Rpm, true, false);
        Hidden = new ZvVar(Bench, "Hidden", "A", 1, 0, 1, false, true);
        Cur = new ZvVar(Bench, "Cur", "A", 1, 0, 1, true, false);
        Equations = [this](double t) {
            if (CmdSignal) Cmd->Value = CmdSignal(t);
            if (VelSignal) Vel->Value = VelSignal(t);
            if (CurSignal) Cur->Value = CurSignal(t);
        };
        Bench->CreateMeter = MeterRecordFactory();
    }
    void RunUntil(double t) {
        while (Bench->Time < t)
            Advance();
    }

    ZvVar* Cmd;
    ZvVar* Vel;
    ZvVar* Hidden;
    ZvVar* Cur;
    std::function<double(double)> CmdSignal;
    std::function<double(double)> VelSignal;
    std::function<double(double)> CurSignal;
};

// The workbench reader's view of one record: fields split at commas, and the raw line.
inline ZvFields FieldsOf(const std::string& line) {
    ZvFields fields;
    std::string field;
    for (char c : line) {
        if (c == '\r' || c == '\n') continue;
        if (c == ',') {
            fields.push_back(field);
            field.clear();
        } else {
            field += c;
        }
    }
    if (!field.empty()) fields.push_back(field);
    return fields;
}

// Every line of text as a record of a workbench file, the sizes loaded.
inline void LoadText(ZvBenchTop& bench, const std::string& text) {
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        bench.LoadRecord(FieldsOf(line), line + "\n", true);
    bench.RecordsLoaded();
}

inline std::string SavedText(ZvInstrument& meter) {
    std::ostringstream out;
    meter.SaveRecords(out);
    return out.str();
}

// A fixture with the model and the messages its meters report; MeterCount starts at zero, so
// meters are placed as the program's first ones are.
class MeterTest : public ::testing::Test {
protected:
    void SetUp() override { MeterMeasurement::MeterCount = 0; }
    // The bench owns the meter.
    MeterMeasurement* NewMeasurement(const std::string& name = "M1") {
        return new MeterMeasurement(*Model.Bench, name);
    }

    RecordingSink Sink;
    MeterTestModel Model;
};
