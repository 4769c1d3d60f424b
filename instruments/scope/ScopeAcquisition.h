#pragma once
// A scope's acquisition: one channel per listed variable of the bench and a time channel, their
// history rings and screen, the per-sample state machine that fills screens, the trigger that
// starts them and the channel on the horizontal axis (time, or another channel in X-Y mode).
// No controls: the scope window owns one and draws its screen.

#include "instruments/scope/ZvTrigger.h"

#include <string>
#include <vector>

class ZvBenchTop;
class ZvChannel;
class ZvTimeChannel;

class ScopeAcquisition {
public:
    // Values of AcquireState.
    enum { Stopped = 0, Acquiring = 1, WaitingForTrigger = 2 };
    static constexpr int MaxShowing = 8;
    // Screen size in pixels until the owner gives another.
    static constexpr int DefaultScreenWidth = 400;
    static constexpr int DefaultScreenHeight = 320;

    // pointsPerScreen samples a screen, at least twice that of history. A null trigger makes
    // the acquisition create its own on the first showing channel; a trigger handed in becomes
    // the acquisition's. Without a bench, its time variable or four points a screen, or when
    // memory runs out, it is fatal and no time channel is made: no samples, nothing to draw.
    ScopeAcquisition(ZvBenchTop* bench, ZvTrigger* trigger, int pointsPerScreen,
                     int requestedHistory);
    ~ScopeAcquisition();
    ScopeAcquisition(const ScopeAcquisition&) = delete;
    ScopeAcquisition& operator=(const ScopeAcquisition&) = delete;

    double NextSampleTime() const { return TimeChannel ? NextSampleAt : -1.0; }
    // Samples if due at time t; false when a single shot has just filled its screen.
    bool Step(double t);
    void ResumeIfStopped() {
        if (AcquireState == Stopped) AcquireState = WaitingForTrigger;
    }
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

    // Brought into [0, 100] (a NaN to 0); the position applied.
    double SetTriggerPosition(double percent);

    // A bare variable name; the time channel is searched first.
    ZvChannel* FindChannel(const std::string& name) const;
    // The channel on the horizontal axis: the time channel, or in X-Y mode the X channel.
    ZvChannel* HorizontalChannel() const;
    void SetHorizontalChannel(ZvChannel& channel);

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
    // Stops the run once a screen is full.
    bool SingleShot = false;
    bool XYMode = false;
    // A screen has filled since the last display update; the run loop waits for it.
    bool SweepToDraw = false;
    // A new screen began: it is to be drawn from scratch.
    bool ScreenRestarted = true;

private:
    void Build(int pointsPerScreen, int requestedHistory);
    void BuildChannelArray();
};
