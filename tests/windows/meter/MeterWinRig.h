#pragma once
// Meter windows on a MeterTestModel's bench, made as the desktop makes them: one for each
// meter, those a file's "Meter" records create included. Declared after its model, so the
// windows go before the meters they show.

#include "support/MeterTestModel.h"
#include "windows/meter/TZvMeterF.h"

#include <memory>
#include <string>
#include <vector>

class MeterWindows {
public:
    explicit MeterWindows(ZvBenchTop& bench) : bench(bench) {
        auto create = std::move(bench.CreateMeter);
        if (!create) return;
        bench.CreateMeter = [this, create](ZvBenchTop& b, const std::string& name) {
            ZvInstrument* made = create(b, name);
            if (made) Attach(static_cast<MeterMeasurement&>(*made));
            return made;
        };
    }
    MeterWindows(const MeterWindows&) = delete;
    MeterWindows& operator=(const MeterWindows&) = delete;

    TZvMeterF* Attach(MeterMeasurement& m) {
        windows.push_back(std::make_unique<TZvMeterF>(m, nullptr));
        return windows.back().get();
    }
    // A new meter on the bench, with its window.
    TZvMeterF* New(const std::string& name = "M1") {
        return Attach(*new MeterMeasurement(bench, name));
    }
    // The window of the bench's meter i.
    TZvMeterF* At(std::size_t i) const {
        return dynamic_cast<TZvMeterF*>(bench.Meters.at(i)->AttachedWindow());
    }

private:
    ZvBenchTop& bench;
    std::vector<std::unique_ptr<TZvMeterF>> windows;
};

// MeterTest with a window on every meter.
class MeterWinTest : public MeterTest {
protected:
    TZvMeterF* NewMeter(const std::string& name = "M1") { return Windows.New(name); }

    MeterWindows Windows{*Model.Bench};
};
