#pragma once
// The bench's scope: one channel per listed variable of the bench and a time channel, their
// history rings and screen, the per-sample state machine that fills screens, the trigger that
// starts them, the channel on the horizontal axis (time, or another channel in X-Y mode) and
// the scope's workbench records. No controls: a window attached to it draws its screen.

#include "core/ZvInstrument.h"
#include "instruments/scope/ZvTrigger.h"

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

class ZvBenchTop;
class ZvChannel;
class ZvTimeChannel;

class ScopeAcquisition : public ZvInstrument {
public:
    // Values of AcquireState.
    enum { Stopped = 0, Acquiring = 1, WaitingForTrigger = 2 };
    static constexpr int MaxShowing = 8;
    // Screen size in pixels until a window gives another.
    static constexpr int DefaultScreenWidth = 400;
    static constexpr int DefaultScreenHeight = 320;
    // Where a scope's window starts.
    static constexpr int DesignLeft = 249;
    static constexpr int DesignTop = 106;
    static constexpr int DesignWidth = 396;
    static constexpr int DesignHeight = 368;
    static constexpr ZvPlacement DesignPlacement{platform::WindowState::Normal, DesignLeft,
                                                 DesignTop, DesignWidth, DesignHeight};

    // Registered on the bench, which owns it, before anything else, so that it is the bench's
    // even when the rest fails. pointsPerScreen samples a screen, at least twice that of
    // history. A null trigger makes the scope create its own on the first showing channel; a
    // trigger handed in becomes the scope's. Without a bench, its time variable or four points
    // a screen, or when memory runs out, it is fatal and no time channel is made: no samples,
    // no records, nothing to draw.
    ScopeAcquisition(ZvBenchTop* bench, ZvTrigger* trigger, int pointsPerScreen,
                     int requestedHistory, std::string name = "MainScope");
    ~ScopeAcquisition() override;

    double NextSampleTime() override { return TimeChannel ? NextSampleAt : -1.0; }
    // Samples if due at time t; false when a single shot has just filled its screen.
    bool Step(double t) override;
    bool SweepPending() const override { return SweepToDraw; }
    void SweepShown() override { Drawn(); }
    void ResumeIfStopped() override {
        if (AcquireState == Stopped) AcquireState = WaitingForTrigger;
    }
    // The "Channel" and "Trigger" records are the scope's; "Display" and "ConstForm" (one per
    // open adjust dialog) are its window's.
    void SaveRecords(std::ostream& file) override;
    void LoadRecord(const ZvFields& fields, const std::string& line, bool loadSizes) override;

    // The screen as it stands has been drawn: the run goes on, and only new samples are left
    // to draw.
    void Drawn() {
        SweepToDraw = false;
        ScreenRestarted = false;
    }

    // Gives every channel a screen of that many pixels, then restarts the timebase.
    void SetScreenSize(int width, int height);
    void ResetTimebase();
    // Horizontal scale of the time channel, in seconds per division; restarts the timebase.
    void SetTimeScale(double secondsPerDivision);
    void StartScreen(double percent);
    bool StoreSample(bool toScreen);
    void ClearPostTrigger(double fraction);
    bool ScreenFull() const { return (ScreenIndex + 1) % Length == ScreenStart; }

    // Trigger settings as a model, a file or the window makes them. The source is a bare
    // variable name: false, after "Trigger Channel Invalid", for one the scope has no channel
    // of.
    bool SetTriggerChannel(const std::string& name);
    void SetTriggerLevel(double level);
    // Brought into [0, 100] (a NaN to 0); the position applied.
    double SetTriggerPosition(double percent);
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
    // Stops the run once a screen is full.
    void SetSingleShot(bool on) { SingleShot = on; }

    // A bare variable name; the time channel is searched first.
    ZvChannel* FindChannel(const std::string& name) const;
    // The channel on the horizontal axis: the time channel, or in X-Y mode the X channel.
    ZvChannel* HorizontalChannel() const;
    void SetHorizontalChannel(ZvChannel& channel);
    // Hides every showing channel beyond the eighth, in array order.
    void LimitShowing();
    // After a fault: without a time channel the scope takes no samples and draws nothing.
    void Disable();

    // Set by an attached window: the horizontal channel was set, by whoever.
    std::function<void()> HorizontalChannelSet;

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
    double ContinuousPosition = 0;
    double RollFraction = 0.01;
    bool SingleShot = false;
    bool XYMode = false;
    // A screen has filled since the last display update; the run loop waits for it.
    bool SweepToDraw = false;
    // A new screen began: it is to be drawn from scratch.
    bool ScreenRestarted = true;

private:
    void Build(int pointsPerScreen, int requestedHistory);
    void BuildChannelArray();
    void LoadChannelRecord(const ZvFields& fields, const std::string& line);
    void LoadTriggerRecord(const ZvFields& fields, const std::string& line);
};
