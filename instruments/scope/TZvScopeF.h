#pragma once
// The scope window's engine: one channel per visible variable of the bench, the sample rings,
// the per-sample state machine that fills screens and the trigger that starts them. The
// drawing and the window's controls work on the public state kept here.

#include "core/ZvInstrument.h"
#include "instruments/scope/ZvTrigger.h"
#include "platform/Controls.h"

#include <array>
#include <string>
#include <vector>

class ZvBenchTop;
class ZvChannel;
class ZvTimeChannel;

struct ZvColourEntry {
    const char* Name;
    int Colour; // 0x00BBGGRR
};

class TZvScopeF : public ZvInstrument {
public:
    // Values of AcquireState.
    enum { Stopped = 0, Acquiring = 1, WaitingForTrigger = 2 };
    static constexpr int MaxShowing = 8;
    // Drawing area used until a window reports its real size.
    static constexpr int DefaultScreenWidth = 400;
    static constexpr int DefaultScreenHeight = 320;
    static constexpr int LampLime = 0x00FF00;
    static constexpr int LampSilver = 0xC0C0C0;

    // A null trigger makes the scope create its own; a trigger handed in becomes the scope's.
    TZvScopeF(platform::Form* owner, ZvTrigger* trigger, int pointsPerScreen, int requestedHistory,
              std::string name, ZvBenchTop* bench);
    ~TZvScopeF() override;
    TZvScopeF(const TZvScopeF&) = delete;
    TZvScopeF& operator=(const TZvScopeF&) = delete;

    double NextSampleTime() override;
    bool Step(double t) override;
    void UpdateDisplay() override;
    bool SweepPending() const override { return SweepToDraw; }
    void ResumeIfStopped() override;

    // A bare variable name; the time channel is searched first.
    ZvChannel* FindChannel(const std::string& name) const;
    static std::string ChannelLabel(const ZvChannel* channel);
    // Gives display ranks 0, 1, ... to showing channels in array order and hides any beyond
    // the eighth.
    void AssignColours();
    // Colour of channel i by its display rank; -1 when it is not showing.
    int ChannelColour(int i) const;

    void SetTriggerChannel(const std::string& name);
    void SetTriggerLevel(double level);
    void SetTriggerPosition(double percent);
    void SetAutoMode();
    void SetContinuousMode();
    void SetNormalMode();
    void SetRollMode(bool on);
    // Without re-arm, as a workbench file restores it; the trigger's own setter re-arms.
    void SetPosSlope(bool on);
    void SetInitDelay(bool on);
    void SetTInitDelay(double seconds);
    void SetCountEvents(bool on);
    void SetNumEvents(int n);
    void SetDelayAfter(bool on);
    void SetTDelayAfter(double seconds);
    void SetSingleShot(bool on);
    // Horizontal scale of the time channel, in seconds per division; restarts the timebase.
    void SetTimeScale(double secondsPerDivision);

    // Gives every channel the drawing area's size, then restarts the timebase.
    void Relayout();
    void ResetTimebase();
    void StartScreen(double percent);
    bool StoreSample(bool toScreen);
    void ClearPostTrigger(double fraction);
    bool ScreenFull() const { return (ScreenIndex + 1) % Length == ScreenStart; }

    // Drawing on the window's canvas, called by UpdateDisplay.
    void DrawBackground();
    void DrawTraces(int fromSlot, int toSlot);
    void ShowCursorReadouts();
    // Keep the window's controls in step with the settings.
    void FillWindowLists();
    void UpdateTriggerControls();
    void ShowTriggerPosition(double percent);

    platform::Form* Owner;
    ZvBenchTop* Bench;
    std::vector<ZvChannel*> Channels;
    int ChannelCount = 0;
    ZvTimeChannel* TimeChannel = nullptr;
    ZvTrigger* Trigger;
    int HistoryIndex = 0;
    int ScreenStart = 0;
    int ScreenIndex = 0;
    int HistoryLength = 0;
    int Length = 0;
    int AcquireState = WaitingForTrigger;
    double NextSampleAt = 0;
    double SampleInterval = 0;
    int HorizontalDivisions = 10;
    int VerticalDivisions = 8;
    double ContinuousPosition = 0;
    double RollFraction = 0.01;
    bool Redraw = true;
    int LastDrawn = 0;
    platform::CheckBox CBSingleShot;

    // A screen has filled since the last display update; the run loop waits for it.
    bool SweepToDraw = false;
    int ScreenWidth = DefaultScreenWidth;
    int ScreenHeight = DefaultScreenHeight;
    std::array<ZvColourEntry, MaxShowing> ColourTable = {{{"Blk", 0x000000},
                                                          {"Blue", 0xFF0000},
                                                          {"Mrn", 0x000080},
                                                          {"Teal", 0x808000},
                                                          {"Red", 0x0000FF},
                                                          {"Purp", 0x800080},
                                                          {"Grn", 0x008000},
                                                          {"Gray", 0x808080}}};
    // Display rank of each channel among the showing ones, -1 when not showing.
    std::vector<int> DisplayRank;
    int TriggerLampColour = LampLime;
    // Shared by all scopes: updates left before the lamp turns off.
    static int TriggerLampHold;

private:
    void Build(int pointsPerScreen, int requestedHistory);
    void BuildChannelArray();
};
