#pragma once
// The waveform generator window: the controls that set the waveform of a WaveSource, a
// model's command or disturbance. It keeps the source's "Display" record.

#include "blocks/ZvWave.h"
#include "instruments/wavegen/WaveSource.h"
#include "platform/Controls.h"
#include "platform/Host.h"
#include "windows/ZvInstrumentWindow.h"

#include <string>

class TZvWaveGenF : public ZvInstrumentWindow {
public:
    void Announce() override { platform::AnnounceForm(*this); }
    // Shows the source's values; the caption names a generator that was given a name.
    TZvWaveGenF(WaveSource& source, platform::Form* owner);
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

    // A record of the source's values was applied, or a file's records all were (fields
    // empty): the controls show the values.
    void EngineRecordLoaded(const ZvFields& fields) override;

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

    WaveSource& Source;
    ZvWave* const Wave;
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
    // The control of the record key shows its value, or every control with no key.
    void ShowValues(const std::string& key = {});
};
