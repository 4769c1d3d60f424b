#pragma once
// The scope's trigger: tested once per sample while the scope waits, it decides when a new
// screen begins. Levels are in displayed units (value times the display factor).

class ZvChannel;
class ZvTimeChannel;

class ZvTrigger {
public:
    // Values of TriggerState; 4 is not used.
    enum { WaitInitDelay = 0, Arming = 1, Armed = 2, Delaying = 3, Idle = 5 };

    ZvTrigger(ZvChannel* source, ZvTimeChannel* time, double level, bool posSlope, bool armed,
              bool initDelay, double tInitDelay, bool countEvents, int numEvents, bool delayAfter,
              double tDelayAfter);

    bool Check();
    bool AutoCheck();
    void Rearm();
    void Disarm() { TriggerState = Idle; }
    bool TakeFired();

    // Mode changes; none of them re-arms.
    void SetAuto();
    void SetContinuous();
    void SetNormal();
    bool IsAuto() const { return AutoMode; }
    bool IsContinuous() const { return ContinuousMode; }
    bool IsNormal() const { return NormalMode; }

    // Setters that disarm, assign and re-arm.
    void SetSource(ZvChannel* source);
    void SetPosSlope(bool on);
    void SetInitDelay(bool on);
    void SetTInitDelay(double seconds);
    void SetCountEvents(bool on);
    void SetNumEvents(int n);
    void SetDelayAfter(bool on);
    void SetTDelayAfter(double seconds);

    // Setters without re-arm.
    void SetLevel(double level) { Level = level; }
    void SetPosition(double percent) { Position = percent; }
    void SetRollMode(bool on) { RollMode = on; }

    double GetPosition() const { return Position; }
    bool GetRollMode() const { return RollMode; }
    ZvChannel* GetSource() const { return Source; }
    double GetLevel() const { return Level; }
    bool GetPosSlope() const { return PosSlope; }
    bool GetInitDelay() const { return InitDelay; }
    double GetTInitDelay() const { return TInitDelay; }
    bool GetCountEvents() const { return CountEvents; }
    int GetNumEvents() const { return NumEvents; }
    bool GetDelayAfter() const { return DelayAfter; }
    double GetTDelayAfter() const { return TDelayAfter; }

    // The time variable's value, and one screen in seconds (ten divisions of the time axis).
    double CurrentTime() const;
    double ScreenWidth() const;

    double Position = 20;
    bool AutoMode = false;
    bool ContinuousMode = false;
    double HoldoffUntil = 0;
    double AutoDeadline = 0;
    bool CountEvents;
    bool DelayAfter;
    bool PosSlope;
    bool InitDelay;
    bool NormalMode = false;
    bool RollMode = false;
    ZvChannel* Source;
    double Level;
    int NumEvents;
    double TDelayAfter;
    double TInitDelay;
    double EventTime = 0;
    bool Fired = false;
    int Countdown = 1;
    int TriggerState = Idle;
    ZvTimeChannel* TimeChannel;

private:
    void Fire(double t);
    template <class T> void SetRearming(T& field, T value) {
        Disarm();
        field = value;
        Rearm();
    }
};
