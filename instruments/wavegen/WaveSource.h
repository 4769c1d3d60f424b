#pragma once
// A waveform generator on the bench: the waveform block that drives a model's command or
// disturbance, and its "WaveGen" records. Models read the block's output at every stage; a
// window, when the program shows one, is attached from above and sets the values.

#include "blocks/ZvWave.h"
#include "core/ZvInstrument.h"

#include <iosfwd>
#include <string>

class ZvBenchTop;

class WaveSource : public ZvInstrument {
public:
    // The size its window is designed for: one row of controls.
    static constexpr int DesignWidth = 636;
    static constexpr int DesignHeight = 85;

    // A null name gives "MainWaveGen". The block joins the bench's stage objects here, so it is
    // computed in the order the models create their generators.
    WaveSource(ZvBenchTop* bench, double dutyCycle, double phaseDeg, double offset,
               double amplitude, double freqHz, int waveform, const char* name);

    ZvWave& Wave() { return *Block; }
    const ZvWave& Wave() const { return *Block; }
    // False for the generator that took the default name.
    bool Named() const { return NameGiven; }

    void SaveRecords(std::ostream& file) override;
    void LoadRecord(const ZvFields& fields, const std::string& line, bool loadSizes) override;

private:
    // Owned by the bench as a stage object.
    ZvWave* Block = nullptr;
    const bool NameGiven;
};
