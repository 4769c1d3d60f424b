#pragma once
// The waveform generator window: the controls that set a model's command or disturbance
// waveform, and the "WaveGen" workbench records. The block it creates belongs to the bench
// as a stage object; the window belongs to the bench as an instrument.

#include "blocks/ZvWave.h"
#include "core/ZvInstrument.h"
#include "platform/Host.h"
#include "platform/Controls.h"

#include <string>

class ZvBenchTop;

class TZvWaveGenF : public ZvInstrument {
public:
    void Announce() override { platform::AnnounceForm(*this); }
    // A null name gives "MainWaveGen" and the plain caption.
    TZvWaveGenF(platform::Form* owner, double dutyCycle, double phaseDeg, double offset,
                double amplitude, double freqHz, int waveform, const char* name, ZvBenchTop* bench);
    // The controls' events call back into this object.
    TZvWaveGenF(const TZvWaveGenF&) = delete;
    TZvWaveGenF& operator=(const TZvWaveGenF&) = delete;

    void SetAmplitude(double v);
    void SetFreqHz(double v);
    void SetOffset(double v);
    void SetPhaseDeg(double v);
    void SetDutyCycle(double v);
    void SetWaveform(int i);
    double GetAmplitude() const { return Wave->GetAmplitude(); }
    double GetFreqHz() const { return Wave->GetFreqHz(); }
    double GetOffset() const { return Wave->GetOffset(); }
    double GetPhaseDeg() const { return Wave->GetPhaseDeg(); }
    double GetDutyCycle() const { return Wave->GetDutyCycle(); }
    int GetWaveform() const { return Wave->GetWaveform(); }
    // The value the block computed at the last stage; models read it in their equations.
    double Output() const { return Wave->Out; }

    void SaveRecords(std::ostream& file) override;
    void LoadRecord(const ZvFields& fields, const std::string& line, bool loadSizes) override;

    // Event handlers, bound to the controls by the constructor.
    void CmBWaveformChange();
    void CmBWaveformDblClick();
    void EFreqHzExit();
    void EAmplitudeExit();
    void EOffsetExit();
    void EPhaseDegExit();
    void EDutyCycleExit();
    void SBFreqDownClick();
    void SBFreqUpClick();
    void SBAmplitudeDownClick();
    void SBAmplitudeUpClick();
    void SBOffsetDownClick();
    void SBOffsetUpClick();
    void SBPhaseDownClick();
    void SBPhaseUpClick();
    void SBDutyCycleDownClick();
    void SBDutyCycleUpClick();
    void BAmpSignClick();
    void BOffsetSignClick();
    void BPhaseClick();
    // The user's close box: always refused.
    bool FormCloseQuery();

    static constexpr int WaveformRowsShown = 10;

    ZvWave* Wave = nullptr;
    platform::Form* Owner;

    platform::Label LWaveform;
    platform::ComboBox CmBWaveform;
    platform::Label LFreqHz;
    platform::Edit EFreqHz;
    platform::Label LAmplitude;
    platform::Edit EAmplitude;
    platform::Label LOffset;
    platform::Edit EOffset;
    platform::Label LPhaseDeg;
    platform::Edit EPhaseDeg;
    platform::Label LDutyCycle;
    platform::Edit EDutyCycle;
    platform::Button SBFreqDown;
    platform::Button SBFreqUp;
    platform::Button SBAmplitudeDown;
    platform::Button SBAmplitudeUp;
    platform::Button SBOffsetDown;
    platform::Button SBOffsetUp;
    platform::Button SBPhaseDown;
    platform::Button SBPhaseUp;
    platform::Button SBDutyCycleDown;
    platform::Button SBDutyCycleUp;
    platform::Button BAmpSign;
    platform::Button BOffsetSign;
    platform::Button BPhase;

private:
    void SetUpControls();
    void ShowValues();
};
